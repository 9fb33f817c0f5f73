#include "service/httpclient.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "service/connectionmessages.h"
#include "service/log.h"
#include "service/replytext.h"
#include "service/splittext.h"

namespace service {

namespace {

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A body gathered up to its limit (none when negative); past it the transfer ends.
struct BoundedBody {
    QByteArray* bytes;
    qsizetype limit;
};

size_t appendBounded(char* data, size_t size, size_t count, void* into) {
    auto* body = static_cast<BoundedBody*>(into);
    const auto n = static_cast<qsizetype>(size * count);
    if (body->limit >= 0 && body->bytes->size() + n > body->limit) {
        return 0;
    }
    body->bytes->append(data, n);
    return size * count;
}

size_t readBody(char* buffer, size_t size, size_t count, void* body) {
    const qint64 n = static_cast<HttpBody*>(body)->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

int seekBody(void* body, curl_off_t offset, int origin) {
    if (offset != 0 || origin != SEEK_SET) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    return static_cast<HttpBody*>(body)->rewind() ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// libcurl asks about once a second, also while connecting: non-zero ends the transfer.
int stopWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
}

// Whether the host is one no_proxy (or NO_PROXY) exempts, matched as libcurl matches
// it: a list split at commas and blanks; "*" alone exempts every host; an entry names
// the host itself or a domain it lies in (a leading dot ignored), letters' case aside,
// or, for an address, a network it lies in ("10.0.0.0/8", "fd00::/8").
bool exemptFromProxy(const QString& host) {
    QString list = qEnvironmentVariable("no_proxy");
    if (list.isEmpty()) {
        list = qEnvironmentVariable("NO_PROXY");
    }
    const QString name = host.toLower();
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (QString entry : list.split(separators, Qt::SkipEmptyParts)) {
        if (entry == QLatin1String("*")) {
            return true;
        }
        entry = entry.toLower();
        if (entry.contains(u'/')) {
            const QPair<QHostAddress, int> network = QHostAddress::parseSubnet(entry);
            const QHostAddress address(name);
            if (!address.isNull() && network.second >= 0 && address.isInSubnet(network)) {
                return true;
            }
            continue;
        }
        if (entry.startsWith(u'.')) {
            entry.remove(0, 1);
        }
        if (!entry.isEmpty() && (name == entry || name.endsWith(QLatin1Char('.') + entry))) {
            return true;
        }
    }
    return false;
}

// The proxy a request to url goes through: the variable libcurl reads for the scheme
// (libcurl never reads HTTP_PROXY in capitals), none for a host no_proxy exempts. It is
// set on every request, so the proxy used is the one the user is shown and whose
// credentials are kept.
QString proxyFor(const QString& url, bool tls) {
    if (exemptFromProxy(QUrl(url).host())) {
        return {};
    }
    const std::initializer_list<const char*> plain = {"http_proxy", "all_proxy", "ALL_PROXY"};
    const std::initializer_list<const char*> secure = {"https_proxy", "HTTPS_PROXY", "all_proxy",
                                                       "ALL_PROXY"};
    for (const char* name : tls ? secure : plain) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

// A proxy setting as the user is shown it: its host and port, never the user name and
// password the setting may carry.
QString proxyShown(const QString& setting) {
    const QUrl url = QUrl::fromUserInput(
        setting.contains(QLatin1String("://")) ? setting : QStringLiteral("http://") + setting);
    if (!url.isValid() || url.host().isEmpty()) {
        return {};
    }
    return url.port() >= 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

// The realm of the first challenge that names one: a quoted string, whose backslash
// makes the next character its own (an escaped quote does not end it).
QString realmOf(const QByteArray& headers, bool proxy) {
    const QByteArray name = proxy ? "proxy-authenticate:" : "www-authenticate:";
    for (const QByteArray& line : headers.split('\n')) {
        if (!line.toLower().startsWith(name)) {
            continue;
        }
        const qsizetype at = line.indexOf("realm=\"");
        if (at < 0) {
            continue;
        }
        QByteArray realm;
        for (qsizetype i = at + 7; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
            }
            realm += line[i];
        }
        return QString::fromLatin1(realm);
    }
    return {};
}

// "host[:port]" of an address, as the user is shown it and credentials are kept by.
QString hostOf(const QString& url) {
    const QUrl parsed(url);
    if (parsed.host().isEmpty()) {
        return url;
    }
    return parsed.port() >= 0 ? parsed.host() + u':' + QString::number(parsed.port())
                              : parsed.host();
}

// Failures that mean the connection could not be made safe: the peer's certificate
// did not verify (unknown authority, expired, another host's name). A handshake that
// fails otherwise (a proxy answering the tunnel with garbage, no TLS both sides take)
// is a failed connection, not a certificate to check the date for.
bool unsafe(CURLcode result) {
    switch (result) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Idle libcurl handles: each keeps the connections its last request left open, so a
// handle taken again reuses them. A handle serves one thread at a time (libcurl's
// connection cache cannot be shared by threads running at once); the DNS cache and
// TLS sessions are shared by all of them under locks.
struct HttpClient::Pool {
    static constexpr size_t kMostIdle = 4;

    Pool() : share(curl_share_init()) {
        if (share != nullptr) {
            curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock);
            curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock);
            curl_share_setopt(share, CURLSHOPT_USERDATA, this);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    }
    ~Pool() {
        for (CURL* handle : idle) {
            curl_easy_cleanup(handle);
        }
        if (share != nullptr) {
            curl_share_cleanup(share);
        }
    }

    // A handle with no options set, its connections kept; nullptr when none can be made.
    CURL* take() {
        {
            std::lock_guard<std::mutex> hold(idleMutex);
            if (!idle.empty()) {
                CURL* handle = idle.back();
                idle.pop_back();
                curl_easy_reset(handle);
                return handle;
            }
        }
        return curl_easy_init();
    }
    void give(CURL* handle) {
        {
            std::lock_guard<std::mutex> hold(idleMutex);
            if (idle.size() < kMostIdle) {
                idle.push_back(handle);
                return;
            }
        }
        curl_easy_cleanup(handle);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Pool*>(self)->locks.at(static_cast<size_t>(data) % kLocks).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<Pool*>(self)->locks.at(static_cast<size_t>(data) % kLocks).unlock();
    }

    static constexpr size_t kLocks = CURL_LOCK_DATA_LAST;
    std::array<std::mutex, kLocks> locks;
    CURLSH* share;
    std::mutex idleMutex;
    std::vector<CURL*> idle;
};

HttpGlobal::HttpGlobal() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

HttpGlobal::~HttpGlobal() {
    curl_global_cleanup();
}

SystemError::SystemError(int code, const QString& text)
    : platform::Error(QStringLiteral("System Error.  Code: %1.\r\n%2").arg(code).arg(text)),
      code_(code) {}

std::optional<platform::Dialogs::Credentials> CredentialStore::find(const QString& site) const {
    QMutexLocker lock(&mutex_);
    const auto it = bySite_.constFind(site);
    if (it == bySite_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void CredentialStore::remember(const QString& site,
                               const platform::Dialogs::Credentials& credentials,
                               quint64 offeredSchemes) {
    QMutexLocker lock(&mutex_);
    bySite_.insert(site, credentials);
    schemesBySite_.insert(site, offeredSchemes);
}

quint64 CredentialStore::offeredSchemes(const QString& site) const {
    QMutexLocker lock(&mutex_);
    return schemesBySite_.value(site, 0);
}

HttpClient::HttpClient(platform::Dialogs& dialogs, CredentialStore& credentials, HttpLimits limits,
                       QString serviceWebAddress)
    : dialogs_(dialogs),
      credentials_(credentials),
      limits_(limits),
      serviceWebAddress_(std::move(serviceWebAddress)),
      pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::splitAddress(const QString& url, QString* host, QString* path) {
    const QString rest = QString(url).remove(QStringLiteral("http://"));
    QStringList pieces;
    SplitText(QStringLiteral("/"), rest, pieces);
    *host = pieces.isEmpty() ? QString() : pieces.first();
    *path = host->isEmpty() ? rest : QString(rest).remove(*host);
}

std::chrono::seconds HttpClient::deadlineFor(qint64 bodyBytes) const {
    const qint64 rate = std::max<qint64>(1, limits_.slowLineRate);
    return limits_.deadline + std::chrono::seconds(std::max<qint64>(0, bodyBytes) / rate);
}

namespace {

// What the request is and where it may go: its address, protocols, referrer, version and
// redirects.
void setTarget(CURL* curl, const HttpRequest& request, const QByteArray& url, bool tls) {
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A lab over TLS is never left for plain HTTP on a redirect.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, tls ? "https" : "http,https");
    if (!request.referrer.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_REFERER, request.referrer.constData());
    }
    if (request.http10) {
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    }
    if (request.followRedirects) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    }
}

// TLS: the peer's certificate and name always checked. The store is libcurl's own unless
// SSL_CERT_FILE (or SSL_CERT_DIR) names one, as for OpenSSL's programs.
void setTls(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl copies these strings.
    const QByteArray caFile = qgetenv("SSL_CERT_FILE");
    const QByteArray caDir = qgetenv("SSL_CERT_DIR");
    if (!caFile.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, caFile.constData());
    }
    if (!caDir.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_CAPATH, caDir.constData());
        curl_easy_setopt(curl, CURLOPT_PROXY_CAPATH, caDir.constData());
    }
}

// The method, the body read from the caller's HttpBody, and the extra header lines,
// whose list must live until the request has ended.
std::unique_ptr<curl_slist, ListDeleter> setBodyAndHeaders(CURL* curl, const HttpRequest& request,
                                                           qint64 bodyBytes) {
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        if (request.body != nullptr) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyBytes));
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
            curl_easy_setopt(curl, CURLOPT_READDATA, request.body);
            curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, seekBody);
            curl_easy_setopt(curl, CURLOPT_SEEKDATA, request.body);
        } else {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const QByteArray& line : request.headers) {
        if (curl_slist* longer = curl_slist_append(headerList.get(), line.constData())) {
            (void)headerList.release();
            headerList.reset(longer);
        }
    }
    if (headerList) {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    }
    return headerList;
}

