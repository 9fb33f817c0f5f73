/*
 * Starts a Squid proxy for one test that lets through only users who give the scripted
 * credentials, in the Basic or the Digest scheme. The constructor opens the temporary folder to
 * Squid's own user, writes a password file in the form its helper reads, then a configuration
 * naming a free loopback port, and starts Squid. start() then polls the port until it accepts.
 * ok() tells whether every step passed; a failure also adds a test failure carrying Squid's output
 * and its cache log. The destructor stops the process, killing it when it does not end in time.
 */
#include "platform/testing/squidproxy.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace testing_support {

namespace {

// A port nobody listens on now (Squid takes it a moment later).
int freePort() {
    QTcpServer probe;
    // Port 0 lets the system choose any unused loopback port; it is read before the probe's
    // destructor closes the socket and frees the port for Squid.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    // A short write counts as a failure, as does a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        return false;
    }
    // Squid started by root reads it as its own user.
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                               QFile::ReadOther);
}

// Returns the MD5-crypt hash that openssl passwd -1 prints, the form basic_ncsa_auth checks, with
// its trailing newline trimmed. If openssl has not finished within ten seconds, whatever it
// printed by then is returned.
QByteArray hashedPassword(const QString& password) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("passwd"), QStringLiteral("-1"), QStringLiteral("-stdin")});
    openssl.write(password.toUtf8() + '\n');
    // Closing standard input lets openssl see that the password has ended.
    openssl.closeWriteChannel();
    openssl.waitForFinished(10000);
    return openssl.readAllStandardOutput().trimmed();
}

}  // namespace

SquidProxy::SquidProxy(Scheme scheme, const QString& user, const QString& password) {
    const QString dir = dir_.path();
    // Squid started by root runs as its own user, which must write its files here.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther |
                                   QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    const bool digest = scheme == Scheme::Digest;
    const QString passwords = dir + (digest ? "/digest" : "/passwd");
    // The digest file holds the password as given, while the basic file holds the hash; each line
    // is "user:secret".
    const QByteArray line = digest ? user.toUtf8() + ':' + password.toUtf8()
                                   : user.toUtf8() + ':' + hashedPassword(password);
    port_ = freePort();
    const QString helper = digest ? QStringLiteral("digest program /usr/lib/squid/digest_file_auth")
                                  : QStringLiteral("basic program /usr/lib/squid/basic_ncsa_auth");
    // The first arg fills %1 with the port, and the second fills %2 to %6 in order. For Basic,
    // "auth_param %3 %4" becomes "auth_param basic program /usr/lib/squid/basic_ncsa_auth
    // DIR/passwd". Nothing is cached, only authenticated users are allowed, and shutdown_lifetime
    // 0 lets the destructor's terminate end Squid at once.
    const QString conf = QStringLiteral(
                             "http_port 127.0.0.1:%1\n"
                             "pid_filename %2/squid.pid\n"
                             "cache_log %2/cache.log\n"
                             "access_log %2/access.log\n"
                             "cache_store_log none\n"
                             "cache deny all\n"
                             "cache_mem 8 MB\n"
                             "coredump_dir %2\n"
                             "netdb_filename none\n"
                             "visible_hostname korvella-test\n"
                             "shutdown_lifetime 0 seconds\n"
                             "auth_param %3 %4\n"
                             "auth_param %5 realm %6\n"
                             "acl authed proxy_auth REQUIRED\n"
                             "http_access allow authed\n"
                             "http_access deny all\n")
                             .arg(port_)
                             .arg(dir, helper, passwords, digest ? "digest" : "basic", realm());
    // Squid is started only once both files were written, because && stops at the first failure.
    ok_ = writeText(passwords, line + '\n') && writeText(dir + "/squid.conf", conf.toUtf8()) &&
          start();
    if (!ok_) {
        QFile log(dir + "/cache.log");
        log.open(QIODevice::ReadOnly);
        // ADD_FAILURE does not end the constructor, so the test must still check ok() before using
        // the proxy.
        ADD_FAILURE() << "Squid did not start (package squid): "
                      << QString::fromUtf8(squid_.readAll()).toStdString()
                      << log.readAll().toStdString();
    }
}

bool SquidProxy::start() {
    squid_.setProcessChannelMode(QProcess::MergedChannels);
    squid_.start(QStringLiteral("/usr/sbin/squid"),
                 {QStringLiteral("-N"), QStringLiteral("-f"), dir_.filePath("squid.conf")});
    if (!squid_.waitForStarted(10000)) {
        return false;
    }
    // Ready once it answers on its port.
    const QDeadlineTimer deadline(20000);
    // The polling lasts at most 20 seconds. Each connection try waits up to 200 ms, and the loop
    // gives up early once Squid has exited, for example over a bad configuration.
    while (!deadline.hasExpired() && squid_.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
        if (probe.waitForConnected(200)) {
            return true;
        }
        // The wait also spaces the tries by up to 100 ms.
        squid_.waitForFinished(100);  // and its state known when it ended
    }
    return false;
}

SquidProxy::~SquidProxy() {
    if (squid_.state() != QProcess::NotRunning) {
        squid_.terminate();
        if (!squid_.waitForFinished(5000)) {
            // A Squid that ignores terminate for five seconds is killed.
            squid_.kill();
            squid_.waitForFinished(5000);
        }
    }
}

QString SquidProxy::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

}  // namespace testing_support
