// Where labd keeps a request's body while it comes: in memory within a share, else on
// disk; and the buffers it keeps for the next bodies.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <string>

#include "labd/bodybuffers.h"
#include "labd/httpserver.h"
#include "labd/tests/loopback.h"

namespace {

using labd::testing::connectTo;

TEST(BodyBuffers, AGivenBackBufferServesTheNextBodyThatFitsAndTheKeptAreBounded) {
    auto pool = labd::BodyBuffers::create(2 * 1024 * 1024);
    char* small = nullptr;
    char* large = nullptr;
    {
        auto a = pool->take(100 * 1024);
        auto b = pool->take(900 * 1024);
        ASSERT_TRUE(a && b);
        EXPECT_GE(a->capacity, 100u * 1024);
        EXPECT_GE(b->capacity, 900u * 1024);
        // Written through, every byte: the pages are there.
        std::fill(b->data, b->data + b->capacity, 'x');
        small = a->data;
        large = b->data;
        EXPECT_EQ(pool->keptBytes(), 0u);
    }
    EXPECT_GT(pool->keptBytes(), 0u);
    // The smallest that holds it; a body larger than any kept gets a buffer of its own.
    auto c = pool->take(50 * 1024);
    EXPECT_EQ(c->data, small);
    auto d = pool->take(3 * 1024 * 1024);
    ASSERT_TRUE(d);
    EXPECT_NE(d->data, large);
    auto e = pool->take(800 * 1024);
    EXPECT_EQ(e->data, large);
    c.reset();
    d.reset();  // past what is kept: given back to the system
    e.reset();
    EXPECT_LE(pool->keptBytes(), 2u * 1024 * 1024);
    // A buffer outlives the pool's owner.
    auto late = pool->take(10);
    pool.reset();
    late->data[0] = 'y';
    late.reset();
}

// A server that answers each body with its length and a digest of it; disk bodies go to
// spoolDir.
struct EchoServer {
    explicit EchoServer(const std::string& spoolDir) {
        labd::ServerLimits limits;
        limits.inMemoryBodyBytes = 512 * 1024;
        limits.inMemoryBodiesBytes = 1024 * 1024;
        limits.spoolDir = spoolDir;
        server = std::make_unique<labd::HttpServer>(
            [](const labd::Request& r) {
                labd::Response answer;
                answer.body = std::to_string(r.body.size()) + " " +
                              std::to_string(std::hash<std::string_view>()(r.body));
                return answer;
            },
            nullptr, limits);
        EXPECT_TRUE(server->start("127.0.0.1", 0));
    }
    std::unique_ptr<labd::HttpServer> server;
};

std::string digestOf(const std::string& body) {
    return std::to_string(body.size()) + " " + std::to_string(std::hash<std::string>()(body));
}

void sendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        sent += static_cast<size_t>(n);
    }
}

// The answer's status and body, read to the connection's end.
std::string finish(int fd) {
    std::string answer;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        answer.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    const size_t bodyAt = answer.find("\r\n\r\n");
    return answer.substr(9, 3) + " " +
           (bodyAt == std::string::npos ? std::string() : answer.substr(bodyAt + 4));
}

std::string head(size_t length) {
    return "POST /p HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

std::string bytes(size_t size, char seed) {
    std::string b(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        b[i] = static_cast<char>(seed + i * 7 % 251);
    }
    return b;
}

std::string post(int port, const std::string& body) {
    const int fd = connectTo(port);
    sendAll(fd, head(body.size()) + body);
    return finish(fd);
}

std::string postInChunks(int port, const std::string& body) {
    const int fd = connectTo(port);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    sendAll(
        fd,
        "POST /p HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" +
            std::string(size) + body + "\r\n0\r\n\r\n");
    return finish(fd);
}

// Whether the server holds the bytes in memory within 5 s.
bool holdsInMemory(const labd::HttpServer& server, size_t bytes) {
    QElapsedTimer timer;
    timer.start();
    while (server.bodyBytesInMemory() != bytes && timer.elapsed() < 5000) {
        QThread::msleep(10);
    }
    return server.bodyBytesInMemory() == bytes;
}

// Every body arrives whole wherever it was kept; with no disk to go to, only those
// that memory takes are answered, and the rest are refused as not stored.
TEST(LabdBodies, SmallBodiesWithinTheShareStayInMemoryTheRestGoToDisk) {
    QTemporaryDir dir;
    const std::string missing = dir.path().toStdString() + "/none";
    const std::string notStored = "500 Error: the request could not be stored";
    for (const bool withDisk : {true, false}) {
        SCOPED_TRACE(withDisk ? "with a spool folder" : "without one");
        EchoServer echo(withDisk ? dir.path().toStdString() : missing);
        const int port = echo.server->port();
        const std::string small = bytes(400 * 1024, 'a');
        const std::string large = bytes(600 * 1024, 'b');
        EXPECT_EQ(post(port, small), "200 " + digestOf(small));
        EXPECT_EQ(post(port, large), withDisk ? "200 " + digestOf(large) : notStored);
        EXPECT_EQ(postInChunks(port, small), withDisk ? "200 " + digestOf(small) : notStored);

        // Two small bodies under way fill the share; a third goes to the disk, and once
        // they are done the share is free again.
        const int first = connectTo(port);
        const int second = connectTo(port);
        sendAll(first, head(small.size()) + small.substr(0, 1000));
        sendAll(second, head(small.size()) + small.substr(0, 1000));
        ASSERT_TRUE(holdsInMemory(*echo.server, 2 * small.size()));
        EXPECT_EQ(post(port, small), withDisk ? "200 " + digestOf(small) : notStored);
        sendAll(first, small.substr(1000));
        sendAll(second, small.substr(1000));
        EXPECT_EQ(finish(first), "200 " + digestOf(small));
        EXPECT_EQ(finish(second), "200 " + digestOf(small));
        EXPECT_TRUE(holdsInMemory(*echo.server, 0));
        EXPECT_EQ(post(port, small), "200 " + digestOf(small));
    }
}

}  // namespace
