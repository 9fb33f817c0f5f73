/*
 * GetNewSession fetches a key through the caller's httpGet, checks its length and stores it under
 * a stamp built from the clock and locale. listSessions, GetOldSession and the delete functions
 * later find, read or remove that entry by its stamp. The stored state lives in the settings
 * store. A failure to store the new key is only logged; the other store failures end in a dialog
 * message.
 */
#include "service/sessions.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/settingsstore.h"
#include "service/labaddress.h"
#include "service/log.h"
#include "service/sessionmessages.h"

namespace service {

namespace {

// A key has exactly this length once CR LF pairs are removed: a 32-character key plus "\r\n"
// passes, but a trailing blank makes 33 and fails.
constexpr qsizetype kKeyLength = 32;
const QString kValue = QStringLiteral("Session");

}  // namespace

QString longTimeWithoutZone(const QLocale& locale) {
    // Qt's long time format ends in the time zone ("t"); the user's long time format on
    // a desktop names none. Quoted text stays as it is.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    // The quote character is kept in the output, so quoted text still reads as quoted for
    // QLocale::toString. For example, "HH:mm:ss t" becomes "HH:mm:ss ".
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
        } else if (c == u't' && !quoted) {
            continue;
        }
        kept += c;
    }
    // Removes the blank that stood before the dropped zone letter.
    return kept.trimmed();
}

QString sessionStamp(const QDateTime& local, const QLocale& locale) {
    const QTime time = local.time();
    QString stamp = locale.toString(local.date(), QLocale::ShortFormat);
    // Only an exact midnight gives a date-only stamp; 00:00:01 already gets the time appended.
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
        stamp += u' ' + locale.toString(time, longTimeWithoutZone(locale));
    }
    return stamp;
}

QString sessionPageAddress(const QString& serviceHost, const QString& key) {
    return labStep(serviceHost, QStringLiteral("showprog")) + QStringLiteral("&key=") + key;
}

QString GetNewSession(const SessionServices& s, const std::atomic<bool>* stopped) {
    const platform::Result<QString> fetched = s.httpGet(labSessionAddress(s.serviceHost));
    // Checked before the reply is examined, so a stopped request neither logs a failure nor shows
    // S1.
    if (stopped != nullptr && stopped->load()) {
        qCDebug(lcService) << "the session request was stopped";
        return {};
    }
    if (!fetched) {
        qCWarning(lcService) << "no session key came:" << fetched.error();
    }
    QString key = fetched ? *fetched : QString();
    // Removes every CR LF pair, including one inside the key, so "0123456789\r\n" followed by the
    // other 22 characters still gives 32.
    key.remove(QStringLiteral("\r\n"));
    if (key.size() != kKeyLength) {
        qCWarning(lcService) << "no session key in a reply of" << key.size() << "characters";
        s.dialogs.showError(messages::S1());
        return {};
    }
    // A key that cannot be stored is still good for this upload.
    const QString stamp = sessionStamp(s.clock.now(), s.locale);
    // The chain stops at its first failing step. A second key in the same second has the same
    // stamp and overwrites the earlier Session value.
    if (s.store.createKey(SessionsKey) && s.store.createSubkey(SessionsKey, stamp) &&
        s.store.setValue(sessionKey(stamp), kValue, key) && s.store.flush()) {
        qCDebug(lcService) << "session stored as" << stamp;
    } else {
        qCWarning(lcService) << "the session key could not be stored as" << stamp;
    }
    return key;
}

QString GetOldSession(const QString& date, const SessionServices& s) {
    // A missing stamp gives an empty result silently; only an existing stamp without a Session
    // value shows S2.
    if (!s.store.openKey(sessionKey(date))) {
        return {};
    }
    if (const std::optional<QString> key = s.store.value(sessionKey(date), kValue)) {
        return *key;
    }
    s.dialogs.showError(messages::S2(date, s.serviceWebAddress));
    return {};
}

QStringList listSessions(const SessionServices& s) {
    QStringList rows;
    // As the store is now: another process may have stored a session meanwhile.
    s.store.reload();
    // createKey makes the Sessions key if it is absent, so listing an empty store creates it. An
    // unknown or zero count returns no rows and no message.
    if (!s.store.createKey(SessionsKey) || s.store.subkeyCount(SessionsKey).value_or(0) == 0) {
        return rows;
    }
    const QStringList names = s.store.subkeyNames(SessionsKey);
    // Subkeys were counted but no names came back, so the whole listing fails with T1.
    if (names.isEmpty()) {
        s.dialogs.showError(messages::T1());
        return rows;
    }
    for (const QString& name : names) {
        const QString path = sessionKey(name);
        if (!s.store.openKey(path)) {
            continue;
        }
        if (s.store.valueCount(path).value_or(0) == 0) {
            s.dialogs.showError(messages::T2(name, s.serviceWebAddress));
            // The loop stops here rather than skipping, so rows gathered before this session are
            // returned.
            break;
        }
        if (s.store.value(path, kValue)) {
            rows << name;
        } else {
            s.dialogs.showError(messages::T3(name, s.serviceWebAddress));
        }
    }
    return rows;
}

bool deleteSession(const QString& stamp, const SessionServices& s) {
    // A delete that worked but could not be flushed also counts as failed and shows T4.
    if (!s.store.deleteKey(sessionKey(stamp)) || !s.store.flush()) {
        s.dialogs.showError(messages::T4(stamp, s.serviceWebAddress));
        return false;
    }
    return true;
}

bool deleteAllSessions(const SessionServices& s) {
    if (!s.store.deleteKey(SessionsKey) || !s.store.flush()) {
        s.dialogs.showError(messages::T5(s.serviceWebAddress));
        return false;
    }
    return true;
}

}  // namespace service
