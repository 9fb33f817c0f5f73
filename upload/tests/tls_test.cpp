#include <gtest/gtest.h>

#include <memory>

#include "labd/tests/labfixture.h"
#include "platform/testing/jpegbytes.h"
#include "platform/testing/scopedenv.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/squidproxy.h"
#include "platform/testing/testauthority.h"
#include "platform/testing/userfolders.h"
#include "service/connectionmessages.h"
#include "service/httpclient.h"
#include "upload/sendfiles.h"
#include "upload/testing/sendfixtures.h"

using testing_support::ScopedEnv;
using testing_support::ScriptedDialogs;
using testing_support::TestAuthority;
using upload::UploadOutcome;

namespace {

const QString kWeb = QStringLiteral("http://lab.test/");

// One row's upload to a labd serving HTTPS with a certificate of the test's authority,
// which the client trusts through SSL_CERT_FILE.
class TlsRow : public ::testing::Test {
protected:
    void start(const TestAuthority::Certificate& certificate, labd::ServiceOptions options = {}) {
        lab_ = std::make_unique<labd::testing::Lab>(
            options, labd::ServerLimits{}, 0, std::string(),
            labd::testing::Lab::Tls{certificate.certificateFile.toStdString(),
                                    certificate.keyFile.toStdString()});
        ASSERT_TRUE(lab_->ok());
        ASSERT_TRUE(lab_->store().addSession(kKey.toStdString()));
    }
    QString address() const { return QString::fromStdString(lab_->address()); }
    UploadOutcome send() {
        upload::SendRun run(host_, {http_, dialogs_, {}, "https://" + address(), kWeb});
        const QByteArray picture = testing_support::encodedJpeg(64, 48);
        return run.UploadFile(picture, row_, kKey, QStringLiteral("1"));
    }
    size_t uploads() { return lab_->store().uploads(kKey.toStdString()).size(); }

    const QString kKey = QStringLiteral("0123456789abcdef0123456789ABCDEF");
    testing_support::NoProxyEnv noProxy_;
    testing_support::UserFolders folders_;
    TestAuthority authority_;
    ScopedEnv trust_{"SSL_CERT_FILE", authority_.caFile().toUtf8().constData()};
    ScriptedDialogs dialogs_;
    service::CredentialStore credentials_;
    service::HttpClient http_{dialogs_, credentials_,
                              service::HttpLimits{std::chrono::seconds(5), std::chrono::seconds(2)},
                              kWeb};
    upload::testing::NoHost host_;
    std::unique_ptr<labd::testing::Lab> lab_;
    upload::SendRow row_ = upload::testing::sampleRow(QStringLiteral("/photos/a.jpg"));
};

}  // namespace

TEST_F(TlsRow, ARowGoesToALabOverTls) {
    ASSERT_TRUE(authority_.ok());
    start(authority_.server("lab"));
    EXPECT_EQ(send(), UploadOutcome::Sent) << dialogs_.errors().join('\n').toStdString();
    EXPECT_EQ(uploads(), 1u);
    EXPECT_TRUE(dialogs_.errors().isEmpty());
}

// A certificate of an authority the client does not trust, one for another host and
// an expired one: the connection is never made safe, so nothing is sent, the message
// says so once, and the run stops as it does when no connection can be made.
TEST_F(TlsRow, ACertificateThatDoesNotVerifySendsNothingAndSaysSoOnce) {
    ASSERT_TRUE(authority_.ok());
    TestAuthority stranger(QStringLiteral("Someone Else"));
    const struct {
        const char* what;
        TestAuthority::Certificate certificate;
    } cases[] = {
        {"another authority", stranger.server("stranger")},
        {"another host", authority_.server("other", QStringLiteral("other.test"))},
        {"expired", authority_.server("expired", {}, -1)},
    };
    for (const auto& c : cases) {
        dialogs_.clear();
        start(c.certificate);
        EXPECT_EQ(send(), UploadOutcome::Stop) << c.what;
        EXPECT_EQ(dialogs_.errors(),
                  QStringList{service::messages::unsafeConnection(address(), kWeb)})
            << c.what;
        EXPECT_EQ(uploads(), 0u) << c.what;
        EXPECT_EQ(lab_->requests("uploadprogs"), 0) << c.what;
    }
}

// HTTPS through an HTTP proxy: the proxy's 407 to the CONNECT asks its credentials,
// and the tunnel then carries the row.
TEST_F(TlsRow, ThroughAProxyThatAsksForItsCredentialsOnTheTunnel) {
    ASSERT_TRUE(authority_.ok());
    start(authority_.server("lab"));
    const testing_support::SquidProxy proxy(testing_support::SquidProxy::Scheme::Basic, "ivan",
                                            "secret");
    ASSERT_TRUE(proxy.ok());
    const ScopedEnv useProxy("https_proxy", ("http://" + proxy.address()).toUtf8().constData());
    dialogs_.scriptCredentials(platform::Dialogs::Credentials{"ivan", "secret"});
    EXPECT_EQ(send(), UploadOutcome::Sent) << dialogs_.errors().join('\n').toStdString();
    EXPECT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 1);
    EXPECT_EQ(uploads(), 1u);
}