// Limits: a silent peer, a trickle and a request that never ends are all ended; a cancel
// ends it too.
void setLimits(CURL* curl, const HttpLimits& limits, std::chrono::seconds deadline,
               const std::atomic<bool>* cancelled) {
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallLimit.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(deadline.count()));
    if (cancelled != nullptr) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancelled));
    }
}

// The credentials a request goes with, for the host and for the proxy: libcurl keeps
// pointers to the texts, which live here for the request's life.
class RequestCredentials {
public:
    explicit RequestCredentials(CURL* curl) : curl_(curl) {}

    void apply(bool forProxy, const platform::Dialogs::Credentials& given, quint64 schemes) {
        Side& side = forProxy ? proxy_ : server_;
        side.tried = true;
        side.user = given.user.toUtf8();
        side.password = given.password.toUtf8();
        curl_easy_setopt(curl_, forProxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME,
                         side.user.constData());
        curl_easy_setopt(curl_, forProxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD,
                         side.password.constData());
        // Any scheme when none is known: libcurl then waits for the offer.
        curl_easy_setopt(curl_, forProxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH,
                         static_cast<unsigned long>(schemes != 0 ? schemes : CURLAUTH_ANY));
    }
    // Whether credentials went with the request (so a 401 or 407 refused them).
    bool tried(bool forProxy) const { return (forProxy ? proxy_ : server_).tried; }
    QString user(bool forProxy) const {
        return QString::fromUtf8((forProxy ? proxy_ : server_).user);
    }

private:
    struct Side {
        QByteArray user;
        QByteArray password;
        bool tried = false;
    };
    CURL* curl_;
    Side server_;
    Side proxy_;
};

