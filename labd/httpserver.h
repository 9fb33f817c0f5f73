#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct MHD_Daemon;
namespace labd {
class BodyBuffers;
}
struct MHD_Connection;

namespace labd {

// Header names compare without letter case.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::map<std::string, std::string, CaseInsensitiveLess>;

struct Request {
    std::string method;
    std::string target;  // as sent: origin form "/p?q" (or absolute form "http://h/p?q")
    std::string version;
    Headers headers;
    // The whole body as announced by Content-Length (a request cut short never reaches
    // the handler). A large body lies in a file of its own that is mapped here, not in
    // memory; the view lives as long as the request.
    std::string_view body;
    std::shared_ptr<const void> bodyStorage;
    std::string peer;  // address of the client
    // The request line and headers as received (each header once, in their order), with
    // their CR LF.
    std::string head;

    // The path and query of the target, whichever form it came in.
    std::string originTarget() const;
    // "host:port" of an absolute-form target; empty for origin form.
    std::string absoluteAuthority() const;
    std::string path() const;
    // Query parameters, percent- and plus-decoded.
    std::map<std::string, std::string> query() const;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;
    // A file sent as the body instead, read from disk as it goes out (a photo): no
    // copy of it is held in memory. A file that cannot be read is a 404.
    std::string bodyFile;
    // Faults on purpose, for the client's tests: wait before answering, or close the
    // connection after about this many bytes of the response (one that would end within
    // the head closes the connection without an answer).
    int stallSeconds = 0;
    int64_t dropAfterBytes = -1;
};

// Limits of what a client may make the server hold.
struct ServerLimits {
    // Connections served at once; more wait in the listen backlog. They cost no thread:
    // an idle or slow one holds its 32 KB pool.
    int maxConnections = 256;
    // Connections one client address may hold at once; more are refused at once, so that
    // one address cannot take the room of everybody else.
    int maxConnectionsPerAddress = 16;
    // The largest body: a print's JPEG is a few megabytes, 64 MB is far beyond.
    size_t maxBodyBytes = 64 * 1024 * 1024;
    // A new connection must finish its TLS handshake and its request's head within
    // firstSeconds of quiet at a time, the handshake within firstSeconds in all.
    int firstSeconds = 10;
    // Within a request, the client must send something every readTimeoutMs.
    int readTimeoutMs = 30000;
    // Once the head is in, a body must keep up this average rate after a grace: a
    // client trickling a few bytes a second is cut off in seconds, not hours.
    int bodyGraceSeconds = 10;
    size_t minBodyBytesPerSecond = 1024;
    // Connections that may send a body at once; the next wait for their turn before
    // theirs is read, as long as 16 of maxConnections stay for requests without one (a
    // page, a photo), so that slow uploads never lock those out; past that a body is
    // answered 503 from its head.
    int maxBodyConnections = 48;
    // A client may keep its connection for more requests (HTTP/1.1, or HTTP/1.0 with
    // "Connection: keep-alive"): this many at most, each next one starting within
    // keepAliveSeconds; none is kept while the server is three quarters full, so that
    // idle kept connections give their room to new clients.
    int maxRequestsPerConnection = 100;
    int keepAliveSeconds = 15;
    // Whether the handler of a request with a body may wait on other requests (a test's
    // hook): it then runs on a thread of its own, not on the server's few.
    bool uploadHandlersMayWait = false;
    // A body up to inMemoryBodyBytes (a print's JPEG of any format) is held in memory
    // while all so held stay within inMemoryBodiesBytes; a larger one, one past that
    // share, or one in chunks goes to an unnamed file in spoolDir (the system's temporary
    // folder when empty). Memory is the faster by far: a file costs the disk its blocks
    // and their release.
    size_t inMemoryBodyBytes = 4 * 1024 * 1024;
    size_t inMemoryBodiesBytes = 64 * 1024 * 1024;
    // Memory of bodies done that is kept for the next ones instead of given back.
    size_t keptBodyBytes = 16 * 1024 * 1024;
    std::string spoolDir;
};

// Who may be served: a user and password asked for in one scheme, "Basic" or "Digest"
// (MD5, qop=auth: its nonces expire, a nonce's count must grow and the uri it names
// must be the request's, so a captured header is good for nothing else).
struct ServerAuth {
    std::string credentials;  // "user:password"; empty: anyone
    std::string scheme = "Basic";
    std::string realm = "labd";
};

// labd's HTTP/1.1 server on libmicrohttpd: event-driven (a slow client holds no thread),
// over TLS through GnuTLS when given a certificate (TLS 1.3, and TLS 1.2 with ECDHE and
// AEAD suites only; Strict-Transport-Security on every answer), within the limits
// above, on a few threads of its own (as many as cores), which answer each request as
// it is in; a stall, and a handler that may wait on others (see uploadHandlersMayWait),
// go on a thread of their own while the connection waits, holding up no other client.
class HttpServer {
public:
    using Handler = std::function<Response(const Request&)>;
    using Logger = std::function<void(const Request&, const Response&)>;

    HttpServer(Handler handler, Logger logger = nullptr, ServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds to the address and port (0: any free port) and starts serving; beforeServing
    // is told the port. False with errorString() when the address cannot be bound.
    bool start(const std::string& address, int port,
               const std::function<void(int port)>& beforeServing = {});
    // Serves HTTPS with this certificate chain and key (PEM), before start(). False
    // with errorString() when they do not load.
    bool useTls(const std::string& certificateFile, const std::string& keyFile);
    // Asks every request for these credentials, before start().
    void useAuth(ServerAuth auth) { auth_ = std::move(auth); }
    // Stops accepting, lets the handlers running end, and returns.
    void stop();
    int port() const { return port_; }
    const std::string& errorString() const { return error_; }
    // Connections accepted since the start (a kept connection counts once).
    int connectionsAccepted() const { return connectionsAccepted_; }
    // Connections open now (one whose handler runs counts until it is answered).
    int openConnections() const { return openConnections_; }
    // Bytes of the bodies being read or handled that are held in memory.
    size_t bodyBytesInMemory() const { return inMemory_; }

    // libmicrohttpd's callbacks reach the server through these.
    struct Exchange;
    struct Callbacks;

private:
    Handler handler_;
    Logger logger_;
    ServerLimits limits_;
    ServerAuth auth_;
    std::string certificate_, key_;
    std::string nonceSeed_;
    struct MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
    std::string error_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> openConnections_{0};
    std::atomic<int> connectionsAccepted_{0};
    // Bodies being read, and requests waiting for their turn to send theirs.
    std::mutex bodyMutex_;
    int bodyReaders_ = 0;
    std::deque<std::pair<struct MHD_Connection*, Exchange*>> bodyWaiters_;
    // Bytes of bodies held in memory (see inMemoryBodiesBytes), and their buffers.
    std::atomic<size_t> inMemory_{0};
    std::shared_ptr<BodyBuffers> bodyBuffers_;
    // Handlers running on their threads; stop() waits until none is left.
    std::mutex handlersMutex_;
    std::condition_variable handlersDone_;
    int handlersRunning_ = 0;
};

std::string reasonPhrase(int status);
// A request line for the log: control characters and bytes above 126 as \xNN, so a
// client cannot forge or break log lines.
std::string escapedForLog(std::string_view text);
std::string percentDecode(const std::string& text, bool plusIsSpace);

}  // namespace labd
