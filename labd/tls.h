#pragma once

#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace labd {

// The server's TLS: its certificate chain and key, TLS 1.2 at least. Shared by every
// connection's thread (OpenSSL's contexts are safe to share once set up).
class ServerTls {
public:
    // Empty with *error set when the files do not load or do not match.
    static std::unique_ptr<ServerTls> load(const std::string& certificateFile,
                                           const std::string& keyFile, std::string* error);
    ~ServerTls();
    ServerTls(const ServerTls&) = delete;
    ServerTls& operator=(const ServerTls&) = delete;

    // A connection's TLS over the socket, its handshake made (the socket's own time
    // limits bound it); nullptr when the client does not complete it.
    SSL* accept(int fd) const;

private:
    explicit ServerTls(SSL_CTX* context) : context_(context) {}
    SSL_CTX* context_;
};

// Ends a connection's TLS and frees it.
void closeTls(SSL* ssl);

}  // namespace labd
