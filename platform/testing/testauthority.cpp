/*
 * Builds a throwaway certificate authority and the server certificates it signs by running the
 * openssl program. The constructor makes a self-signed authority key and certificate. server()
 * writes a subjectAltName extension file, makes a key and a signing request, then signs the
 * request with the authority's key. Every openssl run that fails adds a test failure with the
 * program's output.
 */
#include "platform/testing/testauthority.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace testing_support {

namespace {

// Each request makes a new P-256 key; -nodes writes the key without a passphrase, so a server can
// load it unattended.
const QStringList kEcKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

}  // namespace

TestAuthority::TestAuthority(const QString& name) {
    // The folder is checked first, so openssl never runs against a folder that was not made.
    ok_ = dir_.isValid() && openssl(QStringList{"req", "-x509"} + kEcKey +
                                    QStringList{"-keyout", dir_.filePath("ca.key"), "-out",
                                                caFile(), "-days", "2", "-subj", "/CN=" + name});
}

QString TestAuthority::caFile() const {
    return dir_.filePath(QStringLiteral("ca.pem"));
}

TestAuthority::Certificate TestAuthority::server(const QString& file, const QString& hostName,
                                                 int days) {
    // These paths are returned even when making the files fails; the failure reaches the test
    // through gtest.
    const Certificate made{dir_.filePath(file + ".pem"), dir_.filePath(file + ".key")};
    const QString request = dir_.filePath(file + ".csr");
    const QString extensions = dir_.filePath(file + ".ext");
    QFile names(extensions);
    if (!names.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << extensions.toStdString();
        return made;
    }
    // For a host name such as "lab.test" the file holds "subjectAltName=DNS:lab.test"; for no host
    // name it holds the loopback address and localhost.
    names.write(hostName.isEmpty() ? QByteArray("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
                                   : "subjectAltName=DNS:" + hostName.toUtf8() + "\n");
    names.close();
    const QString subject = "/CN=" + (hostName.isEmpty() ? QStringLiteral("127.0.0.1") : hostName);
    const bool signedOk =
        openssl(QStringList{"req"} + kEcKey +
                QStringList{"-keyout", made.keyFile, "-out", request, "-subj", subject}) &&
        openssl({"x509", "-req", "-in", request, "-CA", caFile(), "-CAkey", dir_.filePath("ca.key"),
                 "-set_serial", QString::number(++serial_), "-days", QString::number(days),
                 "-extfile", extensions, "-out", made.certificateFile});
    EXPECT_TRUE(signedOk) << "the certificate " << file.toStdString() << " was not made";
    return made;
}

bool TestAuthority::openssl(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A program that cannot start also fails here, because waitForFinished then returns false.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString() << ": "
                      << process.readAll().toStdString();
        return false;
    }
    return true;
}

}  // namespace testing_support
