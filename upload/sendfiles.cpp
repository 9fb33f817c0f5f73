#include "upload/sendfiles.h"

#include <QFileInfo>
#include <QFuture>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <numeric>

#include "images/pictureheader.h"
#include "order/resolution.h"
#include "platform/background.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "service/connectionmessages.h"
#include "service/httpclient.h"
#include "service/labaddress.h"
#include "service/replytext.h"
#include "upload/log.h"
#include "upload/sendledger.h"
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
// credentials are negotiated on the way, but never once its last byte was handed out:
// the lab may then hold the photo, and libcurl's own resend of a request whose answer
// was lost would put it there twice.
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
        if (allHandedOut()) {
            return false;
        }
        piece_ = Piece::Head;
        sent_ = 0;
        offset_ = 0;
        return true;
    }

    // Every byte of the body has been handed to the connection.
    bool allHandedOut() const { return piece_ == Piece::Tail && offset_ == tail_.size(); }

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
    request.tellUnsafe = false;  // told in the row's turn, once
    return request;
}

}  // namespace

int chunkProgress(int start, qint64 sent, qint64 size) {
    return roundHalfEven(start +
                         static_cast<double>(sent) / static_cast<double>(size) * (100 - start));
}

namespace {

// The least byte count past sent at which the row's bar shows another value (size + 1
// when none).
qint64 bytesChanging(int start, qint64 sent, qint64 size) {
    const int now = chunkProgress(start, sent, size);
    qint64 low = sent + 1;
    qint64 high = size + 1;
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        if (chunkProgress(start, middle, size) != now) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

}  // namespace

QString dpiValue(const SendRow& row) {
    if (!row.record) {
        return QStringLiteral("0");
    }
    const std::optional<int> dpi = order::effectiveResolution(
        row.width.value_or(0), row.height.value_or(0), row.record->Width_mm);
    return QString::number(dpi.value_or(0));
}

// The prints made ahead, and whoever waits for them: each print is put in its row's
// slot as it is made and the waiters are woken; the run's stop request wakes them too,
// so a row waiting for its print to go out early never holds a stop. Shared with the
// print jobs, which may end after the run. Any thread.
class SendRun::PrintBoard {
public:
    using Slot = std::shared_ptr<std::optional<Print>>;

    void put(const Slot& slot, Print print) {
        {
            const std::lock_guard<std::mutex> held(lock_);
            *slot = std::move(print);
        }
        changed_.notify_all();
    }
    // The print once made; nothing when stop turned true first.
    std::optional<Print> await(const Slot& slot, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] { return slot->has_value() || stop.load(); });
        return *slot;
    }
    // The print once made, however long it takes.
    Print await(const Slot& slot) {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] { return slot->has_value(); });
        return **slot;
    }
    // The stop request was raised: the waiters look again.
    void wakeAll() {
        { const std::lock_guard<std::mutex> held(lock_); }
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
};

SendRun::SendRun(SendHost& host, const SendServices& services)
    : host_(host), services_(services), board_(std::make_shared<PrintBoard>()) {
    senders_.setMaxThreadCount(std::max(1, services_.rowsInFlight));
}

void SendRun::requestStop() {
    if (!stop_.exchange(true)) {
        board_->wakeAll();
        if (stopNotice_) {
            stopNotice_();
        }
    }
}

namespace {

// A row's print, or why not. Runs on any thread; holds nothing of the run, so a print
// still being made when the run ends may finish after it.
SendRun::Print makePrint(const PreparePrint& prepare, const SendRow& row) {
    try {
        if (!row.record) {
            throw platform::Error(
                QStringLiteral("формата %1 нет в списке форматов печати").arg(row.format));
        }
        return prepare(row.file, *row.record, row.param, row.crop);
    } catch (const std::exception& e) {
        return platform::Failure{platform::errorText(e)};
    }
}

// The lab's refusal of an upload for its session's sake: the session's order was
// placed, or the lab does not know the session (labd's words).
bool closesSession(const QString& reply) {
    return reply == QLatin1String("Error: unknown session key") ||
           reply == QLatin1String("Error: the order of this session has been placed");
}

}  // namespace

