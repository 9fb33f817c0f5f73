#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// Debian's Squid as the proxy a customer's network puts before the lab: started for one
// test on a free loopback port, with a configuration written here (no cache, its logs
// and files in a folder of its own), asking for a user's credentials in one scheme
// through its own helpers (basic_ncsa_auth, digest_file_auth). A Squid that does not
// start fails the test: it is never skipped.
class SquidProxy {
public:
    enum class Scheme { Basic, Digest };

    SquidProxy(Scheme scheme, const QString& user, const QString& password);
    ~SquidProxy();
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    bool ok() const { return ok_; }
    // "127.0.0.1:PORT".
    QString address() const;
    // What it names itself in its challenge.
    static QString realm() { return QStringLiteral("test proxy"); }

private:
    bool start();

    QTemporaryDir dir_;
    QProcess squid_;
    int port_ = 0;
    bool ok_ = false;
};

}  // namespace testing_support
