// The bounds labd's server holds where others can reach it, each against the attack that
// found it missing: connections from one address, a trickled TLS handshake, idle kept
// connections, two lengths in one head, a replayed Digest header, weak TLS suites.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "labd/tests/labfixture.h"
#include "platform/testing/testauthority.h"

namespace {

using labd::testing::Lab;

const std::string kFormats = "/index.php?option=com_photoprint&step=format";

int portOf(const Lab& lab) {
    return std::stoi(lab.address().substr(lab.address().rfind(':') + 1));
}

// A connection to 127.0.0.1:port from the loopback address given (another client's
// address, as far as the server can tell); -1 when none is made.
int connectFrom(const char* source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return fd;
}

std::string answerTo(int fd, const std::string& request) {
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<size_t>(got));
        if (answer.find("\r\n\r\n") != std::string::npos) {
            break;
        }
    }
    return answer;
}

size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string headers;
    long ms = 0;
};

// A GET as a customer's program makes it; over TLS the certificate is taken as it is
// (tls12Ciphers: TLS 1.2 at most, offering only those suites).
Fetched fetch(const std::string& url, const std::vector<std::string>& headers = {},
              const char* tls12Ciphers = nullptr) {
    Fetched f;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    CURL* h = curl.get();
    std::string body;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &f.headers);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    if (tls12Ciphers != nullptr) {
        curl_easy_setopt(h, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1) |
                             static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, tls12Ciphers);
    }
    curl_slist* list = nullptr;
    for (const std::string& header : headers) {
        list = curl_slist_append(list, header.c_str());
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    QElapsedTimer timer;
    timer.start();
    f.code = curl_easy_perform(h);
    f.ms = static_cast<long>(timer.elapsed());
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &f.status);
    curl_slist_free_all(list);
    return f;
}

// A lab over plain HTTP, or over TLS with a certificate of the test's own authority.
struct Served {
    explicit Served(bool tls, labd::ServiceOptions options = {},
                    const labd::ServerLimits& limits = {}) {
        if (tls) {
            certificate = authority.server("lab");
            lab = std::make_unique<Lab>(options, limits, 0, std::string(),
                                        Lab::Tls{certificate.certificateFile.toStdString(),
                                                 certificate.keyFile.toStdString()});
        } else {
            lab = std::make_unique<Lab>(options, limits);
        }
    }
    testing_support::TestAuthority authority;
    testing_support::TestAuthority::Certificate certificate;
    std::unique_ptr<Lab> lab;
};

}  // namespace

// 64 connections from one address trickling their requests (over TLS: their
// handshakes) hold only that address's share; the rest are refused at once, and a
// customer from another address is answered within a second meanwhile.
TEST(LabdBounds, OneAddressTakesOnlyItsShareOverHttpAndTls) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "HTTP");
        Served served(tls);
        ASSERT_TRUE(served.lab->ok());
        const int port = portOf(*served.lab);
        std::vector<int> trickling;
        for (int i = 0; i < 64; ++i) {
            const int fd = connectFrom("127.0.0.2", port);
            ASSERT_GE(fd, 0);
            // A first byte of a request, or of a TLS record, and then nothing for a while.
            ::send(fd, tls ? "\x16" : "G", 1, MSG_NOSIGNAL);
            trickling.push_back(fd);
        }
        QThread::msleep(300);
        int refused = 0;
        for (const int fd : trickling) {
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            // Closed, or reset: refused without being read.
            refused += got == 0 || (got < 0 && errno == ECONNRESET) ? 1 : 0;
        }
        EXPECT_EQ(refused, 64 - labd::ServerLimits{}.maxConnectionsPerAddress);
        for (int i = 0; i < 3; ++i) {
            const Fetched honest = fetch(served.lab->url(kFormats));
            EXPECT_EQ(honest.status, 200);
            EXPECT_LT(honest.ms, 1000);
        }
        for (const int fd : trickling) {
            ::close(fd);
        }
    }
}