// One row's requests under way (its empty request, then its upload), between the
// sender that makes them and the worker that waits for them in the row's turn: the
// picture's bytes handed out so far, whether the lab answered the empty request, and
// how the requests ended (none: not made, for want of a print or for a stop). While the
// worker follows it, each piece handed out waits until the worker has shown it, so the
// row's bar moves chunk by chunk in its turn; before its turn it goes at the line's
// pace. Any thread: one sender, one worker.
class SendRun::Flight {
public:
    explicit Flight(bool followed) : followed_(followed) {}

    struct Seen {
        qint64 bytes = 0;
        bool probed = false;
        bool ended = false;
    };

    // The sender's side. While followed, a piece that reaches the next byte count at
    // which the row's bar changes waits until the worker has shown it.
    void sent(qint64 bytes) {
        std::unique_lock<std::mutex> held(lock_);
        bytes_ = bytes;
        if (!followed_ || bytes < waitFrom_) {
            return;
        }
        changed_.notify_all();
        // The worker may have taken an earlier count meanwhile, after which the bar
        // changes only past this one.
        changed_.wait(held, [&] { return !followed_ || taken_ >= bytes || bytes < waitFrom_; });
    }
    void probed() {
        const std::lock_guard<std::mutex> held(lock_);
        probed_ = true;
        changed_.notify_all();
    }
    void end(std::optional<Transfer> result) {
        const std::lock_guard<std::mutex> held(lock_);
        result_ = result;
        ended_ = true;
        changed_.notify_all();
    }

    // The worker's side: while followed, the sender waits for it at each change.
    void follow(bool on) {
        const std::lock_guard<std::mutex> held(lock_);
        followed_ = on;
        waitFrom_ = 0;
        changed_.notify_all();
    }
    // Waits for news past what was last seen: bytes that change the bar, the empty
    // request answered, the end.
    Seen next(const Seen& last) {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] {
            return (bytes_ != last.bytes && bytes_ >= waitFrom_) || probed_ != last.probed ||
                   ended_ != last.ended;
        });
        return {bytes_, probed_, ended_};
    }
    // The bytes seen are shown: the sender may go on, and waits again from nextChange.
    void took(qint64 bytes, qint64 nextChange) {
        const std::lock_guard<std::mutex> held(lock_);
        taken_ = bytes;
        waitFrom_ = nextChange;
        changed_.notify_all();
    }
    bool ended() {
        const std::lock_guard<std::mutex> held(lock_);
        return ended_;
    }
    std::optional<Transfer> result() {
        const std::lock_guard<std::mutex> held(lock_);
        return result_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool followed_;
    qint64 bytes_ = 0;
    qint64 taken_ = 0;
    qint64 waitFrom_ = 0;
    bool probed_ = false;
    bool ended_ = false;
    std::optional<Transfer> result_;
};

// One row on its way through the run: its print, made ahead on the computation pool,
// and, once it goes out (before its turn, or in it), its requests.
struct SendRun::Row {
    int position = 0;
    PrintBoard::Slot print;
    std::shared_ptr<Flight> flight;  // none until it went out
};

