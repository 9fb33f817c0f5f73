#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <chrono>
#include <vector>

#include "labd/banner.h"
#include "labd/tests/labfixture.h"
#include "platform/testing/scopedenv.h"
#include "platform/testing/scripteddialogs.h"
#include "platform/testing/squidproxy.h"
#include "platform/testing/testauthority.h"
#include "platform/testing/userfolders.h"
#include "service/connectionmessages.h"
#include "service/httpclient.h"
#include "service/labaddress.h"
#include "service/tests/rawserver.h"

using labd::testing::Lab;
using service::HttpClient;
using testing_support::ScriptedDialogs;

namespace {

const std::string kFormats = "/index.php?option=com_photoprint&step=format";

using testing_support::ScopedEnv;
using testing_support::SquidProxy;

const QString kFailed = QStringLiteral("<nothing came>");

QString textOf(const platform::Result<QString>& reply) {
    return reply ? *reply : kFailed;
}

class HttpGetTest : public ::testing::Test {
protected:
    // The text, or kFailed when nothing came: a failure never reads as an answer.
    QString get(const std::string& url) {
        return textOf(client_.HttpGet(QString::fromStdString(url)));
    }
    platform::Done getFile(const std::string& url, const QString& file) {
        return client_.HttpGetFile(QString::fromStdString(url), file);
    }

    ScopedEnv noProxy_{"http_proxy", nullptr};
    ScopedEnv noProxyUpper_{"HTTP_PROXY", nullptr};
    ScopedEnv noAllProxy_{"all_proxy", nullptr};
    ScopedEnv noBypass_{"no_proxy", nullptr};
    ScopedEnv noBypassUpper_{"NO_PROXY", nullptr};
    ScriptedDialogs dialogs_;
    service::CredentialStore credentials_;
    HttpClient client_{dialogs_, credentials_, {std::chrono::seconds(5), std::chrono::seconds(2)}};
};

}  // namespace

TEST(HttpAddress, SchemeRemovedHostSplitOffPathKept) {
    QString host;
    QString path;
    HttpClient::splitAddress("http://lab.example/index.php?step=session", &host, &path);
    EXPECT_EQ(host, "lab.example");
    EXPECT_EQ(path, "/index.php?step=session");
    HttpClient::splitAddress("lab.example/index.php?step=session", &host, &path);
    EXPECT_EQ(host, "lab.example");
    EXPECT_EQ(path, "/index.php?step=session");
    // Every occurrence of the host leaves the path, as the lab's addresses never repeat it.
    HttpClient::splitAddress("http://h:1/a/h:1/b", &host, &path);
    EXPECT_EQ(path, "/a//b");
}

TEST_F(HttpGetTest, SameAnswerWithAndWithoutTheScheme) {
    Lab lab;
    ASSERT_TRUE(lab.ok());
    const QString with = get(lab.url(kFormats));
    const QString without = get(lab.address() + kFormats);
    EXPECT_TRUE(with.startsWith("9x13:11.00:127:89:1500:1051:150;10x15")) << with.toStdString();
    EXPECT_TRUE(with.endsWith("\r\n"));
    EXPECT_EQ(with, without);
    EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(HttpGetTest, ErrorPagesAreDeliveredAsAnswers) {
    labd::ServiceOptions options;
    options.fixedAnswers["/missing"] = {404, "not here"};
    options.fixedAnswers["/broken"] = {500, "\xEF\xBB\xBF\xD0\xBE\xD0\xB9"};
    Lab lab(options);
    EXPECT_EQ(get(lab.url("/missing")), "not here\r\n");
    EXPECT_EQ(get(lab.url("/broken")), QStringLiteral("ой\r\n"));
}

TEST_F(HttpGetTest, NothingListeningGivesAnEmptyReplyAndAnEmptyFile) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const std::string address = "127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();
    EXPECT_EQ(get(address + "/banner.gif"), kFailed);
    QTemporaryDir dir;
    const QString file = dir.filePath("banner.gif");
    EXPECT_FALSE(getFile("http://" + address + "/banner.gif", file));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    // A banner fetched before is kept.
    testing_support::writeFile(file, "old banner");
    EXPECT_FALSE(getFile("http://" + address + "/banner.gif", file));
    EXPECT_EQ(testing_support::readFile(file), "old banner");
}

