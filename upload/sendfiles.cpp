#include "upload/sendfiles.h"

#include <QFileInfo>
#include <QFuture>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "order/resolution.h"
#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "service/httpclient.h"
#include "service/labaddress.h"
#include "service/replytext.h"
#include "upload/log.h"
#include "upload/uploadbody.h"
#include "upload/uploadmessages.h"

namespace upload {

namespace {

constexpr qint64 kChunk = 512;
// The most of the picture handed out at once: one TLS record.
constexpr size_t kPieceBytes = 16 * 1024;
// How many rows' prints are made ahead of the row being sent: enough to keep the
// second core busy, few enough to bound the memory they hold.
constexpr int kPrintsAhead = 2;
// The most of the lab's reply to an upload (or to its empty request) that is read: it
// answers "Ok" or a short error text.
constexpr qsizetype kLargestReply = 64 * 1024;

int roundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// The body of the upload request, handed out piece by piece: the head at once, the
// picture in chunks of 512 bytes (the row's progress shown after each, as the
// user-interface thread shows it), then the tail. Sent again from the start when
// credentials are negotiated on the way.
class BodyReader : public service::HttpBody {
public:
    BodyReader(const QByteArray& head, const QByteArray& picture, const QByteArray& tail,
               std::function<void(qint64 sent)> chunkSent)
        : head_(head), picture_(picture), tail_(tail), chunkSent_(std::move(chunkSent)) {}

    qint64 size() const override { return head_.size() + picture_.size() + tail_.size(); }
    qint64 read(char* buffer, qint64 room) override {
        return static_cast<qint64>(next(buffer, static_cast<size_t>(room)));
    }
    bool rewind() override {
        piece_ = Piece::Head;
        sent_ = 0;
        offset_ = 0;
        return true;
    }

private:
    size_t next(char* buffer, size_t room) {
        if (piece_ == Piece::Head) {
            const size_t n = copy(head_, buffer, room);
            if (offset_ == head_.size()) {
                piece_ = Piece::Picture;
                offset_ = 0;
            }
            return n;
        }
        if (piece_ == Piece::Picture) {
            // Whole chunks, as many as a TLS record holds, each one's progress told: a
            // piece of 512 bytes at a time would cost a record and a system call each.
            const size_t most = std::min<size_t>(room, kPieceBytes);
            size_t given = 0;
            while (piece_ == Piece::Picture) {
                const qint64 chunk = std::min<qint64>(kChunk, picture_.size() - sent_);
                const size_t n = static_cast<size_t>(chunk);
                if (given + n > most) {
                    if (given > 0) {
                        return given;
                    }
                    // Less room than a chunk: a part of it.
                    const size_t part = most;
                    std::memcpy(buffer, picture_.constData() + sent_, part);
                    sent_ += static_cast<qint64>(part);
                    chunkSent_(sent_);
                    return part;
                }
                std::memcpy(buffer + given, picture_.constData() + sent_, n);
                sent_ += chunk;
                given += n;
                chunkSent_(sent_);
                // The loop ends after the first chunk shorter than 512 bytes (an empty
                // one when the picture's size is a multiple of 512).
                if (chunk < kChunk) {
                    piece_ = Piece::Tail;
                }
            }
            return given + copy(tail_, buffer + given, room - given);
        }
        return copy(tail_, buffer, room);  // 0 once all is handed out
    }

    size_t copy(const QByteArray& bytes, char* buffer, size_t room) {
        const qint64 left = bytes.size() - offset_;
        const size_t n = static_cast<size_t>(std::min<qint64>(left, static_cast<qint64>(room)));
        std::memcpy(buffer, bytes.constData() + offset_, n);
        offset_ += static_cast<qint64>(n);
        return n;
    }