// The rows after the one whose turn it is: their prints being made, and those sent
// before their turn. However the run ends, no request of it outlives it: what is still
// under way then is stopped (within about a second) and waited for, unless the rows
// are let run out (a session the lab closed refuses them at once).
class SendRun::Pipeline {
public:
    Pipeline(SendRun& run, int inFlight) : run_(run), inFlight_(std::max(1, inFlight)) {}
    ~Pipeline() {
        // A run that ends with rows still under way (a stop, an error) ends them first.
        run_.senders_.clear();
        if (!runOut_ && std::any_of(sends_.begin(), sends_.end(),
                                    [](const auto& flight) { return !flight->ended(); })) {
            run_.requestStop();
        }
        run_.senders_.waitForDone();
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // The rows under way end as the lab answers them, not stopped.
    void letRunOut() { runOut_ = true; }

    // At the turn of the row at position: the prints of the rows up to a few after it
    // are under way, and, when rows may go out early, the rows after it up to N at once.
    // Rows the lab holds already are neither made nor sent.
    void fill(int position, bool sendEarly) {
        const int rows = static_cast<int>(run_.rows_.size());
        const int printsTo = std::min(rows, position + std::max(kPrintsAhead, inFlight_ - 1));
        for (; nextPrint_ <= printsTo; ++nextPrint_) {
            if (run_.atLab_[static_cast<size_t>(nextPrint_ - 1)]) {
                continue;
            }
            Row row;
            row.position = nextPrint_;
            row.print = std::make_shared<std::optional<Print>>();
            platform::runComputation(
                [prepare = run_.services_.prepare,
                 send = run_.rows_[static_cast<size_t>(nextPrint_ - 1)], board = run_.board_,
                 slot = row.print] { board->put(slot, makePrint(prepare, send)); });
            waiting_.push_back(std::move(row));
        }
        if (!sendEarly || inFlight_ < 2) {
            return;
        }
        for (Row& row : waiting_) {
            if (row.position > position && row.position < position + inFlight_ && !row.flight) {
                const size_t at = static_cast<size_t>(row.position - 1);
                row.flight = run_.launch(row.print, run_.rows_[at], run_.session_,
                                         QString::number(run_.numbers_[at]), false);
                sends_.push_back(row.flight);
            }
        }
    }

    // The row at position, at its turn.
    Row take(int position) {
        if (!waiting_.empty() && waiting_.front().position == position) {
            Row row = std::move(waiting_.front());
            waiting_.pop_front();
            return row;
        }
        Row row;
        row.position = position;
        return row;
    }

private:
    SendRun& run_;
    const int inFlight_;
    std::deque<Row> waiting_;                     // by position, in order
    std::vector<std::shared_ptr<Flight>> sends_;  // every row sent before its turn
    int nextPrint_ = 1;
    bool runOut_ = false;
};

std::shared_ptr<SendRun::Flight> SendRun::launch(const PrintBoard::Slot& print, const SendRow& row,
                                                 const QString& key, const QString& fileNumber,
                                                 bool inTurn) {
    auto flight = std::make_shared<Flight>(inTurn);
    platform::runOn(senders_, [this, print, flight, row, key, fileNumber, inTurn] {
        // However it ends, the worker waiting for it hears of it.
        std::optional<Transfer> result;
        struct Ended {
            Flight& flight;
            std::optional<Transfer>& result;
            ~Ended() { flight.end(result); }
        } ended{*flight, result};
        // Its print first; a stop does not wait for it.
        const std::optional<Print> made = board_->await(print, stop_);
        if (!made || !*made || (*made)->isEmpty() || stop_) {
            return;  // told, or made again, in its turn
        }
        result = transfer(
            **made, row, key, fileNumber, [&flight = *flight](qint64 n) { flight.sent(n); }, inTurn,
            [&flight = *flight] { flight.probed(); });
    });
    return flight;
}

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
    settled_ = false;
    rows_ = host_.rows();
    progress_.Caption = progress_.Hint = messages::sessionWanted();
    update();

