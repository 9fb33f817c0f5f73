/*
 * Runs one photo order upload from the command line and reports it as text instead of in windows.
 * runSendCommand parses the arguments, loads the format catalogue, and turns each photo into a
 * send row through readRows. It then hands those rows to upload::SendRun through PrintingHost.
 * PrintingHost gives the run its rows and session requests, and writes each new progress text and
 * the final session address to the output stream. After StartSend returns, the flags PrintingHost
 * recorded decide the exit status.
 */
#include "tools/sendcommand.h"

#include <optional>
#include <vector>

#include "formats/catalogue.h"
#include "images/prepare.h"
#include "korvella/buildconfig.h"
#include "order/choices.h"
#include "order/photofolder.h"
#include "order/readjpeginfo.h"
#include "order/resolution.h"
#include "platform/clock.h"
#include "platform/settingsstore.h"
#include "platform/workfolder.h"
#include "service/httpclient.h"
#include "service/sessions.h"
#include "tools/printingdialogs.h"
#include "upload/sendfiles.h"
#include "upload/sendledger.h"
#include "upload/uploadmessages.h"

namespace tool {

namespace {

// The order as the command line gives it, and what the run shows, printed.
class PrintingHost final : public upload::SendHost {
public:
    // Keeps references to sessions and out, so both must outlive the host; in runSendCommand both
    // are declared before it.
    PrintingHost(std::vector<upload::SendRow> rows, const service::SessionServices& sessions,
                 QTextStream& out)
        : rows_(std::move(rows)), sessions_(sessions), out_(out) {}

    std::vector<upload::SendRow> rows() override { return rows_; }
    void FirstRecord() override { position_ = 0; }
    // Only changed texts are printed. Two updates carrying the same Caption print it once. A
    // FormCaption that becomes empty is not printed, but a Caption that becomes empty prints a
    // blank line. The whole progress is then remembered for the next comparison.
    void UpdateProgress(const upload::SendProgress& p) override {
        // Each text once, as it comes; the bars' values only with a new row.
        if (p.FormCaption != shown_.FormCaption && !p.FormCaption.isEmpty()) {
            out_ << p.FormCaption << "\n";
        }
        if (p.Caption != shown_.Caption) {
            out_ << p.Caption << "\n";
        }
        shown_ = p;
    }
    void NextRecord() override { ++position_; }
    // Called only when the run reaches its end. runSendCommand reads finished_ and allSent_ after
    // StartSend returns, so a run that stops early leaves finished_ false.
    void SendFinished(const QString& session,
                      const std::vector<upload::NotSent>& notSent) override {
        finished_ = true;
        allSent_ = notSent.empty();
        out_ << service::sessionPageAddress(sessions_.serviceHost, session) << "\n";
        if (!notSent.empty()) {
            out_ << upload::messages::notSent(notSent) << "\n";
        }
    }
    // Passes the run's stop flag on to the shared session request.
    QString GetNewSession(const std::atomic<bool>& stop) override {
        return service::GetNewSession(sessions_, &stop);
    }
    bool finished() const { return finished_; }
    bool allSent() const { return allSent_; }

private:
    std::vector<upload::SendRow> rows_;
    size_t position_ = 0;
    const service::SessionServices& sessions_;
    QTextStream& out_;
    upload::SendProgress shown_;
    bool finished_ = false;
    bool allSent_ = false;
};

// What the command was told; usage when an argument did not read.
struct SendArguments {
    QString host = QString::fromUtf8(korvella::ServiceHost);
    QString format;
    QString how = order::paramChoices().constFirst();
    QString paper = order::paperChoices().constFirst();
    int count = 1;
    int inFlight = korvella::RowsInFlight;
    platform::Dialogs::Answer onFailure = platform::Dialogs::Answer::Abort;
    upload::SendServices::Resume resume = upload::SendServices::Resume::Never;
    QStringList photos;
    bool usage = false;
};

// An option that takes a value matches only when another argument follows it. Otherwise it falls
// to the "--" branch and marks usage. The usage flag is only ever set, never cleared. For example,
// "--count x --count 2" still ends as usage, because the first toInt fails.
SendArguments readArguments(const QStringList& args) {
    SendArguments read;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == QLatin1String("--host") && more) {
            read.host = args[++i];
        } else if (a == QLatin1String("--format") && more) {
            read.format = args[++i];
        } else if (a == QLatin1String("--how") && more) {
            read.how = args[++i];
        } else if (a == QLatin1String("--paper") && more) {
            read.paper = args[++i];
        } else if (a == QLatin1String("--count") && more) {
            bool ok = false;
            read.count = args[++i].toInt(&ok);
            read.usage = read.usage || !ok || read.count < 1;
        } else if (a == QLatin1String("--in-flight") && more) {
            bool ok = false;
            read.inFlight = args[++i].toInt(&ok);
            // Accepts only 1 to 99 rows under way at once: 0 and 100 are both usage errors.
            read.usage = read.usage || !ok || read.inFlight < 1 || read.inFlight > 99;
        } else if (a == QLatin1String("--on-failure") && more) {
            const QString answer = args[++i];
            if (answer == QLatin1String("ignore")) {
                read.onFailure = platform::Dialogs::Answer::Ignore;
            } else if (answer == QLatin1String("retry")) {
                read.onFailure = platform::Dialogs::Answer::Retry;
            } else {
                // "abort" keeps the default answer, and any word other than the three listed is a
                // usage error.
                read.usage = read.usage || answer != QLatin1String("abort");
            }
        } else if (a == QLatin1String("--continue")) {
            read.resume = upload::SendServices::Resume::Always;
        } else if (a.startsWith(QLatin1String("--"))) {
            read.usage = true;
        } else {
            read.photos << a;
        }
    }
    // A command with no photo named cannot send anything, so it is a usage error even when every
    // option read.
    read.usage = read.usage || read.photos.isEmpty();
    return read;
}

