#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/result.h"

namespace service {

// An error of the operating system or the HTTP layer, raised to the caller with the
// message "System Error.  Code: %d.\r\n%s".
class SystemError : public platform::Error {
public:
    SystemError(int code, const QString& text);
    int code() const { return code_; }

private:
    int code_;
};

// A file that HttpGet cannot create: "Cannot create file "%s". %s".
// libcurl's process-wide set-up, for the life of this object: made once in main()
// before any thread exists (the set-up is not thread-safe), ended after the last
// request.
class HttpGlobal {
public:
    HttpGlobal();
    ~HttpGlobal();
    HttpGlobal(const HttpGlobal&) = delete;
    HttpGlobal& operator=(const HttpGlobal&) = delete;
};

// The user agent of every request to the service.
inline constexpr char kUserAgent[] = "KORVELLADAVUZORO";

// User names and passwords the user gave for servers and proxies, kept for the rest
// of the run so that later requests do not ask again, with the schemes the server or
// proxy offered for them (so that they are never sent in a scheme it did not offer).
// Thread-safe.
class CredentialStore {
public:
    std::optional<platform::Dialogs::Credentials> find(const QString& site) const;
    void remember(const QString& site, const platform::Dialogs::Credentials& credentials,
                  quint64 offeredSchemes = 0);
    // The schemes offered where these credentials were asked (libcurl's CURLAUTH bits);
    // 0 when not known.
    quint64 offeredSchemes(const QString& site) const;

private:
    mutable QMutex mutex_;
    QHash<QString, platform::Dialogs::Credentials> bySite_;
    QHash<QString, quint64> schemesBySite_;
};

// Limits of a request: a dead, silent or endless server must not hang the program
// or fill its memory.
struct HttpLimits {
    std::chrono::seconds connectTimeout{30};
    // A transfer that receives nothing for this long is abandoned.
    std::chrono::seconds stallLimit{60};
    // A whole request, however steadily a server trickles its answer; a request that
    // carries a body has the time that body takes at slowLineRate on top.
    std::chrono::seconds deadline{300};
    // A slow line's upstream (128 kbit/s), bytes a second.
    qint64 slowLineRate = 16 * 1024;
    // HttpGet's largest body: the lab's answers (a format list, a session key, a
    // banner) are kilobytes; 16 MB is far beyond any of them.
    qsizetype maxBody = 16 * 1024 * 1024;
};

// A request's body, handed out as it is sent: the source reports progress as it is
// read. It may be asked to start again (credentials negotiated on the way send it
// twice). Read on the thread that sends the request.
class HttpBody {
public:
    virtual ~HttpBody() = default;
    virtual qint64 size() const = 0;
    // The next bytes, at most room of them; 0 at the end.
    virtual qint64 read(char* into, qint64 room) = 0;
    // Back to the first byte; false when it cannot.
    virtual bool rewind() = 0;
};

// One request: a GET, or a POST with a body (none: an empty POST).
struct HttpRequest {
    QString url;  // "http://..." or "https://..."
    bool post = false;
    HttpBody* body = nullptr;   // the caller's; lives through send()
    QList<QByteArray> headers;  // "Name: value" lines; "Name:" removes libcurl's own
    QByteArray referrer;
    bool http10 = false;
    bool followRedirects = false;
    // The largest answer body taken; past it the request fails. -1: HttpLimits::maxBody.
    qsizetype maxBody = -1;
    // Ends the request soon after it turns true, as a failure; another thread may set it.
    const std::atomic<bool>* cancelled = nullptr;
    // A 401 or 407 asks the user and sends again while the user gives credentials;
    // otherwise the credentials given before are sent and a 401 or 407 is the answer.
    bool askCredentials = true;
    // A connection that cannot be made safe (its certificate does not verify) is told
    // to the user here, once; otherwise only reported.
    bool tellUnsafe = true;
};

struct HttpReply {
    enum class Outcome {
        Answered,   // an answer came whole (any status)
        Failed,     // no answer, or one cut short, too large or too late
        Unsafe,     // the TLS connection could not be verified: nothing was sent
        Cancelled,  // the request's cancel flag ended it
    };
    Outcome outcome = Outcome::Failed;
    long status = 0;  // the HTTP status; 0 when none came
    QByteArray body;
    QByteArray headers;
    QString error;  // what failed, for the log

    bool answered() const { return outcome == Outcome::Answered; }
};

// The one HTTP client of the program, over libcurl: GET and POST, plain HTTP or TLS
// (certificates checked against the system's store, or the file SSL_CERT_FILE names;
// host names checked; TLS 1.2 at least), the system's proxy from the environment
// (http_proxy, https_proxy, no_proxy; HTTPS through it by CONNECT), every credential
// scheme libcurl has, time and size limits, and connections kept for later requests.
// send() may be called from any thread at once: each call takes a libcurl handle of
// its own from a pool, so the connection a request leaves open serves the next
// request of whichever thread.
class HttpClient {
public:
    // serviceWebAddress ends the messages this client shows.
    HttpClient(platform::Dialogs& dialogs, CredentialStore& credentials, HttpLimits limits = {},
               QString serviceWebAddress = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request; the credentials loop when asked. Throws SystemError when no
    // request can be made at all.
    HttpReply send(const HttpRequest& request);

    // GETs Url ("http://" optional; "https://" kept) and gives the body as text. The
    // status is never examined: an error page is delivered like any body (an empty body
    // is an answer too). A 401 or 407 asks the user for credentials and sends the
    // request again while the user gives them; a cancel delivers the refusal page. A
    // request that fails, at any point, gives a Failure with libcurl's text (for the
    // log): a body cut short of its announced length, one past maxBody or one still
    // coming at the deadline is never taken for the answer.
    // Throws SystemError when no request can be made at all.
    // cancelled, when given, ends the request soon after it turns true, as a failed
    // fetch; another thread may set it. tellUnsafe: see HttpRequest.
    platform::Result<QString> HttpGet(const QString& Url,
                                      const std::atomic<bool>* cancelled = nullptr,
                                      bool tellUnsafe = true);
    // The same GET, its body written unchanged to FileName, replacing the file whole. A
    // failed fetch leaves an existing FileName as it was (creating an empty one when
    // there is none). A Failure says why nothing was written: the fetch failed, no
    // request could be made, or FileName could not be written.
    platform::Done HttpGetFile(const QString& Url, const QString& FileName,
                               const std::atomic<bool>* cancelled = nullptr,
                               bool tellUnsafe = true);

    // Where a request goes: every "http://" removed, the host is the text before the
    // first "/", the path the rest with every occurrence of the host removed. (HttpGet
    // takes a leading "https://" off first and keeps it.)
    static void splitAddress(const QString& url, QString* host, QString* path);

    // The deadline of a request carrying bodyBytes.
    std::chrono::seconds deadlineFor(qint64 bodyBytes) const;

private:
    // The GET both modes send.
    HttpReply get(const QString& Url, const std::atomic<bool>* cancelled, bool tellUnsafe);
    struct Pool;
    platform::Dialogs& dialogs_;
    CredentialStore& credentials_;
    HttpLimits limits_;
    QString serviceWebAddress_;
    std::unique_ptr<Pool> pool_;
};

}  // namespace service