// A TLS handshake that trickles in, a byte at a time with pauses shorter than the quiet
// limit, is cut once it has taken the first phase's time in all.
TEST(LabdBounds, ATrickledTlsHandshakeIsCutAtItsDeadline) {
    labd::ServerLimits limits;
    limits.firstSeconds = 2;
    Served served(true, {}, limits);
    ASSERT_TRUE(served.lab->ok());
    const int fd = connectFrom("127.0.0.1", portOf(*served.lab));
    ASSERT_GE(fd, 0);
    // The start of a ClientHello: a handshake record of 512 bytes, its first bytes.
    const std::string hello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
    QElapsedTimer timer;
    timer.start();
    bool cut = false;
    for (size_t i = 0; i < hello.size() && !cut; ++i) {
        cut = ::send(fd, &hello[i], 1, MSG_NOSIGNAL) != 1;
        QThread::msleep(1500);
        char byte = 0;
        cut = cut || ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
    }
    ::close(fd);
    EXPECT_TRUE(cut);
    // The deadline, the next byte that finds it passed, and this loop's own step; the
    // eleven bytes would take 16.5 s.
    EXPECT_LT(timer.elapsed(), 8000);
}

// Idle kept connections give their room: once the server is three quarters full, an
// answer ends its connection, and a new client is served at once.
TEST(LabdBounds, IdleKeptConnectionsAreClosedWhenTheRoomIsNeeded) {
    labd::ServerLimits limits;
    limits.maxConnections = 8;
    limits.keepAliveSeconds = 60;
    Lab lab({}, limits);
    const int port = portOf(lab);
    std::vector<int> kept;
    for (int i = 0; i < 8; ++i) {
        const int fd = connectFrom("127.0.0.1", port);
        ASSERT_GE(fd, 0);
        const std::string answer = answerTo(fd, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << i;
        EXPECT_EQ(answer.find("Connection: close") != std::string::npos, i >= 5) << i;
        kept.push_back(fd);
    }
    const Fetched next = fetch(lab.url(kFormats));
    EXPECT_EQ(next.status, 200);
    EXPECT_LT(next.ms, 1000);
    for (const int fd : kept) {
        ::close(fd);
    }
}

// Two Content-Length headers, alike or not, or one beside chunks: 400 and the end of
// the connection, so that no second request hides in the first one's body.
TEST(LabdBounds, ALengthGivenTwiceIsRefused) {
    Lab lab;
    const int port = portOf(lab);
    const std::string hidden = "GET " + kFormats + " HTTP/1.1\r\nHost: x\r\n\r\n";
    for (const std::string& lengths :
         {std::string("Content-Length: 0\r\nContent-Length: ") + std::to_string(hidden.size()),
          std::string("Content-Length: 5\r\nContent-Length: 5"),
          std::string("Content-Length: 5\r\nTransfer-Encoding: chunked")}) {
        SCOPED_TRACE(lengths);
        const int fd = connectFrom("127.0.0.1", port);
        ASSERT_GE(fd, 0);
        const std::string answer =
            answerTo(fd, "POST / HTTP/1.1\r\nHost: x\r\n" + lengths + "\r\n\r\n" + hidden);
        EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
        std::string rest;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            rest.append(buffer, static_cast<size_t>(got));
        }
        EXPECT_EQ(rest.find("9x13"), std::string::npos) << "the hidden request was answered";
        ::close(fd);
    }
    EXPECT_EQ(lab.requests("format"), 0);
}