// The rows to send, one per photo, each probed as the program probes an added photo;
// nothing when one is refused (said on err).
std::optional<std::vector<upload::SendRow>> readRows(const SendArguments& a,
                                                     const formats::TFormats& catalogue,
                                                     QTextStream& err) {
    // Without --format, every row uses the first catalogue entry's name. A name not found in the
    // catalogue gives a null record.
    const QString format = a.format.isEmpty() ? catalogue.front().Name : a.format;
    const formats::TFormatsRecord* record = order::findFormat(catalogue, format);
    std::vector<upload::SendRow> rows;
    // A folder's photos as the window adds them: a file in it that is none is skipped.
    const order::GatheredPaths gathered = order::gatherPhotos(a.photos);
    // A note that the gathering was cut is printed on err, but the rows that were gathered are
    // still sent.
    if (gathered.cut) {
        err << order::addNote({.cut = true}) << "\n";
    }
    for (const order::GatheredFile& file : gathered.files) {
        const QString& photo = file.path;
        std::optional<order::JpegInfo> info;
        try {
            info = order::ReadPhotoInfo(photo);
        } catch (const platform::Error& e) {
            err << e.text() << "\n";
            // A file found inside a folder is skipped on error. A file named on the command line
            // stops the whole command with no rows.
            if (file.inFolder) {
                continue;
            }
            return std::nullopt;
        }
        if (!info && file.inFolder) {
            err << photo << ": not a photo the program takes, skipped\n";
            continue;
        }
        if (!info) {
            err << photo << ": not a photo the program takes\n";
            return std::nullopt;
        }
        upload::SendRow row{photo,   a.count,     format,       a.how,
                            a.paper, info->width, info->height, std::nullopt};
        // With a null record, row.record keeps the std::nullopt it was built with.
        if (record != nullptr) {
            row.record = *record;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// Exits with 2 on a usage error, and with 1 when the catalogue, the rows, the ledger or the run
// fails. It exits with 1 when the run does not finish, 3 when it finishes with rows not sent, and
// 0 only when every row was sent.
int runSendCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const SendArguments a = readArguments(args);
    if (a.usage) {
        err << "usage: korvella-tool send [--host HOST] [--format NAME] [--how HOW] "
               "[--paper PAPER] [--count N] [--in-flight N] [--on-failure abort|ignore|retry] "
               "[--continue] PHOTO...\n";
        return 2;
    }

    PrintingDialogs dialogs(out, a.onFailure);
    platform::QSettingsStore store;
    platform::SystemClock clock;
    service::CredentialStore credentials;
    service::HttpClient http(dialogs, credentials);
    const auto httpGet = [&](const QString& url) { return http.HttpGet(url); };
    const QString web = QString::fromUtf8(korvella::ServiceWebAddress);
    formats::TFormats catalogue;
    try {
        // A load error is printed on out, like the program's error box. The run goes on as long as
        // the catalogue is not empty afterwards.
        formats::LoadFormats(false, catalogue, {httpGet, store, dialogs, a.host, web});
    } catch (const platform::Error& e) {
        out << e.text() << "\n";
    }
    if (catalogue.empty()) {
        return 1;
    }
    std::optional<std::vector<upload::SendRow>> rows = readRows(a, catalogue, err);
    if (!rows) {
        return 1;
    }

    // The send's state, beside the program's own in its working folder: what a send
    // that did not finish put into its session, for --continue.
    upload::SendLedger ledger;
    try {
        // The ledger sits at a fixed name in the temporary folder, so a later run with --continue
        // finds what an unfinished one recorded.
        ledger.setPath(platform::GetTempFolder() + QStringLiteral("korvella-tool-send.upload"));
    } catch (const platform::Error& e) {
        err << e.text() << "\n";
        return 1;
    }

    // Both sessions and httpGet hold references to this function's locals (http, store, dialogs,
    // clock). They stay valid because the run ends before the function returns.
    const service::SessionServices sessions{httpGet, store, dialogs, clock, a.host, web};
    PrintingHost printing(std::move(*rows), sessions, out);
    upload::SendRun run(printing, {http, dialogs, &images::preparePrint, a.host, web, a.inFlight,
                                   &ledger, a.resume});
    try {
        run.StartSend();
    } catch (const platform::Error& e) {
        out << e.text() << "\n";
        return 1;
    }
    if (!printing.finished()) {
        out << upload::messages::aborted() << "\n";
        return 1;
    }
    // A finished run with some rows not sent exits with 3 and not 1, so a caller can tell it apart
    // from an aborted run.
    return printing.allSent() ? 0 : 3;
}

}  // namespace tool
