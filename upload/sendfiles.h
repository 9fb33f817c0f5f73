#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "formats/formatsrecord.h"
#include "platform/result.h"
#include "upload/sendrow.h"

namespace platform {
class Dialogs;
}
namespace service {
class HttpClient;
}

// The upload of a whole order: a new session from the lab, then every row's print
// made and sent, first row to last, with the progress shown as it goes.
namespace upload {

class SendLedger;

// The worker's fields, which UpdateProgress shows.
struct SendProgress {
    int Progress1 = 0;  // the current row, percent (may pass 100 after retries)
    int Progress2 = 0;  // the whole order, percent
    QString FormCaption;
    QString Caption;
    QString Hint;
};

// What the worker has done for it where the order and the windows live. Every call
// but GetNewSession runs there and returns when done; GetNewSession runs on the
// worker's own thread (its messages come up where the dialogs seam puts them).
class SendHost {
public:
    virtual ~SendHost() = default;
    // The order's rows, first to last: the run's own copy, taken once as it starts (the
    // order cannot change while the progress window is up).
    virtual std::vector<SendRow> rows() = 0;
    // Moves the order to its first row.
    virtual void FirstRecord() = 0;
    virtual void UpdateProgress(const SendProgress& progress) = 0;
    virtual void NextRecord() = 0;
    // The run ended without a stop request: the finished display, the session page
    // opened, the order emptied but for the rows not sent, which are named.
    virtual void SendFinished(const QString& session, const std::vector<NotSent>& notSent) = 0;
    // stop turns true when the run is asked to stop: the request then ends soon, as a
    // failed one.
    virtual QString GetNewSession(const std::atomic<bool>& stop) = 0;
    // The progress window is given the focus again (after a dialog).
    virtual void focusProgress() {}
};

// Makes a row's print (see images::preparePrint; crop: where a borderless print keeps
// its picture): the JPEG bytes, or a raised platform::Error saying why not.
using PreparePrint = std::function<QByteArray(
    const QString& path, const formats::TFormatsRecord& format, const QString& how, double crop)>;

// What a run works with besides its host.
struct SendServices {
    service::HttpClient& http;
    platform::Dialogs& dialogs;
    PreparePrint prepare;
    QString serviceHost;
    QString serviceWebAddress;
    // Rows whose requests may be under way at once (see SendRun); 1: one row after the
    // other, each sent when the one before it was answered.
    int rowsInFlight = 1;
    // Where the send's state is kept, row by row (see SendLedger); none: nothing is
    // kept and nothing continued.
    SendLedger* ledger = nullptr;
    // Whether a send that did not finish is continued into its session: the customer
    // is asked, or it always is, or never (a plain send).
    enum class Resume { Ask, Always, Never };
    Resume resume = Resume::Ask;
};

// How one row's upload ended. Closed: the lab no longer takes uploads into the session
// being continued (its order placed, or the session unknown).
enum class UploadOutcome { Sent, Ignored, Stop, Closed };

// One run of the upload. StartSend runs on the worker's thread; requestStop may come
// from any thread: it ends the requests under way within about a second (their rows
// are not sent), and no further row starts.
//
// Each row has its turn, first to last: its texts and bar, its questions, its place in
// the overall progress. The prints of the next rows are made ahead on the computation
// pool while a row is sent. With rowsInFlight N > 1, once the lab has answered a row's
// empty request in its turn (where credentials are settled; the first row goes alone
// until then), the rows after the one whose turn it is go out before their turn, up to
// N rows at once, each with its own empty request and upload. Every row, early or in
// its turn, is one job on the run's own sender threads (its print awaited, its two
// requests, the lab's answer) that the worker follows in the row's turn.
// What went wrong with a row sent early (no print, a refusal) is told in its turn, one
// question at a time, while the rows behind it go on; one that failed for the line's
// sake (no connection, the connection cut before its body was out, a time-out) is
// quietly sent again in its turn, where only a failure of its own asks. A stop does not
// wait for prints still being made: they finish unseen and are dropped.
//
// No upload goes twice without the customer's Retry: once its body's last byte was
// handed out, it is never sent again by itself (a lost answer is a failed transfer).
//
// Each row the lab answers "Ok" is recorded in the ledger at once, whichever thread
// sent it. A send that did not finish is continued into its session when the next one
// starts (asked as the services say): the rows the lab holds unchanged are not sent
// again, the others go under the numbers they had, a row added since under the next
// free one.
class SendRun {
public:
    SendRun(SendHost& host, const SendServices& services);

    // The whole run. Returns with the stop request raised, or after SendFinished.
    void StartSend();
    // Any thread. The first request also calls the stop notice (on that thread).
    void requestStop();
    bool stopRequested() const { return stop_; }
    // Called once, on the thread that raised it, when the stop request is first raised;
    // set before StartSend.
    void setStopNotice(std::function<void()> notice) { stopNotice_ = std::move(notice); }
    // The session key of this run (32 characters when valid).
    const QString& Session() const { return session_; }
    // The rows this run did not send, in the order's order.
    const std::vector<NotSent>& notSent() const { return notSent_; }