TEST_F(HttpGetTest, FileModeWritesTheBytesUnchanged) {
    Lab lab;
    QTemporaryDir dir;
    const QString file = dir.filePath("banner.gif");
    EXPECT_TRUE(getFile(lab.url("/banner.gif"), file));
    EXPECT_EQ(testing_support::readFile(file).toStdString(), labd::bannerGif());
    const platform::Done unwritable =
        getFile(lab.url("/banner.gif"), dir.filePath("no/such/folder/banner.gif"));
    EXPECT_EQ(unwritable.error(),
              QStringLiteral("Cannot create file \"%1\". No such file or directory")
                  .arg(dir.filePath("no/such/folder/banner.gif")));
}

TEST_F(HttpGetTest, ProxyCredentialsAskedResentAndRemembered) {
    const SquidProxy proxy(SquidProxy::Scheme::Basic, "ivan", "secret");
    ASSERT_TRUE(proxy.ok());
    Lab origin;
    // The dialog names the proxy by its host and port (a setting may carry a user name
    // and password, which it never shows).
    const ScopedEnv useProxy("http_proxy",
                             ("http://" + proxy.address() + "/").toUtf8().constData());

    dialogs_.scriptCredentials(platform::Dialogs::Credentials{"ivan", "wrong"});
    dialogs_.scriptCredentials(platform::Dialogs::Credentials{"ivan", "secret"});
    const QString formats = get(origin.url(kFormats));
    EXPECT_TRUE(formats.startsWith("9x13:")) << formats.toStdString();
    ASSERT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 2);
    EXPECT_EQ(dialogs_.shown()[0].text, "proxy|" + proxy.address() + "|test proxy");
    // Asked again after the refusal: the name kept, the refusal said.
    EXPECT_EQ(dialogs_.shown()[1].text, "proxy|" + proxy.address() + "|test proxy|ivan|refused");

    // Kept for the rest of the run: the next request does not ask.
    EXPECT_EQ(get(origin.url("/index.php?option=com_photoprint&step=session")).size(), 34);
    EXPECT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 2);
}

// The proxy comes from the variables libcurl reads: HTTP_PROXY in capitals is not one.
TEST_F(HttpGetTest, TheProxyIsTakenFromLibcurlsVariablesOnly) {
    const SquidProxy proxy(SquidProxy::Scheme::Basic, "ivan", "secret");
    ASSERT_TRUE(proxy.ok());
    Lab origin;
    const ScopedEnv capitals("HTTP_PROXY", ("http://" + proxy.address()).toUtf8().constData());
    EXPECT_TRUE(get(origin.url(kFormats)).startsWith("9x13:"));
    EXPECT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 0);
    const ScopedEnv all("ALL_PROXY", ("http://" + proxy.address()).toUtf8().constData());
    get(origin.url(kFormats));
    ASSERT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 1);
    EXPECT_EQ(dialogs_.shown()[0].text, "proxy|" + proxy.address() + "|test proxy");
}

TEST_F(HttpGetTest, CancelledProxyDialogDeliversTheRefusalPage) {
    const SquidProxy proxy(SquidProxy::Scheme::Basic, "ivan", "secret");
    ASSERT_TRUE(proxy.ok());
    Lab origin;
    const ScopedEnv useProxy("http_proxy", ("http://" + proxy.address()).toUtf8().constData());
    const QString page = get(origin.url(kFormats));
    EXPECT_TRUE(page.contains("Cache Access Denied")) << page.toStdString();
    EXPECT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 1);
}

TEST_F(HttpGetTest, ServerCredentialsLikewise) {
    labd::ServiceOptions options;
    options.serverCredentials = "anna:pw";
    Lab lab(options);
    EXPECT_TRUE(get(lab.url(kFormats)).contains("Unauthorized"));
    dialogs_.scriptCredentials(platform::Dialogs::Credentials{"anna", "pw"});
    EXPECT_TRUE(get(lab.url(kFormats)).startsWith("9x13:"));
    EXPECT_EQ(dialogs_.shown().back().text,
              QString::fromStdString("server|" + lab.address() + "|labd"));
    EXPECT_TRUE(get(lab.url(kFormats)).startsWith("9x13:"));
    EXPECT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 2);
}

