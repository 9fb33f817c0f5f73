#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A certificate authority made for one test with the openssl program, and the server
// certificates it signs (EC keys, PEM files in a temporary folder). Trusting it is
// what SSL_CERT_FILE=caFile() does for the program.
class TestAuthority {
public:
    struct Certificate {
        QString certificateFile;
        QString keyFile;
    };

    // name: the authority's common name, so two authorities differ.
    explicit TestAuthority(const QString& name = QStringLiteral("Korvella Test Authority"));
    bool ok() const { return ok_; }
    QString caFile() const;

    // A server certificate for 127.0.0.1 and localhost, or for the host name given
    // (then for that name only), valid from now for days (negative: expired already).
    Certificate server(const QString& file, const QString& hostName = {}, int days = 2);

private:
    bool openssl(const QStringList& arguments);

    QTemporaryDir dir_;
    bool ok_ = false;
    int serial_ = 1;
};

}  // namespace testing_support