    // Sends one row's prepared picture (see the file upload request): the attempts,
    // the messages and what each answer does. The stop request is raised on Stop.
    UploadOutcome UploadFile(const QByteArray& picture, const SendRow& row, const QString& key,
                             const QString& fileNumber);

    // A print made, or why not.
    using Print = platform::Result<QByteArray>;

private:
    // How a row's two requests ended, before anything is told to the user. Refused: a
    // reply other than "Ok", or none after the whole body went out (the lab may hold
    // it). Cut: the upload failed before its body was out. SessionClosed: the lab's
    // refusal names the session as closed or unknown.
    enum class Transfer {
        Accepted,
        Refused,
        SessionClosed,
        NoConnection,
        Cut,
        ProxyRefused,
        Unsafe,
        Stopped
    };
    // How one attempt ended for UploadFile: the lab's "Ok"; any other reply or none (a
    // transfer that failed on the way); a stop (requested, or a connection error that
    // was shown); or the continued session closed at the lab.
    enum class Attempt { Accepted, Refused, Stop, Closed };
    // How the rows of one session ended.
    enum class RowsEnd { Done, Stopped, SessionClosed };
    // One row on its way through the run (see the .cpp).
    struct Row;
    class Flight;
    class Pipeline;
    class PrintBoard;

    // The run itself; StartSend catches what it raises.
    void sendAll();
    // Whether a send that did not finish is continued (asked when the services say so):
    // then its session, numbers and rows held at the lab are the run's.
    bool chooseContinue();
    // The session's rows, first to last.
    RowsEnd sendRows(Pipeline& pipeline);
    // The rows of this run as the ledger keeps them.
    void recordSession();
    // A row's print (the one made ahead, when given); on failure asks Abort, Retry or
    // Ignore. Nothing on Ignore and Stop (the stop request raised then).
    std::optional<QByteArray> preparedPrint(const SendRow& row, std::optional<Print> ahead);
    // UploadFile's questions and retries, after what a row sent before its turn came to
    // when given.
    UploadOutcome answerUpload(const QByteArray& picture, const SendRow& row, const QString& key,
                               const QString& fileNumber, std::optional<Transfer> first);
    // One row's way out as a job on the senders, before its turn or in it: its print
    // awaited (a stop does not wait for it), then its two requests. inTurn: the row's
    // turn has come (credentials may be asked; the worker follows it from its start).
    std::shared_ptr<Flight> launch(const std::shared_ptr<std::optional<Print>>& print,
                                   const SendRow& row, const QString& key,
                                   const QString& fileNumber, bool inTurn);
    // The row's turn: its texts, its bar following the picture as it goes out, the
    // credentials settled once the lab answered its empty request (the rows after it may
    // then go out); how its requests ended (none when they were not made).
    std::optional<Transfer> follow(Flight& flight, const SendRow& row, qint64 size);
    // The row's two requests, the empty one and the upload: any thread. askCredentials:
    // whether a 401 or 407 to the empty one asks the user (only in the row's turn);
    // probeAnswered, when given, is called once the empty one was answered 200.
    Transfer transfer(const QByteArray& picture, const SendRow& row, const QString& key,
                      const QString& fileNumber, const std::function<void(qint64 sent)>& chunkSent,
                      bool askCredentials, const std::function<void()>& probeAnswered = {}) const;
    // The lab answered a row's empty request in its turn: the credentials are settled,
    // and the rows after it may go out before their turn. Worker's thread.
    void credentialsSettled();
    // What a transfer's end means to the user: the message it calls for, on the worker.
    Attempt told(Transfer transfer);
    void update() { host_.UpdateProgress(progress_); }

    SendHost& host_;
    SendServices services_;
    SendProgress progress_;
    QString session_;
    std::vector<SendRow> rows_;
    // Per row: its FileNumber, and whether the lab holds it already (a continued send).
    std::vector<int> numbers_;
    std::vector<bool> atLab_;
    bool continued_ = false;
    // The prints made ahead and their waiters; shared with the print jobs, which may
    // end after the run.
    std::shared_ptr<PrintBoard> board_;
    std::vector<NotSent> notSent_;
    // The rows under way during sendAll, the position whose turn it is, and whether rows
    // may go out before their turn: worker's thread only.
    Pipeline* pipeline_ = nullptr;
    int turn_ = 0;
    bool settled_ = false;
    std::function<void()> stopNotice_;
    std::atomic<bool> stop_{false};
    // The threads that send rows, in their turn and before it: the program's other
    // pools never wait on them. Up to N at once: the row whose turn it is and the N - 1
    // after it.
    QThreadPool senders_;
};

// The row's print resolution for the lab: the longer pixel side over the format's
// Width_mm times 25.4, rounded half to even; "0" when it has none (no format, or a
// Width_mm of 0).
QString dpiValue(const SendRow& row);

// Progress1 while a picture is sent: start + sent / size × (100 − start), rounded half
// to even.
int chunkProgress(int start, qint64 sent, qint64 size);

}  // namespace upload
