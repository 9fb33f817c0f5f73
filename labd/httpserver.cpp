#include "labd/httpserver.h"

#include "labd/bodybuffers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace labd {

namespace {

using Clock = std::chrono::steady_clock;

// What libmicrohttpd gives a connection for its buffers and a request's head (a head
// past about half of it is refused). Up to 32 KB it is taken from the heap; larger
// pools are mapped and unmapped for every connection, which took a third to two thirds
// of the requests a second (64 KB and 256 KB).
constexpr size_t kConnectionMemory = 32 * 1024;
// TLS 1.3, and TLS 1.2 with ephemeral keys and AEAD ciphers alone: no RSA key exchange,
// no CBC.
constexpr const char* kTlsPriorities =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA:"
    "-CIPHER-ALL:+AES-256-GCM:+AES-128-GCM:+CHACHA20-POLY1305:-MAC-ALL:+AEAD";
constexpr const char* kHsts = "max-age=31536000";
// Connections kept for requests without a body however many uploads wait.
constexpr int kRoomForPages = 16;
// How long a Digest nonce is good for.
constexpr unsigned kNonceSeconds = 300;

// A request's body where it is kept as it comes: a buffer in memory, or an unnamed file
// mapped once the body is whole. Either goes back with the last request using it.
struct BodyStore {
    BodyBuffers::Lease memory;
    int fd = -1;
    void* map = MAP_FAILED;  // the file's mapping
    size_t mapped = 0;
    // The server's count of bytes held in memory, and this body's part in it.
    std::atomic<size_t>* inMemory = nullptr;
    size_t counted = 0;

    BodyStore() = default;
    BodyStore(const BodyStore&) = delete;
    BodyStore& operator=(const BodyStore&) = delete;
    ~BodyStore() {
        if (map != MAP_FAILED) {
            ::munmap(map, mapped);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        if (inMemory != nullptr) {
            *inMemory -= counted;
        }
    }
};

int unnamedFile(const std::string& folder) {
    const std::string dir =
        folder.empty() ? std::filesystem::temp_directory_path().string() : folder;
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // File systems without unnamed files: a named one, removed at once.
        std::string name = dir + "/labd-body-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            ::unlink(name.c_str());
        }
    }
    return fd;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string readWhole(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

// One request on its way through: its head, its body as it comes, the handler's answer.
// Made when the request line is in, ended when the exchange is complete.
struct HttpServer::Exchange {
    enum class Stage { Head, WaitingForBody, BodyGranted, Body, Handling, Answering };
    Stage stage = Stage::Head;
    Request request;
    Response response;
    // The body, in memory or in a file.
    std::shared_ptr<BodyStore> body;
    size_t expected = 0;  // the announced length; 0 for a body in chunks
    size_t received = 0;
    bool chunked = false;
    bool readsBody = false;  // counted in bodyReaders_
    bool answered = false;   // the handler's answer (or the server's own) is queued
    bool notStored = false;  // the body could not be kept (a full disk): read and dropped
    Clock::time_point bodyStart;
};

// What libmicrohttpd calls, with the server as its closure.
struct HttpServer::Callbacks {
    static void* uriLog(void* cls, const char* uri, MHD_Connection* connection);
    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url,
                             const char* method, const char* version, const char* data,
                             size_t* dataSize, void** context);
    static void completed(void* cls, MHD_Connection* connection, void** context,
                          MHD_RequestTerminationCode code);
    static void connection(void* cls, MHD_Connection* connection, void** socketContext,
                           MHD_ConnectionNotificationCode code);
    static void log(void* cls, const char* format, va_list arguments);

    // Steps of access().
    static MHD_Result head(HttpServer& s, MHD_Connection* c, Exchange& e);
    static MHD_Result body(HttpServer& s, MHD_Connection* c, Exchange& e, const char* data,
                           size_t* size);
    static MHD_Result dispatch(HttpServer& s, MHD_Connection* c, Exchange& e);
    static MHD_Result startBody(HttpServer& s, MHD_Connection* c, Exchange& e);
    // The answer to a body that could not be kept (closing the connection when its body
    // is left unread).
    static MHD_Result notStored(HttpServer& s, MHD_Connection* c, Exchange& e, bool close);
    // Gives up a body reader's share, to the first waiting when one is.
    static void releaseBody(HttpServer& s, Exchange& e);
    static MHD_Result answer(HttpServer& s, MHD_Connection* c, Exchange& e);
    static MHD_Result queueAuthFailure(HttpServer& s, MHD_Connection* c, Exchange& e, bool stale);
    // Whether the request carries the credentials asked for; stale when a Digest
    // header was right but its nonce old.
    static bool authorized(HttpServer& s, MHD_Connection* c, bool* stale);
};

// Per connection: how many requests it has had.
struct ConnectionState {
    int requests = 0;
};

void* HttpServer::Callbacks::uriLog(void* cls, const char* uri, MHD_Connection*) {
    auto* e = new Exchange;
    e->request.target = uri != nullptr ? uri : "";
    (void)cls;
    return e;
}

void HttpServer::Callbacks::log(void*, const char* format, va_list arguments) {
    if (std::getenv("LABD_DEBUG_HTTP") != nullptr) {
        std::vfprintf(stderr, format, arguments);
    }
}

void HttpServer::Callbacks::connection(void* cls, MHD_Connection* connection, void** socketContext,
                                       MHD_ConnectionNotificationCode code) {
    auto& s = *static_cast<HttpServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        ++s.openConnections_;
        ++s.connectionsAccepted_;
        *socketContext = new ConnectionState;
        if (!s.certificate_.empty()) {
            // The handshake as a whole, however its bytes trickle in.
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_GNUTLS_SESSION);
            if (info != nullptr && info->tls_session != nullptr) {
                gnutls_handshake_set_timeout(static_cast<gnutls_session_t>(info->tls_session),
                                             static_cast<unsigned>(s.limits_.firstSeconds) * 1000);
            }
        }
    } else {
        --s.openConnections_;
        delete static_cast<ConnectionState*>(*socketContext);
        *socketContext = nullptr;
    }
}