    bool continued = chooseContinue();
    for (;;) {
        Pipeline pipeline(*this, services_.rowsInFlight);
        pipeline_ = &pipeline;
        struct Forget {
            Pipeline*& pipeline;
            ~Forget() { pipeline = nullptr; }
        } forget{pipeline_};
        // The first prints are made while the lab answers; a run that stops drops them.
        pipeline.fill(1, false);
        if (!continued) {
            session_ = host_.GetNewSession(stop_);
            if (session_.size() != 32) {
                requestStop();  // GetNewSession has told the user, unless it was stopped
            }
        }
        host_.focusProgress();
        if (stopRequested()) {
            return;
        }
        recordSession();
        const RowsEnd end = sendRows(pipeline);
        if (end == RowsEnd::Done) {
            if (services_.ledger != nullptr) {
                services_.ledger->clear();
            }
            host_.SendFinished(session_, notSent_);
            return;
        }
        if (end == RowsEnd::Stopped) {
            return;
        }
        // The session being continued is closed at the lab: said once, then every row
        // goes into a new one, as in a plain send.
        qCInfo(lcUpload) << "the lab closed the session" << session_ << "; a new one follows";
        pipeline.letRunOut();
        services_.dialogs.showError(messages::sessionClosed());
        host_.focusProgress();
        continued = continued_ = false;
        std::iota(numbers_.begin(), numbers_.end(), 1);
        std::fill(atLab_.begin(), atLab_.end(), false);
        notSent_.clear();
        settled_ = false;
        host_.FirstRecord();
        progress_ = SendProgress{};
        progress_.Caption = progress_.Hint = messages::sessionWanted();
        update();
    }
}

bool SendRun::chooseContinue() {
    const size_t rows = rows_.size();
    numbers_.resize(rows);
    std::iota(numbers_.begin(), numbers_.end(), 1);
    atLab_.assign(rows, false);
    continued_ = false;
    if (services_.ledger == nullptr || services_.resume == SendServices::Resume::Never) {
        return false;
    }
    std::vector<LedgerRow> order;
    order.reserve(rows);
    for (size_t i = 0; i < rows; ++i) {
        order.push_back(ledgerRow(rows_[i], static_cast<int>(i + 1)));
    }
    const ContinuePlan plan = planContinue(services_.ledger->load(), order);
    if (plan.offer == ContinuePlan::Offer::None) {
        return false;
    }
    if (plan.offer == ContinuePlan::Offer::Barred) {
        qCInfo(lcUpload) << "no continue: photos the lab holds left the order:" << plan.gone;
        services_.dialogs.showError(messages::continueBarred(static_cast<int>(plan.gone.size())));
        return false;
    }
    if (services_.resume == SendServices::Resume::Ask &&
        !services_.dialogs.askYesNo(
            messages::continueQuestion(plan.atLab, static_cast<int>(rows)))) {
        return false;
    }
    qCInfo(lcUpload) << "continuing into session" << plan.session << "with" << plan.atLab
                     << "rows at the lab";
    session_ = plan.session;
    numbers_ = plan.numbers;
    atLab_ = plan.skip;
    continued_ = true;
    return true;
}

void SendRun::recordSession() {
    if (services_.ledger == nullptr) {
        return;
    }
    std::vector<LedgerRow> rows;
    rows.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        LedgerRow row = ledgerRow(rows_[i], numbers_[i]);
        row.atLab = atLab_[i];
        rows.push_back(row);
    }
    services_.ledger->begin(session_, std::move(rows));
}

