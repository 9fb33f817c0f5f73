#pragma once

#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <vector>

namespace upload {

struct SendRow;

// One row of a send as it stands at the lab: the row as it was when it went (so that a
// change since is seen), the FileNumber it goes under, and whether the lab answered
// its upload "Ok".
struct LedgerRow {
    QString file;
    qint32 count = 0;
    QString format;
    QString param;
    QString paper;
    double crop = 0.5;  // a borderless print's position; a moved one is another print
    // The photo file as it was when the lab took it: a photo changed on disk since goes
    // again.
    qint64 fileSize = -1;
    qint64 modified = -1;  // ms since the epoch
    int number = 0;
    bool atLab = false;

    // The same photo with the same choices, and the same file on disk.
    bool sameAs(const LedgerRow& other) const;
};

// What a send has put into its session so far.
struct LedgerState {
    QString session;
    std::vector<LedgerRow> rows;

    int rowsAtLab() const;
};

// The ledger row of an order's row, its photo as it is on disk now.
LedgerRow ledgerRow(const SendRow& row, int number);

// The upload state of an order's send, kept in a file beside the order (Data.upload
// beside Data.csv): the session it goes into and each row's FileNumber and answer. It
// is written whole, through a new file that then replaces the old (QSaveFile), as the
// send starts and each time the lab answers a row "Ok", so that a send interrupted in
// any way (a cancel, a kill, the computer switched off) can continue into its session.
// A finished send removes it.
//
// Thread-safe: rows sent before their turn are recorded from the senders' threads.
class SendLedger {
public:
    explicit SendLedger(QString path = {});

    void setPath(const QString& path);
    QString path() const;

    // What the file holds; nothing when there is none or it cannot be read (a damaged
    // one is logged and counts as none).
    std::optional<LedgerState> load() const;
    // A send into session starts with these rows: the file is written anew.
    bool begin(const QString& session, std::vector<LedgerRow> rows);
    // The lab answered the upload under number into session "Ok": recorded at once
    // (nothing when the ledger holds another session by now).
    bool markAtLab(const QString& session, int number);
    // The send finished (or was given up for a new one): the file is removed.
    bool clear();

private:
    bool write();

    mutable std::mutex lock_;
    QString path_;
    LedgerState state_;
};

// What an interrupted send offers to the next send of the order.
struct ContinuePlan {
    enum class Offer {
        None,    // nothing to continue: a plain send
        Ask,     // the customer may continue into session
        Barred,  // photos the lab holds have left the order: a plain send, said once
    };
    Offer offer = Offer::None;
    QString session;
    int atLab = 0;  // rows the lab holds that are still in the order unchanged
    // Per order row, when continued: its FileNumber, and whether the lab holds it as
    // it is (then it is not sent).
    std::vector<int> numbers;
    std::vector<bool> skip;
    // The photos the lab holds that left the order (Barred).
    QStringList gone;
};

// Compares an interrupted send's ledger with the order as it is now. Rows are matched
// by their photo's path (the program's order holds a path once; the command line's may
// hold it more often: then its occurrences in their order). A row the lab holds unchanged is
// skipped; a changed one and one not answered keep their number; a row added since
// gets the next free number, in the order's order.
ContinuePlan planContinue(const std::optional<LedgerState>& ledger,
                          const std::vector<LedgerRow>& order);

}  // namespace upload
