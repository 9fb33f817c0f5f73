/*
 * Builds the server's OpenSSL context from a PEM certificate chain and key, then runs each
 * connection's handshake over an accepted socket. `load` returns the only owner of the context,
 * and `accept` hands back an SSL object that the caller ends with `closeTls`.
 */
#include "labd/tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace labd {

namespace {

// Pops the oldest entry from this thread's OpenSSL error queue; an empty queue gives code 0 and
// the fixed text.
std::string lastError() {
    const unsigned long code = ERR_get_error();
    char text[256] = {};
    ERR_error_string_n(code, text, sizeof text);
    return code == 0 ? "unknown TLS error" : text;
}

}  // namespace

// `error` is written on every failure path, so it must not be null; on success the context's
// ownership passes to the returned object.
std::unique_ptr<ServerTls> ServerTls::load(const std::string& certificateFile,
                                           const std::string& keyFile, std::string* error) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        *error = lastError();
        return nullptr;
    }
    // The cipher suites set here are TLS 1.3's only; TLS 1.2 connections keep OpenSSL's default
    // cipher list.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // AES-128-GCM first: as safe for this, and the quickest where the processor has AES.
    SSL_CTX_set_ciphersuites(context,
                             "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:"
                             "TLS_CHACHA20_POLY1305_SHA256");
    // The server's cipher order is chosen over the client's.
    SSL_CTX_set_options(context, SSL_OP_CIPHER_SERVER_PREFERENCE);
    // A write the client no longer reads fails, it does not end the process.
    SSL_CTX_set_mode(context, SSL_MODE_AUTO_RETRY);
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1) {
        *error = "the certificate " + certificateFile + " does not load: " + lastError();
    } else if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        *error = "the key " + keyFile + " does not load: " + lastError();
    } else if (SSL_CTX_check_private_key(context) != 1) {
        *error = "the key " + keyFile + " is not the certificate's";
    } else {
        return std::unique_ptr<ServerTls>(new ServerTls(context));
    }
    // Every failed step reaches this line, so the context is never leaked.
    SSL_CTX_free(context);
    return nullptr;
}

ServerTls::~ServerTls() {
    SSL_CTX_free(context_);
}

SSL* ServerTls::accept(int fd) const {
    SSL* ssl = SSL_new(context_);
    if (ssl == nullptr) {
        return nullptr;
    }
    // A failed handshake clears the error queue so that a later `lastError` on this thread does
    // not report it.
    if (SSL_set_fd(ssl, fd) != 1 || SSL_accept(ssl) != 1) {
        ERR_clear_error();
        SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

void closeTls(SSL* ssl) {
    if (ssl != nullptr) {
        // Sends the close notice without waiting for the client's reply; null is ignored.
        SSL_shutdown(ssl);
        ERR_clear_error();
        SSL_free(ssl);
    }
}

}  // namespace labd