// How one attempt ended. A proxy refusing the tunnel to a TLS lab answers the CONNECT,
// not the request: its 407 is the reply's status.
HttpReply::Outcome outcomeOf(CURLcode result, CURL* curl, const HttpRequest& request,
                             long& status) {
    status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    long connectStatus = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    if (result != CURLE_OK && connectStatus == 407) {
        status = 407;
    }
    if (result == CURLE_OK) {
        return HttpReply::Outcome::Answered;
    }
    if (request.cancelled != nullptr && request.cancelled->load()) {
        return HttpReply::Outcome::Cancelled;
    }
    if (unsafe(result)) {
        return HttpReply::Outcome::Unsafe;
    }
    if (status == 407) {
        return HttpReply::Outcome::Answered;  // the proxy's refusal
    }
    return HttpReply::Outcome::Failed;
}

}  // namespace

HttpReply HttpClient::send(const HttpRequest& request) {
    CURL* curl = pool_->take();
    if (curl == nullptr) {
        const int code = errno != 0 ? errno : ENOMEM;
        throw SystemError(code, QString::fromLocal8Bit(std::strerror(code)));
    }
    // Back to the pool on every path, its connections with it.
    const std::unique_ptr<CURL, std::function<void(CURL*)>> handle(
        curl, [pool = pool_.get()](CURL* h) { pool->give(h); });

    const QByteArray url = request.url.toUtf8();
    const bool tls = request.url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    curl_easy_setopt(curl, CURLOPT_SHARE, pool_->share);
    setTarget(curl, request, url, tls);
    setTls(curl);
    const qint64 bodyBytes = request.body != nullptr ? request.body->size() : 0;
    const auto headerList = setBodyAndHeaders(curl, request, bodyBytes);
    setLimits(curl, limits_, deadlineFor(bodyBytes), request.cancelled);

    HttpReply reply;
    BoundedBody bounded{&reply.body, request.maxBody >= 0 ? request.maxBody : limits_.maxBody};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBounded);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bounded);
    // No answer needs more head than this.
    BoundedBody boundedHeaders{&reply.headers, 1024 * 1024};
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendBounded);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &boundedHeaders);

    const QString host = hostOf(request.url);
    const QString proxy = proxyFor(request.url, tls);
    const QString proxySite = QStringLiteral("proxy ") + proxy;
    // The proxy set, never guessed again by libcurl ("" goes direct), nor any host
    // exempted by it: proxyFor has decided.
    const QByteArray proxySetting = proxy.toUtf8();
    curl_easy_setopt(curl, CURLOPT_PROXY, proxySetting.constData());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    // Credentials: those given before for the host and for the proxy, in the schemes
    // offered then.
    RequestCredentials credentials(curl);
    if (const auto known = credentials_.find(host)) {
        credentials.apply(false, *known, credentials_.offeredSchemes(host));
    }
    if (!proxy.isEmpty()) {
        if (const auto known = credentials_.find(proxySite)) {
            credentials.apply(true, *known, credentials_.offeredSchemes(proxySite));
        }
    }

    for (;;) {
        reply.body.clear();
        reply.headers.clear();
        if (request.body != nullptr && !request.body->rewind()) {
            reply.error = QStringLiteral("the body cannot be sent again");
            return reply;
        }
        const CURLcode result = curl_easy_perform(curl);
        reply.outcome = outcomeOf(result, curl, request, reply.status);
        qCDebug(lcService) << (request.post ? "POST" : "GET") << url << "->" << reply.status
                           << curl_easy_strerror(result);
        if (reply.outcome != HttpReply::Outcome::Answered) {
            reply.error = QString::fromUtf8(curl_easy_strerror(result));
            qCWarning(lcService) << (request.post ? "POST" : "GET") << url
                                 << "failed:" << reply.error;
            if (reply.outcome == HttpReply::Outcome::Unsafe && request.tellUnsafe) {
                dialogs_.showError(messages::unsafeConnection(host, serviceWebAddress_));
            }
            return reply;
        }
        if (!request.askCredentials || (reply.status != 401 && reply.status != 407)) {
            return reply;
        }
        const bool forProxy = reply.status == 407;
        long offered = 0;
        curl_easy_getinfo(curl, forProxy ? CURLINFO_PROXYAUTH_AVAIL : CURLINFO_HTTPAUTH_AVAIL,
                          &offered);
        // Credentials sent with this request and refused: asked again, the name kept.
        const bool refused = credentials.tried(forProxy);
        const std::optional<platform::Dialogs::Credentials> given = dialogs_.askCredentials(
            {forProxy, forProxy ? proxyShown(proxy) : host, realmOf(reply.headers, forProxy),
             refused ? credentials.user(forProxy) : QString(), refused});
        if (!given) {
            return reply;  // the refusal page is the answer
        }
        const quint64 schemes = static_cast<quint64>(offered);
        credentials_.remember(forProxy ? proxySite : host, *given, schemes);
        credentials.apply(forProxy, *given, schemes);
    }
}