TEST_F(HttpGetTest, ASilentServerIsLeftAfterTheStallLimit) {
    labd::ServiceOptions options;
    options.stallSeconds = 30;
    Lab lab(options);
    EXPECT_EQ(get(lab.url(kFormats)), kFailed);  // the stall limit here is 2 s
}

// A request that fails on the way delivers nothing, never a part taken for the whole:
// a list cut short would be stored as if it were the lab's.
TEST_F(HttpGetTest, AConnectionClosedMidBodyDeliversNothing) {
    labd::ServiceOptions options;
    options.fixedAnswers["/long"] = {200, std::string(5000, 'x')};
    options.dropAfterBytes = 3000;
    Lab lab(options);
    EXPECT_EQ(get(lab.url("/long")), kFailed);
}

TEST_F(HttpGetTest, ARedirectLoopEndsInAnEmptyReply) {
    service::testing::RawServer loop(
        "HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 5\r\n\r\nmoved");
    EXPECT_EQ(get(loop.address() + "/start"), kFailed);
    EXPECT_LE(loop.connections(), 12);  // a bounded number of hops
}

TEST_F(HttpGetTest, FailedFetchesDeliverNothing) {
    struct Case {
        const char* what;
        std::string answer;
        std::chrono::milliseconds pause;
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
    const std::vector<Case> cases = {
        {"shorter than announced", head + "100\r\n\r\nonly this", {}},
        {"past the body limit", head + "70000\r\n\r\n" + std::string(70000, 'x'), {}},
        {"past the deadline", head + "40\r\n\r\n" + std::string(40, 'x'),
         std::chrono::milliseconds(100)},
    };
    service::HttpLimits limits{std::chrono::seconds(5), std::chrono::seconds(2)};
    limits.deadline = std::chrono::seconds(2);
    limits.maxBody = 64 * 1024;
    HttpClient client(dialogs_, credentials_, limits);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service::testing::RawServer server(c.answer, c.pause);
        EXPECT_EQ(textOf(client.HttpGet(QString::fromStdString(server.address() + "/"))), kFailed);
    }
    // The same answers whole are taken.
    service::testing::RawServer whole(head + "9\r\n\r\nonly this");
    EXPECT_EQ(textOf(client.HttpGet(QString::fromStdString(whole.address() + "/"))),
              "only this\r\n");
}

// In file mode a failed fetch leaves what was fetched before; a good one replaces it.
TEST_F(HttpGetTest, AFailedFetchKeepsTheFileFetchedBefore) {
    QTemporaryDir dir;
    const QString file = dir.filePath("banner.gif");
    testing_support::writeFile(file, "GIF89a-old");
    service::testing::RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nGIF89a");
    EXPECT_FALSE(getFile(cut.address() + "/banner.gif", file));
    EXPECT_EQ(testing_support::readFile(file), "GIF89a-old");
    service::testing::RawServer good("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nGIF89a-new");
    EXPECT_TRUE(getFile(good.address() + "/banner.gif", file));
    EXPECT_EQ(testing_support::readFile(file), "GIF89a-new");
}

// The lab's address carries its scheme, or is plain HTTP without one; every address of
// the lab follows it.
TEST(LabAddress, TheSchemeOfTheLabsAddressIsKept) {
    const struct {
        const char* configured;
        const char* site;
    } cases[] = {
        {"lab.example:8642", "http://lab.example:8642"},
        {"http://lab.example", "http://lab.example"},
        {"https://lab.example/", "https://lab.example"},
        {"HTTPS://lab.example:8443", "HTTPS://lab.example:8443"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service::labSite(c.configured), c.site) << c.configured;
        EXPECT_EQ(service::labUploadAddress(c.configured),
                  QString::fromLatin1(c.site) + "/index.php?option=com_photoprint&step=uploadprogs")
            << c.configured;
    }
}