MHD_Result HttpServer::Callbacks::access(void* cls, MHD_Connection* connection, const char*,
                                         const char* method, const char* version, const char* data,
                                         size_t* dataSize, void** context) {
    auto& s = *static_cast<HttpServer*>(cls);
    auto* e = static_cast<Exchange*>(*context);
    if (e == nullptr) {
        return MHD_NO;
    }
    switch (e->stage) {
        case Exchange::Stage::Head:
            e->request.method = method;
            e->request.version = version;
            return head(s, connection, *e);
        case Exchange::Stage::Body:
            if (*dataSize > 0) {
                return body(s, connection, *e, data, dataSize);
            }
            return dispatch(s, connection, *e);
        case Exchange::Stage::WaitingForBody:
            if (s.stopping_) {
                return MHD_NO;
            }
            return MHD_YES;  // resumed early: its turn has not come
        case Exchange::Stage::BodyGranted:
            return startBody(s, connection, *e);
        case Exchange::Stage::Handling:
            return MHD_YES;  // resumed early: the answer is not there yet
        case Exchange::Stage::Answering:
            if (*dataSize > 0) {
                *dataSize = 0;  // the rest of a body answered already is dropped
                return MHD_YES;
            }
            return e->answered ? MHD_YES : answer(s, connection, *e);
    }
    return MHD_NO;
}

