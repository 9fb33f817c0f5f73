/*
 * Lists the stored sessions from the command line, one stamp and its session per line, after first
 * requesting a new session when --new is given.
 */
#include "tools/sessionscommand.h"

#include "korvella/buildconfig.h"
#include "platform/clock.h"
#include "platform/settingsstore.h"
#include "service/httpclient.h"
#include "service/sessions.h"
#include "tools/commandargs.h"
#include "tools/printingdialogs.h"

namespace tool {

int runSessionsCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool create = false;
    QString host = QString::fromUtf8(korvella::ServiceHost);
    // A false return from readSwitchAndHost means the arguments did not read, which exits with 2
    // before anything is created.
    if (!readSwitchAndHost(args, QStringLiteral("--new"), create, host)) {
        err << "usage: korvella-tool sessions [--new] [--host HOST]\n";
        return 2;
    }
    PrintingDialogs dialogs(out);
    platform::QSettingsStore store;
    platform::SystemClock clock;
    service::CredentialStore credentials;
    service::HttpClient http(dialogs, credentials);
    const service::SessionServices sessions{
        [&](const QString& url) { return http.HttpGet(url); }, store, dialogs, clock, host,
        QString::fromUtf8(korvella::ServiceWebAddress)};
    int status = 0;
    if (create) {
        try {
            // An empty session or an error marks failure with 1. The listing below still runs, so
            // the sessions already stored are printed either way.
            if (service::GetNewSession(sessions).isEmpty()) {
                status = 1;
            }
        } catch (const platform::Error& e) {
            // The program shows this in an error box.
            out << e.text() << "\n";
            status = 1;
        }
    }
    // Each line is the stamp, a tab, then the session GetOldSession returns for that stamp.
    for (const QString& stamp : service::listSessions(sessions)) {
        out << stamp << '\t' << service::GetOldSession(stamp, sessions) << '\n';
    }
    return status;
}

}  // namespace tool
