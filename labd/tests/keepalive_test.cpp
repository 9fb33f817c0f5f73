#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <string>

#include "labd/tests/labfixture.h"

namespace {

// A raw connection to the lab: what a client writes and what comes back, byte for byte.
class Connection {
public:
    explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        timeval wait{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~Connection() { ::close(fd_); }
    bool ok() const { return ok_; }

    void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // One answer with a Content-Length body; empty when the connection closed first.
    std::string answer() {
        for (;;) {
            const size_t headEnd = pending_.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const size_t at = pending_.find("Content-Length: ");
                const size_t length = at < headEnd ? std::stoul(pending_.substr(at + 16)) : 0;
                if (pending_.size() >= headEnd + 4 + length) {
                    std::string one = pending_.substr(0, headEnd + 4 + length);
                    pending_.erase(0, one.size());
                    return one;
                }
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return {};
            }
            pending_.append(buffer, static_cast<size_t>(got));
        }
    }
    // Whether the server has closed its side (within the receive limit).
    bool closedByServer() {
        char byte = 0;
        return ::recv(fd_, &byte, 1, 0) == 0;
    }

private:
    int fd_;
    bool ok_ = false;
    std::string pending_;
};

std::string get(const std::string& version, const std::string& connection = {}) {
    return "GET /index.php?option=com_photoprint&step=format " + version + "\r\nHost: x\r\n" +
           (connection.empty() ? "" : "Connection: " + connection + "\r\n") + "\r\n";
}

}  // namespace

// Kept connections: HTTP/1.1 unless the client says close, HTTP/1.0 only when it says
// keep-alive; an answer that ends its connection says so, and a connection counts once
// however many requests it carries, two sent at once included.
TEST(LabdKeptConnections, FollowWhatTheClientAsks) {
    labd::testing::Lab lab;
    ASSERT_TRUE(lab.ok());
    const int port = std::stoi(lab.address().substr(lab.address().rfind(':') + 1));
    {
        Connection c(port);
        ASSERT_TRUE(c.ok());
        c.send(get("HTTP/1.1") + get("HTTP/1.1"));
        for (int i = 0; i < 2; ++i) {
            const std::string answer = c.answer();
            EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << i;
            EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << i;
        }
        c.send(get("HTTP/1.0", "Keep-Alive"));
        EXPECT_NE(c.answer().find("Connection: Keep-Alive"), std::string::npos);
        c.send(get("HTTP/1.0"));
        EXPECT_NE(c.answer().find("Connection: close"), std::string::npos);
        EXPECT_TRUE(c.closedByServer());
    }
    {
        Connection c(port);
        c.send(get("HTTP/1.1", "close"));
        EXPECT_NE(c.answer().find("Connection: close"), std::string::npos);
        EXPECT_TRUE(c.closedByServer());
    }
    EXPECT_EQ(lab.connectionsAccepted(), 2);
}

// A kept connection ends after its last allowed request, and when it stays idle.
TEST(LabdKeptConnections, AreBoundedInRequestsAndIdleTime) {
    labd::ServerLimits limits;
    limits.maxRequestsPerConnection = 3;
    limits.keepAliveSeconds = 1;
    labd::testing::Lab lab({}, limits);
    ASSERT_TRUE(lab.ok());
    const int port = std::stoi(lab.address().substr(lab.address().rfind(':') + 1));
    {
        Connection c(port);
        for (int i = 0; i < 3; ++i) {
            c.send(get("HTTP/1.1"));
            EXPECT_EQ(c.answer().find("Connection: close") != std::string::npos, i == 2) << i;
        }
        EXPECT_TRUE(c.closedByServer());
    }
    Connection idle(port);
    idle.send(get("HTTP/1.1"));
    EXPECT_EQ(idle.answer().find("Connection: close"), std::string::npos);
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_LT(waited.elapsed(), 4000);
}