SendRun::RowsEnd SendRun::sendRows(Pipeline& pipeline) {
    const int rows = static_cast<int>(rows_.size());
    for (int position = 1; position <= rows && !stopRequested(); ++position) {
        const size_t at = static_cast<size_t>(position - 1);
        const SendRow& row = rows_[at];
        // The row's own text as its turn starts, before anything waits for its print.
        progress_.Caption = progress_.Hint = messages::preparing(row.file);
        progress_.Progress1 = 0;
        progress_.FormCaption = messages::rowOfRows(position, rows);
        update();
        turn_ = position;
        pipeline.fill(position, settled_);
        const auto done = [&] {
            progress_.Progress2 = roundHalfEven(static_cast<double>(position) / rows * 100);
            update();
            host_.NextRecord();
        };
        if (atLab_[at]) {
            qCDebug(lcUpload) << "at the lab already:" << row.file;
            done();
            continue;
        }
        Row turn = pipeline.take(position);
        const QString fileNumber = QString::number(numbers_[at]);
        std::optional<Print> ahead;
        if (turn.print) {
            ahead = board_->await(turn.print);
        }
        // A row sent before its turn whose photo has gone since is judged by what its
        // requests came to; any other row whose photo is gone is skipped.
        const bool madeEarly = turn.flight && ahead && *ahead;
        if (!madeEarly && !QFileInfo::exists(row.file)) {
            qCDebug(lcUpload) << "skipped, no file:" << row.file;
            notSent_.push_back({position - 1, row.file, true});
            host_.NextRecord();
            continue;
        }
        UploadOutcome outcome = UploadOutcome::Ignored;
        if (const std::optional<QByteArray> print = preparedPrint(row, std::move(ahead))) {
            std::optional<Transfer> first;
            if (turn.flight && !print->isEmpty()) {
                first = follow(*turn.flight, row, print->size());
                if (first == Transfer::NoConnection || first == Transfer::Cut) {
                    // The line's fault while it went early: sent again now, quietly.
                    qCInfo(lcUpload)
                        << "sent again in its turn after a connection failure:" << row.file;
                    first.reset();
                }
            }
            outcome = answerUpload(*print, row, session_, fileNumber, first);
        }
        if (outcome == UploadOutcome::Closed) {
            return RowsEnd::SessionClosed;
        }
        if (outcome != UploadOutcome::Sent && !stopRequested()) {
            notSent_.push_back({position - 1, row.file, false});
        }
        done();
    }
    return stopRequested() ? RowsEnd::Stopped : RowsEnd::Done;
}