// Over TLS the scheme stays on the request; a certificate that does not verify gives
// nothing, told once (or, for a fetch that fails silently, not at all).
TEST_F(HttpGetTest, OverTlsTheAnswerComesOnlyFromAVerifiedLab) {
    testing_support::TestAuthority authority;
    ASSERT_TRUE(authority.ok());
    const auto trusted = authority.server("lab");
    const auto otherHost = authority.server("other", QStringLiteral("other.test"));
    const ScopedEnv trust("SSL_CERT_FILE", authority.caFile().toUtf8().constData());
    const ScopedEnv noTlsProxy("https_proxy", nullptr);

    Lab good({}, {}, 0, {}, {trusted.certificateFile.toStdString(), trusted.keyFile.toStdString()});
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(get(good.url(kFormats)).startsWith("9x13:"));

    Lab wrong({}, {}, 0, {},
              {otherHost.certificateFile.toStdString(), otherHost.keyFile.toStdString()});
    ASSERT_TRUE(wrong.ok());
    EXPECT_EQ(get(wrong.url(kFormats)), kFailed);
    const QString address = QString::fromStdString(wrong.address());
    EXPECT_EQ(dialogs_.errors(), QStringList{service::messages::unsafeConnection(address, {})});
    dialogs_.clear();
    EXPECT_EQ(textOf(client_.HttpGet(QString::fromStdString(wrong.url(kFormats)), nullptr, false)),
              kFailed);
    EXPECT_TRUE(dialogs_.errors().isEmpty());
    EXPECT_EQ(wrong.requests("format"), 0);
}

// A realm is a quoted string: an escaped quote or backslash in it is shown as itself,
// never as its end.
TEST_F(HttpGetTest, ARealmWithEscapesIsShownWhole) {
    service::testing::RawServer server(
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"l\\\"ab \\\\ x\"\r\n"
        "Content-Length: 2\r\n\r\nno");
    get("http://" + server.address() + "/");
    ASSERT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 1);
    EXPECT_EQ(dialogs_.shown()[0].text,
              QString::fromStdString("server|" + server.address() + "|l\"ab \\ x"));
}

// A proxy that opens the tunnel and then sends garbage where the lab's TLS should be:
// a failed connection (nothing delivered), never told as a certificate that did not
// pass.
TEST_F(HttpGetTest, GarbageThroughTheTunnelIsAFailedConnectionNotACertificate) {
    service::testing::RawServer proxy(
        "HTTP/1.1 200 Connection established\r\n\r\nthis is not TLS at all\r\n");
    const ScopedEnv useProxy("https_proxy", ("http://" + proxy.address()).c_str());
    EXPECT_EQ(get("https://lab.test/index.php"), kFailed);
    EXPECT_EQ(proxy.connections(), 1);
    EXPECT_TRUE(dialogs_.errors().isEmpty()) << dialogs_.errors().join('\n').toStdString();
}

// The proxy used is the one named: a lab that no_proxy exempts goes direct and nothing
// asks for the proxy's credentials; one it does not exempt goes through the proxy,
// which is named when it asks.
TEST_F(HttpGetTest, NoProxyIsHonouredAndTheProxyNamedAlike) {
    const SquidProxy proxy(SquidProxy::Scheme::Basic, "ivan", "secret");
    ASSERT_TRUE(proxy.ok());
    Lab origin;
    const ScopedEnv useProxy("http_proxy", ("http://" + proxy.address()).toUtf8().constData());
    for (const char* exempt :
         {"127.0.0.1", "lab.example, 127.0.0.1", ".127.0.0.1", "*", "127.0.0.0/8"}) {
        const ScopedEnv bypass("no_proxy", exempt);
        dialogs_.clear();
        EXPECT_TRUE(get(origin.url(kFormats)).startsWith("9x13:")) << exempt;
        EXPECT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 0) << exempt;
    }
    EXPECT_EQ(origin.requests("format"), 5);  // each straight to the lab
    for (const char* other : {"lab.example", "27.0.0.1", "127.0.0.10", "10.0.0.0/8"}) {
        const ScopedEnv bypass("no_proxy", other);
        dialogs_.clear();
        get(origin.url(kFormats));
        ASSERT_EQ(dialogs_.count(ScriptedDialogs::Shown::AskCredentials), 1) << other;
        EXPECT_EQ(dialogs_.shown()[0].text, "proxy|" + proxy.address() + "|test proxy") << other;
    }
}