namespace {

std::string md5(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

std::string parameter(const std::string& header, const std::string& name) {
    const size_t at = header.find(name + "=\"");
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = at + name.size() + 2;
    return header.substr(start, header.find('"', start) - start);
}

}  // namespace

// A Digest header that was good once is good for nothing else: replayed as it is, or
// for another address on the site, it is refused.
TEST(LabdBounds, AReplayedDigestHeaderIsRefused) {
    labd::ServiceOptions options;
    options.serverCredentials = "ivan:secret";
    options.authScheme = "Digest";
    Lab lab(options);
    const Fetched challenge = fetch(lab.url(kFormats));
    ASSERT_EQ(challenge.status, 401);
    const std::string nonce = parameter(challenge.headers, "nonce");
    const std::string opaque = parameter(challenge.headers, "opaque");
    ASSERT_FALSE(nonce.empty()) << challenge.headers;
    const std::string ha1 = md5("ivan:labd:secret");
    const std::string ha2 = md5("GET:" + kFormats);
    const std::string response = md5(ha1 + ":" + nonce + ":00000001:c0ffee:auth:" + ha2);
    const std::string header = "Authorization: Digest username=\"ivan\", realm=\"labd\", nonce=\"" +
                               nonce + "\", uri=\"" + kFormats +
                               "\", qop=auth, nc=00000001, cnonce=\"c0ffee\", response=\"" +
                               response + "\", opaque=\"" + opaque + "\", algorithm=MD5";
    EXPECT_EQ(fetch(lab.url(kFormats), {header}).status, 200);
    EXPECT_EQ(fetch(lab.url(kFormats), {header}).status, 401) << "replayed";
    const std::string session = "/index.php?option=com_photoprint&step=session";
    EXPECT_EQ(fetch(lab.url(session), {header}).status, 401) << "for another address";
    EXPECT_EQ(lab.requests("session"), 0);
}

namespace {

// A certificate with an RSA key, for which a server could offer the plain RSA key
// exchange if it let itself.
testing_support::TestAuthority::Certificate rsaCertificate(const QTemporaryDir& dir) {
    const QString key = dir.filePath("rsa.key");
    const QString certificate = dir.filePath("rsa.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                              "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1"});
    EXPECT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0)
        << openssl.readAllStandardError().toStdString();
    return {certificate, key};
}

}  // namespace

// TLS 1.3, and TLS 1.2 with ephemeral keys and AEAD ciphers only (no RSA key exchange,
// no CBC), with Strict-Transport-Security on every answer, a refusal included.
TEST(LabdBounds, TlsOffersOnlyForwardSecretAeadSuitesAndSaysHsts) {
    testing_support::TestAuthority authority;
    const QTemporaryDir dir;
    for (const auto& certificate : {authority.server("lab"), rsaCertificate(dir)}) {
        SCOPED_TRACE(certificate.keyFile.toStdString());
        labd::ServiceOptions options;
        Lab lab(
            options, {}, 0, {},
            Lab::Tls{certificate.certificateFile.toStdString(), certificate.keyFile.toStdString()});
        ASSERT_TRUE(lab.ok());
        const Fetched modern = fetch(lab.url(kFormats));
        EXPECT_EQ(modern.status, 200);
        EXPECT_NE(modern.headers.find("Strict-Transport-Security: max-age="), std::string::npos);
        struct Suite {
            const char* ciphers;
            bool taken;
        };
        for (const Suite& s :
             {Suite{"ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256", true},
              Suite{"ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305", true},
              Suite{"AES128-GCM-SHA256:AES256-GCM-SHA384", false},
              Suite{"AES128-SHA:AES256-SHA256", false},
              Suite{"ECDHE-ECDSA-AES128-SHA:ECDHE-RSA-AES128-SHA256", false},
              Suite{"DHE-RSA-AES128-GCM-SHA256", false}}) {
            const Fetched f = fetch(lab.url(kFormats), {}, s.ciphers);
            EXPECT_EQ(f.code == CURLE_OK, s.taken)
                << s.ciphers << ": " << curl_easy_strerror(f.code);
        }
    }
    labd::ServiceOptions guarded;
    guarded.serverCredentials = "ivan:secret";
    const auto certificate = authority.server("guarded");
    Lab lab(guarded, {}, 0, {},
            Lab::Tls{certificate.certificateFile.toStdString(), certificate.keyFile.toStdString()});
    const Fetched refused = fetch(lab.url(kFormats));
    EXPECT_EQ(refused.status, 401);
    EXPECT_NE(refused.headers.find("Strict-Transport-Security: max-age="), std::string::npos);
}