MHD_Result HttpServer::Callbacks::head(HttpServer& s, MHD_Connection* c, Exchange& e) {
    Request& r = e.request;
    // A request may take its time from here on.
    MHD_set_connection_option(c, MHD_CONNECTION_OPTION_TIMEOUT,
                              static_cast<unsigned>(std::max(1, s.limits_.readTimeoutMs / 1000)));
    const MHD_ConnectionInfo* address =
        MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (address != nullptr && address->client_addr != nullptr &&
        address->client_addr->sa_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address->client_addr)->sin_addr,
                    text, sizeof text);
        r.peer = text;
    }
    r.head = r.method + " " + r.target + " " + r.version + "\r\n";
    struct Counts {
        Request* request;
        int lengths = 0;
        std::string firstLength;
        bool chunked = false;
        bool brokenLine = false;
    } counts{&r, 0, {}, false, false};
    MHD_get_connection_values(
        c, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* name, const char* value) -> MHD_Result {
            auto& k = *static_cast<Counts*>(cls);
            const std::string n = name != nullptr ? name : "";
            const std::string v = value != nullptr ? value : "";
            k.request->head += n + ": " + v + "\r\n";
            k.request->headers[n] = v;
            if (n.find_first_of("\r\n") != std::string::npos ||
                v.find_first_of("\r\n") != std::string::npos) {
                k.brokenLine = true;
            }
            const std::string lowered = lowerAscii(n);
            if (lowered == "content-length") {
                if (k.lengths++ == 0) {
                    k.firstLength = v;
                }
            } else if (lowered == "transfer-encoding") {
                k.chunked = true;
            }
            return MHD_YES;
        },
        &counts);
    r.head += "\r\n";
    e.stage = Exchange::Stage::Answering;
    const auto refuse = [&](int status, const std::string& text) {
        e.response = Response{};
        e.response.status = status;
        e.response.body = text;
        e.response.headers["Connection"] = "close";
        return answer(s, c, e);
    };
    // A bare CR in a line: whatever reads the value next could take it for a line's end.
    if (counts.brokenLine) {
        return refuse(400, "malformed request");
    }
    // Two lengths, or a length beside chunks, would let a second request hide in the
    // first one's body for whoever frames it the other way.
    if (counts.lengths > 1 || (counts.lengths == 1 && counts.chunked)) {
        return refuse(400, "Error: the request's length is given twice");
    }
    const std::string& lengthText = counts.firstLength;
    const bool lengthReads =
        counts.lengths == 0 || (!lengthText.empty() && lengthText.size() <= 18 &&
                                std::all_of(lengthText.begin(), lengthText.end(), [](char ch) {
                                    return std::isdigit(static_cast<unsigned char>(ch));
                                }));
    if (!lengthReads) {
        return refuse(400, "Error: the request's length does not read");
    }
    e.expected = counts.lengths == 0 ? 0 : std::strtoull(lengthText.c_str(), nullptr, 10);
    if (e.expected > s.limits_.maxBodyBytes) {
        return refuse(413, "Error: the request is larger than " +
                               std::to_string(s.limits_.maxBodyBytes / (1024 * 1024)) + " MB");
    }
    bool stale = false;
    if (!authorized(s, c, &stale)) {
        return queueAuthFailure(s, c, e, stale);
    }
    e.chunked = counts.chunked;
    if (e.expected == 0 && !e.chunked) {
        e.stage = Exchange::Stage::Body;  // no body: straight to the handler
        return MHD_YES;
    }
    std::unique_lock<std::mutex> lock(s.bodyMutex_);
    if (s.bodyReaders_ < s.limits_.maxBodyConnections) {
        ++s.bodyReaders_;
        lock.unlock();
        return startBody(s, c, e);
    }
    // Its turn comes when a body before it is in; only so many wait, so that pages always
    // find room among the connections.
    const int mayWait = s.limits_.maxConnections - s.limits_.maxBodyConnections - kRoomForPages;
    if (static_cast<int>(s.bodyWaiters_.size()) < mayWait && !s.stopping_) {
        e.stage = Exchange::Stage::WaitingForBody;
        s.bodyWaiters_.push_back({c, &e});
        MHD_suspend_connection(c);
        return MHD_YES;
    }
    lock.unlock();
    e.response = Response{};
    e.response.status = 503;
    e.response.headers["Retry-After"] = "10";
    e.response.headers["Connection"] = "close";
    e.response.body = "Error: too many uploads at once; try again shortly";
    return answer(s, c, e);
}

MHD_Result HttpServer::Callbacks::startBody(HttpServer& s, MHD_Connection* c, Exchange& e) {
    e.readsBody = true;
    e.body = std::make_shared<BodyStore>();
    // In memory while the bodies there stay within their share; a larger body, one in
    // chunks (of no known length) or one past the share goes to the disk.
    const bool small = !e.chunked && e.expected <= s.limits_.inMemoryBodyBytes;
    if (small && s.inMemory_.fetch_add(e.expected) + e.expected <= s.limits_.inMemoryBodiesBytes) {
        e.body->inMemory = &s.inMemory_;
        e.body->counted = e.expected;
        e.body->memory = s.bodyBuffers_->take(e.expected);
        e.notStored = e.body->memory == nullptr;
    } else {
        if (small) {
            s.inMemory_ -= e.expected;
        }
        e.body->fd = unnamedFile(s.limits_.spoolDir);
        e.notStored = e.body->fd < 0;
    }
    if (e.notStored) {
        return notStored(s, c, e, true);
    }
    // A body that stops coming for the grace falls below any rate: cut then, for the
    // rate itself is checked as bytes come.
    MHD_set_connection_option(
        c, MHD_CONNECTION_OPTION_TIMEOUT,
        static_cast<unsigned>(
            std::max(1, std::min(s.limits_.bodyGraceSeconds, s.limits_.readTimeoutMs / 1000))));
    e.bodyStart = Clock::now();
    e.stage = Exchange::Stage::Body;
    return MHD_YES;
}

