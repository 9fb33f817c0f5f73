/*
 * Loopback test servers for the upload code. Listener binds a free loopback port, accepts on its
 * own thread and runs the given serve function for each connection on a further thread, tracking
 * open sockets so they can be cut and joined on stop. RawLab reads HTTP requests through Reader,
 * counts arrivals per photo name, asks its rule which fault to inject, and counts whole bodies by
 * FileNumber. Line relays bytes between a client and the lab port and can be taken down for a
 * while, cutting its open connections. The derived classes call stop() in their destructors so no
 * connection thread still runs their serve code while their members are destroyed.
 */
#include "upload/tests/rawpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <regex>

namespace upload_testing {

namespace {

// send may write only part of the bytes, hence the loop; MSG_NOSIGNAL makes a closed peer give a
// failed send and false instead of SIGPIPE.
bool sendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads a connection's bytes as a request needs them.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}

    // Everything up to and with the marker; nothing when the connection ends first.
    std::optional<std::string> until(const std::string& marker) {
        for (;;) {
            const size_t at = buffer_.find(marker);
            if (at != std::string::npos) {
                // Bytes read past the marker stay in the buffer for the next call.
                std::string taken = buffer_.substr(0, at + marker.size());
                buffer_.erase(0, at + marker.size());
                return taken;
            }
            if (!more()) {
                return std::nullopt;
            }
        }
    }
    // Exactly n bytes; nothing when the connection ends first.
    std::optional<std::string> exactly(size_t n) {
        while (buffer_.size() < n) {
            if (!more()) {
                return std::nullopt;
            }
        }
        std::string taken = buffer_.substr(0, n);
        buffer_.erase(0, n);
        return taken;
    }

private:
    // One recv of up to 16 KiB; a close (0) or an error gives false.
    bool more() {
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_;
    std::string buffer_;
};

// Case-insensitive search for a Content-Length header after a line break; a head without one gives
// 0, and "Content-Length: 512" gives 512.
size_t contentLength(const std::string& head) {
    static const std::regex length("\r\ncontent-length:[ \t]*([0-9]+)", std::regex::icase);
    std::smatch m;
    return std::regex_search(head, m, length) ? std::stoul(m[1].str()) : 0;
}

}  // namespace

// Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
// back.
Listener::Listener(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;  // port() stays 0: the test sees it
    }
    port_ = ntohs(address.sin_port);
    // The acceptor starts only once port_ is known.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

Listener::~Listener() {
    stop();
}

void Listener::acceptLoop() {
    for (;;) {
        // Accept fails once stop shuts the listening socket down; any other failure just retries.
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) {
            if (stopping_) {
                return;
            }
            continue;
        }
        // lock_ guards open_ and threads_, which connection threads and stop also touch.
        const std::lock_guard<std::mutex> held(lock_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        open_.insert(fd);
        // Each connection thread closes its own socket after serve returns.
        threads_.emplace_back([this, fd] {
            serve_(fd);
            closeConnection(fd);
        });
    }
}

// Shutdown rather than close wakes recv calls blocked in connection threads, while each thread
// still owns its descriptor and closes it itself.
void Listener::cutAll() {
    const std::lock_guard<std::mutex> held(lock_);
    for (const int fd : open_) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

void Listener::closeConnection(int fd) {
    {
        const std::lock_guard<std::mutex> held(lock_);
        open_.erase(fd);
    }
    ::close(fd);
}

void Listener::stop() {
    // exchange lets only the first call proceed, since both the derived and the base destructor
    // call stop.
    if (stopping_.exchange(true)) {
        return;
    }
    if (listenFd_ >= 0) {
        ::shutdown(listenFd_, SHUT_RDWR);
    }
    if (acceptor_.joinable()) {
        acceptor_.join();
    }
    // The acceptor has joined, so no new connection can appear; the threads are joined outside the
    // lock because their closeConnection takes lock_.
    cutAll();
    std::vector<std::thread> threads;
    {
        const std::lock_guard<std::mutex> held(lock_);
        threads.swap(threads_);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

// The lambda captures this, so serve runs on connection threads against this object's members.
RawLab::RawLab(Rule rule) : Listener([this](int fd) { serve(fd); }), rule_(std::move(rule)) {}

RawLab::~RawLab() {
    stop();
}

// Returns a copy taken under the lock.
std::map<std::string, int> RawLab::wholeBodies() {
    const std::lock_guard<std::mutex> held(lock_);
    return whole_;
}

void RawLab::serve(int fd) {
    Reader reader(fd);
    for (;;) {
        const std::optional<std::string> head = reader.until("\r\n\r\n");
        if (!head) {
            return;
        }
        const size_t length = contentLength(*head);
        // A request with no body gets an empty keep-alive answer, and the loop reads the next
        // request on the same connection.
        if (length == 0) {
            // The empty request before an upload.
            if (!sendAll(fd,
                         "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: "
                         "0\r\n\r\n")) {
                return;
            }
            continue;
        }
        // The form's first part names the photo.
        const std::optional<std::string> partHead = reader.until("\r\n\r\n");
        // The part head counts against the body length; a part head longer than the body ends the
        // connection.
        if (!partHead || partHead->size() > length) {
            return;
        }
        static const std::regex filename("filename=\"([^\"]*)\"");
        std::smatch m;
        const std::string name =
            std::regex_search(*partHead, m, filename) ? m[1].str() : std::string();
        Fault fault = Fault::None;
        {
            int time = 0;
            {
                const std::lock_guard<std::mutex> held(lock_);
                // time counts arrivals of this name from 1, so a rule can fault, say, only the
                // first try.
                time = ++arrivals_[name];
            }
            fault = rule_ ? rule_(name, time) : Fault::None;
        }
        if (fault == Fault::BeforePhoto) {
            return;
        }
        // What is left after the part head: photo bytes, boundaries and the later form fields.
        const size_t rest = length - partHead->size();
        if (fault == Fault::DuringBody) {
            (void)reader.exactly(std::min<size_t>(rest / 2, 64 * 1024));
            return;
        }
        const std::optional<std::string> body = reader.exactly(rest);
        if (!body) {
            return;
        }
        static const std::regex number("name=\"FileNumber\"\r\n\r\n([0-9]+)");
        // The form's fields follow the photo.
        const std::string tail = body->substr(body->size() - std::min<size_t>(body->size(), 4096));
        const std::string fileNumber =
            std::regex_search(tail, m, number) ? m[1].str() : std::string("?");
        {
            const std::lock_guard<std::mutex> held(lock_);
            // Counted before the AfterBody and InAnswer faults, so those bodies count as whole
            // although no full answer goes back.
            ++whole_[fileNumber];
        }
        if (fault == Fault::AfterBody) {
            return;
        }
        if (fault == Fault::InAnswer) {
            (void)sendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n");
            return;
        }
        if (!sendAll(fd,
                     "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: "
                     "2\r\n\r\nOk")) {
            return;
        }
    }
}

Line::Line(int labPort) : Listener([this](int fd) { pass(fd); }), labPort_(labPort) {}

Line::~Line() {
    stop();
}

// Sets the time until which the line is down, then cuts the relays already open.
void Line::goDown(std::chrono::milliseconds howLong) {
    {
        const std::lock_guard<std::mutex> held(lock_);
        downUntil_ = std::chrono::steady_clock::now() + howLong;
    }
    cutAll();
}

bool Line::up() const {
    const std::lock_guard<std::mutex> held(lock_);
    return std::chrono::steady_clock::now() >= downUntil_;
}

// A connection that arrives while the line is down gets no relay and is closed when this returns.
void Line::pass(int client) {
    if (!up()) {
        return;
    }
    const int lab = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(labPort_));
    if (lab < 0 || ::connect(lab, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (lab >= 0) {
            ::close(lab);
        }
        return;
    }
    // Polls both sockets with no timeout; what one side sends is passed whole to the other.
    pollfd both[2] = {{client, POLLIN, 0}, {lab, POLLIN, 0}};
    char chunk[16384];
    bool open = true;
    while (open && ::poll(both, 2, -1) > 0) {
        for (int side = 0; side < 2 && open; ++side) {
            if (both[side].revents == 0) {
                continue;
            }
            const ssize_t n = ::recv(both[side].fd, chunk, sizeof chunk, 0);
            // A close or error on either side, or a failed send, ends the relay.
            open = n > 0 && sendAll(both[1 - side].fd, std::string(chunk, static_cast<size_t>(n)));
        }
        // A line gone down since passes nothing more.
        open = open && up();
    }
    ::close(lab);
}

}  // namespace upload_testing