std::optional<QByteArray> SendRun::preparedPrint(const SendRow& row, std::optional<Print> ahead) {
    for (;;) {
        const Print print = ahead ? *ahead : makePrint(services_.prepare, row);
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
    return answerUpload(picture, row, key, fileNumber, std::nullopt);
}

UploadOutcome SendRun::answerUpload(const QByteArray& picture, const SendRow& row,
                                    const QString& key, const QString& fileNumber,
                                    std::optional<Transfer> first) {
    for (;;) {
        if (picture.isEmpty()) {
            return UploadOutcome::Sent;
        }
        // The row's one path: its requests, sent before its turn or now, followed, then
        // what they came to told.
        const Transfer end =
            first ? *std::exchange(first, std::nullopt)
                  : follow(*launch(std::make_shared<std::optional<Print>>(Print(picture)), row, key,
                                   fileNumber, true),
                           row, picture.size())
                        .value_or(Transfer::Stopped);
        const Attempt answer = told(end);
        if (answer == Attempt::Stop || stopRequested()) {
            requestStop();
            return UploadOutcome::Stop;
        }
        if (answer == Attempt::Accepted) {
            return UploadOutcome::Sent;
        }
        if (answer == Attempt::Closed) {
            return UploadOutcome::Closed;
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

std::optional<SendRun::Transfer> SendRun::follow(Flight& flight, const SendRow& row, qint64 size) {
    // The row's turn: its text, then its bar following what has gone out of it.
    progress_.Caption = progress_.Hint = messages::sending(row.file);
    progress_.Progress1 += 5;
    update();
    const int start = progress_.Progress1;
    // However this ends, the sender no longer waits for this thread.
    flight.follow(true);
    struct LetGo {
        Flight& flight;
        ~LetGo() { flight.follow(false); }
    } letGo{flight};
    Flight::Seen seen;
    for (;;) {
        seen = flight.next(seen);
        if (seen.probed) {
            credentialsSettled();
        }
        // A chunk after which the window would show the same is not waited for.
        const int next = chunkProgress(start, seen.bytes, size);
        if (next != progress_.Progress1) {
            progress_.Progress1 = next;
            update();
        }
        flight.took(seen.bytes, bytesChanging(start, seen.bytes, size));
        if (seen.ended) {
            return flight.result();
        }
    }
}

void SendRun::credentialsSettled() {
    // The lab answered an empty request in a row's turn, any credentials given: the
    // rows after it may go out now, while this row's upload goes.
    if (!settled_) {
        settled_ = true;
        if (pipeline_ != nullptr) {
            pipeline_->fill(turn_, true);
        }
    }
}

SendRun::Attempt SendRun::told(Transfer transfer) {
    host_.focusProgress();
    switch (transfer) {
        case Transfer::Accepted:
            return Attempt::Accepted;
        case Transfer::SessionClosed:
            // Only a continued session is given up; in a new one it is a refusal.
            return continued_ ? Attempt::Closed : Attempt::Refused;
        case Transfer::Refused:
        case Transfer::Cut:
            return Attempt::Refused;
        case Transfer::NoConnection:
            services_.dialogs.showError(messages::noConnection(services_.serviceWebAddress));
            return Attempt::Stop;
        case Transfer::ProxyRefused:
            services_.dialogs.showError(messages::proxyRefused(services_.serviceWebAddress));
            return Attempt::Stop;
        case Transfer::Unsafe:
            services_.dialogs.showError(service::messages::unsafeConnection(
                service::labHostShown(services_.serviceHost), services_.serviceWebAddress));
            return Attempt::Stop;
        case Transfer::Stopped:
            break;
    }
    return Attempt::Stop;
}

SendRun::Transfer SendRun::transfer(const QByteArray& picture, const SendRow& row,
                                    const QString& key, const QString& fileNumber,
                                    const std::function<void(qint64 sent)>& chunkSent,
                                    bool askCredentials,
                                    const std::function<void()>& probeAnswered) const {
    // The empty request: where the proxy's and the lab's credentials are asked for. A
    // connection that cannot be made safe is told by the caller, once.
    const QString& host = services_.serviceHost;
    service::HttpRequest probe = uploadRequest(host, stop_);
    probe.askCredentials = askCredentials;
    const service::HttpReply settled = services_.http.send(probe);
    if (stop_) {
        return Transfer::Stopped;
    }
    if (settled.outcome == service::HttpReply::Outcome::Unsafe) {
        return Transfer::Unsafe;
    }
    if (settled.status == 407) {
        return Transfer::ProxyRefused;
    }
    if (settled.status != 200) {
        return Transfer::NoConnection;
    }
    if (probeAnswered) {
        probeAnswered();
    }

    // The upload itself, with the credentials the empty request settled, in the scheme
    // the lab offered for them.
    const QByteArray head = uploadHead(sentName(row.file, !images::pictureKindOf(row.file)));
    const QByteArray tail =
        uploadTail({QString::number(row.count.value_or(0)), row.format, paperValue(row.paper), key,
                    dpiValue(row), fileNumber, paramValue(row.param)});
    BodyReader body(head, picture, tail, chunkSent);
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
        qCWarning(lcUpload) << "the upload of" << row.file << "failed on the way:" << reply.error
                            << (body.allHandedOut() ? "after its whole body" : "before its end");
        if (stop_) {
            return Transfer::Stopped;
        }
        if (reply.outcome == service::HttpReply::Outcome::Unsafe) {
            return Transfer::Unsafe;
        }
        // Once the whole body went out the lab may hold the photo: only the customer's
        // Retry sends it again.
        return body.allHandedOut() ? Transfer::Refused : Transfer::Cut;
    }
    QString text = service::decodeReply(reply.body);
    text.remove(u'\r');
    text.remove(u'\n');
    if (text == QLatin1String("Ok")) {
        if (services_.ledger != nullptr) {
            services_.ledger->markAtLab(key, fileNumber.toInt());
        }
        return Transfer::Accepted;
    }
    qCWarning(lcUpload) << "not sent:" << row.file << "reply" << text.left(80);
    return closesSession(text) ? Transfer::SessionClosed : Transfer::Refused;
}

}  // namespace upload