HttpReply HttpClient::get(const QString& Url, const std::atomic<bool>* cancelled, bool tellUnsafe) {
    const bool tls = Url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    QString host;
    QString path;
    splitAddress(tls ? Url.mid(8) : Url, &host, &path);

    HttpRequest request;
    request.url = (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host + path;
    request.followRedirects = true;
    request.cancelled = cancelled;
    request.tellUnsafe = tellUnsafe;
    return send(request);
}

platform::Result<QString> HttpClient::HttpGet(const QString& Url,
                                              const std::atomic<bool>* cancelled, bool tellUnsafe) {
    const HttpReply reply = get(Url, cancelled, tellUnsafe);
    if (!reply.answered()) {
        return platform::Failure{reply.error};
    }
    return replyText(reply.body);
}

platform::Done HttpClient::HttpGetFile(const QString& Url, const QString& FileName,
                                       const std::atomic<bool>* cancelled, bool tellUnsafe) {
    HttpReply reply;
    try {
        reply = get(Url, cancelled, tellUnsafe);
    } catch (const SystemError& e) {
        return platform::Failure{e.text()};
    }
    const bool failed = !reply.answered();
    if (failed) {
        if (QFileInfo::exists(FileName)) {
            return platform::Failure{reply.error};  // what was fetched before stays
        }
        reply.body.clear();
    }
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(reply.body) != reply.body.size() ||
        !file.commit()) {
        return platform::Failure{
            QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString())};
    }
    if (failed) {
        return platform::Failure{reply.error};
    }
    return {};
}

}  // namespace service