MHD_Result HttpServer::Callbacks::notStored(HttpServer& s, MHD_Connection* c, Exchange& e,
                                            bool close) {
    e.stage = Exchange::Stage::Answering;
    e.response = Response{};
    e.response.status = 500;
    e.response.body = "Error: the request could not be stored";
    if (close) {
        e.response.headers["Connection"] = "close";  // its body is not read
    }
    return answer(s, c, e);
}

void HttpServer::Callbacks::releaseBody(HttpServer& s, Exchange& e) {
    if (!e.readsBody) {
        return;
    }
    e.readsBody = false;
    std::lock_guard<std::mutex> lock(s.bodyMutex_);
    if (s.bodyWaiters_.empty()) {
        --s.bodyReaders_;
        return;
    }
    // The share goes to the longest waiting, which reads its body once resumed.
    const auto [connection, waiting] = s.bodyWaiters_.front();
    s.bodyWaiters_.pop_front();
    waiting->stage = Exchange::Stage::BodyGranted;
    MHD_resume_connection(connection);
}

MHD_Result HttpServer::Callbacks::body(HttpServer& s, MHD_Connection*, Exchange& e,
                                       const char* data, size_t* size) {
    const size_t got = *size;
    *size = 0;
    if (e.received + got > s.limits_.maxBodyBytes) {
        return MHD_NO;  // a body in chunks past the largest
    }
    if (!e.notStored) {
        BodyStore& store = *e.body;
        if (store.fd >= 0) {
            e.notStored = !writeAll(store.fd, data, got);
        } else if (e.received + got <= store.counted) {
            std::memcpy(store.memory->data + e.received, data, got);
        } else {
            e.notStored = true;  // more than its length: libmicrohttpd lets none through
        }
    }
    e.received += got;
    // The least rate, after the grace: a trickle is cut off.
    const auto elapsed = Clock::now() - e.bodyStart;
    const auto grace = std::chrono::seconds(s.limits_.bodyGraceSeconds);
    if (elapsed > grace && static_cast<double>(e.received) <
                               std::chrono::duration<double>(elapsed).count() *
                                   static_cast<double>(s.limits_.minBodyBytesPerSecond)) {
        return MHD_NO;
    }
    return MHD_YES;
}