    enum class Piece { Head, Picture, Tail };
    const QByteArray& head_;
    const QByteArray& picture_;
    const QByteArray& tail_;
    std::function<void(qint64)> chunkSent_;
    Piece piece_ = Piece::Head;
    qint64 sent_ = 0;
    qint64 offset_ = 0;
};

// The upload address with the lab's request parameters: HTTP/1.0, the connection
// kept. Its deadline allows for the body; stop ends it within a second.
service::HttpRequest uploadRequest(const QString& host, const std::atomic<bool>& stop) {
    service::HttpRequest request;
    request.url = service::labUploadAddress(host);
    request.post = true;
    request.http10 = true;
    request.referrer = service::labSite(host).toUtf8();
    request.headers = {"Connection: Keep-Alive"};
    request.maxBody = kLargestReply;
    request.cancelled = &stop;
    return request;
}

}  // namespace

int chunkProgress(int start, qint64 sent, qint64 size) {
    return roundHalfEven(start +
                         static_cast<double>(sent) / static_cast<double>(size) * (100 - start));
}

QString dpiValue(const SendRow& row) {
    if (!row.record) {
        return QStringLiteral("0");
    }
    const std::optional<int> dpi = order::effectiveResolution(
        row.width.value_or(0), row.height.value_or(0), row.record->Width_mm);
    return QString::number(dpi.value_or(0));
}

SendRun::SendRun(SendHost& host, const SendServices& services) : host_(host), services_(services) {}

namespace {

// A row's print, or why not. Runs on any thread; holds nothing of the run, so a print
// still being made when the run ends may finish after it.
SendRun::Print makePrint(const PreparePrint& prepare, const SendRow& row) {
    try {
        if (!row.record) {
            throw platform::Error(
                QStringLiteral("формата %1 нет в списке форматов печати").arg(row.format));
        }
        return prepare(row.file, *row.record, row.param);
    } catch (const std::exception& e) {
        return platform::Failure{platform::errorText(e)};
    }
}

}  // namespace

void SendRun::StartSend() {
    // Nothing the run meets may end the program: what escapes a step is told, and the
    // run ends as stopped (the order kept).
    try {
        sendAll();
    } catch (const std::exception& e) {
        const QString text = platform::errorText(e);
        qCWarning(lcUpload) << "the upload ended on an error:" << text;
        requestStop();
        services_.dialogs.showError(text);
    }
}

void SendRun::sendAll() {
    host_.FirstRecord();
    progress_ = SendProgress{};
    notSent_.clear();
    progress_.Caption = progress_.Hint = messages::sessionWanted();
    update();

    session_ = host_.GetNewSession(stop_);
    if (session_.size() != 32) {
        requestStop();  // GetNewSession has told the user
    }
    host_.focusProgress();

    const int rows = host_.rowCount();
    // Prints being made ahead, by row position, in order. The pool's threads are kept
    // between rows, so their memory is reused.
    std::deque<std::pair<int, QFuture<Print>>> ahead;
    int next = 2;
    for (int position = 1; position <= rows && !stopRequested(); ++position) {
        const SendRow row = host_.currentRow();
        // The row's own text as its turn starts, before anything waits for its print.
        progress_.Caption = progress_.Hint = messages::preparing(row.file);
        progress_.Progress1 = 0;
        progress_.FormCaption = messages::rowOfRows(position, rows);
        update();
        while (next <= std::min(rows, position + kPrintsAhead)) {
            const SendRow later = host_.rowAt(next - 1);
            ahead.emplace_back(next, platform::runComputation([prepare = services_.prepare, later] {
                                   return makePrint(prepare, later);
                               }));
            ++next;
        }
        std::optional<QFuture<Print>> early;
        if (!ahead.empty() && ahead.front().first == position) {
            early = ahead.front().second;
            ahead.pop_front();
        }
        if (!QFileInfo::exists(row.file)) {
            qCDebug(lcUpload) << "skipped, no file:" << row.file;
            notSent_.push_back({position - 1, row.file, true});
            host_.NextRecord();
            continue;
        }
        bool sent = false;
        if (const std::optional<QByteArray> print = preparedPrint(row, std::move(early))) {
            sent =
                UploadFile(*print, row, session_, QString::number(position)) == UploadOutcome::Sent;
        }
        if (!sent && !stopRequested()) {
            notSent_.push_back({position - 1, row.file, false});
        }
        progress_.Progress2 = roundHalfEven(static_cast<double>(position) / rows * 100);
        update();
        host_.NextRecord();
    }
    if (!stopRequested()) {
        host_.SendFinished(session_, notSent_);
    }
}

std::optional<QByteArray> SendRun::preparedPrint(const SendRow& row,
                                                 std::optional<QFuture<Print>> ahead) {
    for (;;) {
        const Print print = ahead ? ahead->result() : makePrint(services_.prepare, row);
        ahead.reset();
        if (print) {
            // Loading, turning, laying out, encoding and copying, as the progress shows.
            for (int step = 0; step < 5; ++step) {
                progress_.Progress1 += 5;
                update();
            }
            return *print;
        }
        const QString& reason = print.error();
        qCWarning(lcUpload) << "no print of" << row.file << ":" << reason;
        switch (
            services_.dialogs.askAbortRetryIgnore(messages::preparationFailed(row.file, reason))) {
            case platform::Dialogs::Answer::Retry:
                continue;
            case platform::Dialogs::Answer::Ignore:
                return std::nullopt;
            default:
                requestStop();
                return std::nullopt;
        }
    }
}

UploadOutcome SendRun::UploadFile(const QByteArray& picture, const SendRow& row, const QString& key,
                                  const QString& fileNumber) {
    for (;;) {
        if (picture.isEmpty()) {
            return UploadOutcome::Sent;
        }
        const Attempt answer = attempt(picture, row, key, fileNumber);
        if (answer == Attempt::Stop || stopRequested()) {
            requestStop();
            return UploadOutcome::Stop;
        }
        if (answer == Attempt::Accepted) {
            return UploadOutcome::Sent;
        }
        switch (services_.dialogs.askAbortRetryIgnore(messages::transferFailed(row.file))) {
            case platform::Dialogs::Answer::Retry:
                continue;
            case platform::Dialogs::Answer::Ignore:
                return UploadOutcome::Ignored;
            default:
                requestStop();
                return UploadOutcome::Stop;
        }
    }
}

SendRun::Attempt SendRun::attempt(const QByteArray& picture, const SendRow& row, const QString& key,
                                  const QString& fileNumber) {
    progress_.Caption = progress_.Hint = messages::sending(row.file);
    progress_.Progress1 += 5;
    update();

    // The empty request: where the proxy's and the lab's credentials are asked for. A
    // connection that cannot be made safe has been told by the client.
    const QString& host = services_.serviceHost;
    const service::HttpReply probe = services_.http.send(uploadRequest(host, stop_));
    host_.focusProgress();
    if (stopRequested() || probe.outcome == service::HttpReply::Outcome::Unsafe) {
        return Attempt::Stop;
    }
    if (probe.status == 407) {
        services_.dialogs.showError(messages::proxyRefused(services_.serviceWebAddress));
        return Attempt::Stop;
    }
    if (probe.status != 200) {
        services_.dialogs.showError(messages::noConnection(services_.serviceWebAddress));
        return Attempt::Stop;
    }

    // The upload itself, with the credentials the empty request settled, in the scheme
    // the lab offered for them.
    const QByteArray head = uploadHead(row.file);
    const QByteArray tail =
        uploadTail({QString::number(row.count.value_or(0)), row.format, paperValue(row.paper), key,
                    dpiValue(row), fileNumber, paramValue(row.param)});
    const int start = progress_.Progress1;
    const qint64 size = picture.size();
    BodyReader body(head, picture, tail, [&](qint64 sent) {
        // A chunk after which the window would show the same is not waited for.
        const int next = chunkProgress(start, sent, size);
        if (next != progress_.Progress1) {
            progress_.Progress1 = next;
            update();
        }
    });
    service::HttpRequest upload = uploadRequest(host, stop_);
    upload.body = &body;
    upload.askCredentials = false;
    upload.headers = {QByteArray("Content-Type: multipart/form-data; boundary=") + kBoundary,
                      "Accept: */*", "Connection: Keep-Alive", "Expect:"};
    const service::HttpReply reply = services_.http.send(upload);
    // A transfer that failed on the way (a reply past its bound, cut short of its
    // announced length, a reset, a time limit) is no answer at all, whatever part of a
    // reply came: even an "Ok" cut short is not the lab's word that the row is in.
    if (!reply.answered()) {
        qCWarning(lcUpload) << "the upload of" << row.file << "failed on the way:" << reply.error;
        return stopRequested() || reply.outcome == service::HttpReply::Outcome::Unsafe
                   ? Attempt::Stop
                   : Attempt::Refused;
    }
    QString text = service::decodeReply(reply.body);
    text.remove(u'\r');
    text.remove(u'\n');
    if (text == QLatin1String("Ok")) {
        return Attempt::Accepted;
    }
    qCWarning(lcUpload) << "not sent:" << row.file << "reply" << text.left(80);
    return Attempt::Refused;
}

}  // namespace upload