MHD_Result HttpServer::Callbacks::dispatch(HttpServer& s, MHD_Connection* c, Exchange& e) {
    releaseBody(s, e);  // its share is for reading; the answer is quick
    if (e.notStored) {
        return notStored(s, c, e, false);
    }
    if (e.body) {
        BodyStore& store = *e.body;
        const char* bytes = store.memory ? store.memory->data : nullptr;
        if (store.fd >= 0 && e.received > 0) {
            store.mapped = e.received;
            store.map = ::mmap(nullptr, e.received, PROT_READ, MAP_PRIVATE, store.fd, 0);
            if (store.map == MAP_FAILED) {
                return notStored(s, c, e, false);
            }
            bytes = static_cast<const char*>(store.map);
        }
        if (e.received > 0) {
            e.request.body = std::string_view(bytes, e.received);
        }
        e.request.bodyStorage = e.body;
    }
    // Answered on the spot, on the server's own thread, unless the handler may wait on
    // others (a test's hook on uploads): then on a thread of its own while its
    // connection waits; so is any answer that is to stall, for its stall.
    std::optional<Response> now;
    const bool withBody = e.body != nullptr;
    if (!(withBody && s.limits_.uploadHandlersMayWait)) {
        now = s.handler_(e.request);
        if (now->stallSeconds == 0) {
            e.response = std::move(*now);
            e.stage = Exchange::Stage::Answering;
            return answer(s, c, e);
        }
    }
    e.stage = Exchange::Stage::Handling;
    {
        std::lock_guard<std::mutex> lock(s.handlersMutex_);
        ++s.handlersRunning_;
    }
    MHD_suspend_connection(c);
    try {
        std::thread([&s, c, &e, now = std::move(now)]() mutable {
            Response response = now ? std::move(*now) : s.handler_(e.request);
            for (int waited = 0; waited < response.stallSeconds * 10 && !s.stopping_; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            e.response = std::move(response);
            e.stage = Exchange::Stage::Answering;
            MHD_resume_connection(c);
            std::lock_guard<std::mutex> lock(s.handlersMutex_);
            --s.handlersRunning_;
            s.handlersDone_.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: answered at once instead.
        e.response = Response{};
        e.response.status = 503;
        e.response.body = "Error: the service is busy; try again shortly";
        e.stage = Exchange::Stage::Answering;
        MHD_resume_connection(c);
        std::lock_guard<std::mutex> lock(s.handlersMutex_);
        --s.handlersRunning_;
        s.handlersDone_.notify_all();
    }
    return MHD_YES;
}

namespace {

struct Cut {
    std::string body;
    size_t at;
};

ssize_t readCut(void* cls, uint64_t position, char* buffer, size_t max) {
    const auto* cut = static_cast<const Cut*>(cls);
    if (position >= cut->at) {
        return MHD_CONTENT_READER_END_WITH_ERROR;  // the connection ends here
    }
    const size_t n = std::min<size_t>(max, cut->at - position);
    std::memcpy(buffer, cut->body.data() + position, n);
    return static_cast<ssize_t>(n);
}

// The bytes of the head libmicrohttpd writes for an answer: its status line, Date,
// Content-Length and the answer's own headers.
size_t headBytes(const Response& r, size_t bodySize) {
    size_t n =
        std::string("HTTP/1.1 " + std::to_string(r.status) + " " + reasonPhrase(r.status) + "\r\n")
            .size() +
        std::string("Date: Sun, 13 Dec 2026 18:54:24 GMT\r\n").size() +
        std::string("Content-Length: " + std::to_string(bodySize) + "\r\n").size() + 2;
    for (const auto& [name, value] : r.headers) {
        n += name.size() + value.size() + 4;
    }
    return n;
}

// Whether the client asks to keep the connection for another request: HTTP/1.1 unless
// it says close, HTTP/1.0 only when it says keep-alive.
bool wantsKeepAlive(const Request& request) {
    const auto header = request.headers.find("Connection");
    const std::string value =
        header == request.headers.end() ? std::string() : lowerAscii(header->second);
    if (request.version == "HTTP/1.1") {
        return value.find("close") == std::string::npos;
    }
    return request.version == "HTTP/1.0" && value.find("keep-alive") != std::string::npos;
}

}  // namespace

MHD_Result HttpServer::Callbacks::answer(HttpServer& s, MHD_Connection* c, Exchange& e) {
    Response& r = e.response;
    int file = -1;
    struct stat info {};
    if (!r.bodyFile.empty()) {
        file = ::open(r.bodyFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0 || ::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (file >= 0) {
                ::close(file);
            }
            file = -1;
            r = Response{};
            r.status = 404;
            r.body = "no such file";
        }
    }
    if (r.headers.find("Content-Type") == r.headers.end() && file < 0) {
        r.headers["Content-Type"] = "text/plain; charset=utf-8";
    }
    auto* state = static_cast<ConnectionState*>(
        MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
    const int served = state != nullptr ? ++state->requests : 1;
    // Kept only while there is room: idle kept connections must not lock out new clients.
    const bool crowded = s.openConnections_ * 4 >= s.limits_.maxConnections * 3;
    const bool keep = wantsKeepAlive(e.request) && served < s.limits_.maxRequestsPerConnection &&
                      !crowded && !s.stopping_ && r.dropAfterBytes < 0 &&
                      r.headers.find("Connection") == r.headers.end();
    if (!keep) {
        r.headers["Connection"] = "close";  // kept, HTTP/1.1 says nothing
    }
    if (!s.certificate_.empty()) {
        r.headers["Strict-Transport-Security"] = kHsts;
    }
    MHD_Response* response = nullptr;
    if (file >= 0) {
        response = MHD_create_response_from_fd(static_cast<size_t>(info.st_size), file);
    } else if (r.dropAfterBytes >= 0) {
        const size_t head = headBytes(r, r.body.size());
        if (static_cast<size_t>(r.dropAfterBytes) < head) {
            return MHD_NO;  // cut before any of the answer
        }
        auto* cut =
            new Cut{r.body, std::min(static_cast<size_t>(r.dropAfterBytes) - head, r.body.size())};
        response = MHD_create_response_from_callback(r.body.size(), 16 * 1024, readCut, cut,
                                                     [](void* p) { delete static_cast<Cut*>(p); });
    } else {
        response =
            MHD_create_response_from_buffer(r.body.size(), r.body.data(), MHD_RESPMEM_MUST_COPY);
    }
    if (response == nullptr) {
        return MHD_NO;
    }
    for (const auto& [name, value] : r.headers) {
        MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    MHD_set_connection_option(c, MHD_CONNECTION_OPTION_TIMEOUT,
                              static_cast<unsigned>(std::max(1, s.limits_.keepAliveSeconds)));
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(r.status), response);
    MHD_destroy_response(response);
    e.answered = true;
    return queued;
}

bool HttpServer::Callbacks::authorized(HttpServer& s, MHD_Connection* c, bool* stale) {
    const ServerAuth& auth = s.auth_;
    if (auth.credentials.empty()) {
        return true;
    }
    const size_t colon = auth.credentials.find(':');
    const std::string user = auth.credentials.substr(0, colon);
    const std::string password =
        colon == std::string::npos ? std::string() : auth.credentials.substr(colon + 1);
    if (auth.scheme == "Digest") {
        const int checked =
            MHD_digest_auth_check2(c, auth.realm.c_str(), user.c_str(), password.c_str(),
                                   kNonceSeconds, MHD_DIGEST_ALG_MD5);
        *stale = checked == MHD_INVALID_NONCE;
        return checked == MHD_YES;
    }
    char* givenPassword = nullptr;
    char* givenUser = MHD_basic_auth_get_username_password(c, &givenPassword);
    const bool ok = givenUser != nullptr && givenPassword != nullptr && user == givenUser &&
                    password == givenPassword;
    MHD_free(givenUser);
    MHD_free(givenPassword);
    return ok;
}

MHD_Result HttpServer::Callbacks::queueAuthFailure(HttpServer& s, MHD_Connection* c, Exchange& e,
                                                   bool stale) {
    static const std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>401 Unauthorized</title>"
        "</head><body><h1>Unauthorized</h1></body></html>";
    e.response = Response{};
    e.response.status = 401;
    e.response.body = page;
    MHD_Response* response = MHD_create_response_from_buffer(
        page.size(), const_cast<char*>(page.data()), MHD_RESPMEM_PERSISTENT);
    if (response == nullptr) {
        return MHD_NO;
    }
    MHD_add_response_header(response, "Content-Type", "text/html; charset=utf-8");
    if (!s.certificate_.empty()) {
        MHD_add_response_header(response, "Strict-Transport-Security", kHsts);
    }
    const MHD_Result queued =
        s.auth_.scheme == "Digest"
            ? MHD_queue_auth_fail_response2(c, s.auth_.realm.c_str(), "labd", response,
                                            stale ? MHD_YES : MHD_NO, MHD_DIGEST_ALG_MD5)
            : MHD_queue_basic_auth_fail_response(c, s.auth_.realm.c_str(), response);
    MHD_destroy_response(response);
    e.answered = true;
    return queued;
}

void HttpServer::Callbacks::completed(void* cls, MHD_Connection*, void** context,
                                      MHD_RequestTerminationCode code) {
    auto& s = *static_cast<HttpServer*>(cls);
    auto* e = static_cast<Exchange*>(*context);
    if (e == nullptr) {
        return;
    }
    releaseBody(s, *e);
    if (s.logger_ && !e->request.method.empty()) {
        if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK && !e->answered) {
            e->response = Response{};
            e->response.status = 400;
            e->response.body = "Error: the request was cut short";
        }
        s.logger_(e->request, e->response);
    }
    delete e;
    *context = nullptr;
}

bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Request::absoluteAuthority() const {
    if (target.rfind("http://", 0) != 0) {
        return {};
    }
    const size_t slash = target.find('/', 7);
    return target.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
}

std::string Request::originTarget() const {
    if (target.rfind("http://", 0) != 0) {
        return target;
    }
    const size_t slash = target.find('/', 7);
    return slash == std::string::npos ? "/" : target.substr(slash);
}

std::string Request::path() const {
    const std::string origin = originTarget();
    return percentDecode(origin.substr(0, origin.find('?')), false);
}

std::map<std::string, std::string> Request::query() const {
    std::map<std::string, std::string> params;
    const std::string origin = originTarget();
    const size_t q = origin.find('?');
    if (q == std::string::npos) {
        return params;
    }
    std::string rest = origin.substr(q + 1);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('&', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const std::string pair = rest.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            params[percentDecode(pair.substr(0, eq), true)] =
                eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1), true);
        }
        start = end + 1;
    }
    return params;
}

std::string percentDecode(const std::string& text, bool plusIsSpace) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (plusIsSpace && text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 403:
            return "Forbidden";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 407:
            return "Proxy Authentication Required";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        default:
            return "Status";
    }
}

std::string escapedForLog(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || c == '\\') {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

HttpServer::HttpServer(Handler handler, Logger logger, ServerLimits limits)
    : handler_(std::move(handler)),
      logger_(std::move(logger)),
      limits_(std::move(limits)),
      bodyBuffers_(BodyBuffers::create(limits_.keptBodyBytes)) {
    std::random_device random;
    for (int i = 0; i < 32; ++i) {
        nonceSeed_ += static_cast<char>(random());
    }
}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::useTls(const std::string& certificateFile, const std::string& keyFile) {
    certificate_ = readWhole(certificateFile, &error_);
    key_ = certificate_.empty() ? std::string() : readWhole(keyFile, &error_);
    if (certificate_.empty() || key_.empty()) {
        certificate_.clear();
        return false;
    }
    return true;
}

bool HttpServer::start(const std::string& address, int port,
                       const std::function<void(int port)>& beforeServing) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        error_ = "not an IPv4 address: " + address;
        return false;
    }
    // A write to a client gone must fail, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    // poll(), not epoll: with libmicrohttpd 0.9.75's edge-triggered epoll, a client that
    // half-closes while its request is handled is only let go at its time-out.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_ALLOW_SUSPEND_RESUME |
                     MHD_USE_ERROR_LOG;
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&Callbacks::log), this},
        {MHD_OPTION_SOCK_ADDR, 0, &addr},
        {MHD_OPTION_CONNECTION_LIMIT, limits_.maxConnections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.maxConnectionsPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, limits_.firstSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kConnectionMemory), nullptr},
        {MHD_OPTION_LISTEN_BACKLOG_SIZE, 256, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE,
         static_cast<intptr_t>(std::max(1u, std::thread::hardware_concurrency())), nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Callbacks::uriLog), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Callbacks::completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Callbacks::connection), this},
        {MHD_OPTION_DIGEST_AUTH_RANDOM, static_cast<intptr_t>(nonceSeed_.size()),
         nonceSeed_.data()},
        {MHD_OPTION_NONCE_NC_SIZE, 4096, nullptr},
    };
    if (!certificate_.empty()) {
        flags |= MHD_USE_TLS;
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, certificate_.data()});
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, key_.data()});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &Callbacks::access, this,
                               MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (daemon_ == nullptr) {
        error_ = certificate_.empty() ? std::strerror(errno)
                                      : "the address cannot be bound, or the certificate and "
                                        "key do not load";
        return false;
    }
    const MHD_DaemonInfo* bound = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = bound != nullptr ? bound->port : port;
    if (beforeServing) {
        beforeServing(port_);
    }
    return true;
}

void HttpServer::stop() {
    if (stopping_.exchange(true) || daemon_ == nullptr) {
        return;
    }
    {
        // Every waiting upload's connection is resumed, to be closed, and every handler's,
        // before the daemon goes.
        std::lock_guard<std::mutex> lock(bodyMutex_);
        for (const auto& [connection, waiting] : bodyWaiters_) {
            (void)waiting;
            MHD_resume_connection(connection);
        }
        bodyWaiters_.clear();
    }
    {
        std::unique_lock<std::mutex> lock(handlersMutex_);
        handlersDone_.wait(lock, [this] { return handlersRunning_ == 0; });
    }
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

}  // namespace labd
