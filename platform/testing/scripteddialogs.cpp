/*
 * Stands in for the user's dialogs in tests. Each ask records its kind and text in shown_, then
 * answers with the next answer queued for that kind, or with a fixed default when none is left.
 * Every method holds mutex_, so an upload worker thread and a test thread can use the same object.
 * count() and errors() read the record afterwards, and clear() empties both the record and the
 * queued answers.
 */
#include "platform/testing/scripteddialogs.h"

#include <QMutexLocker>
#include <algorithm>

namespace testing_support {

void ScriptedDialogs::showError(const QString& text) {
    const QMutexLocker lock(&mutex_);
    shown_.push_back({Shown::Error, text});
}

platform::Dialogs::Answer ScriptedDialogs::askAbortRetryIgnore(const QString& text) {
    const QMutexLocker lock(&mutex_);
    shown_.push_back({Shown::AbortRetryIgnore, text});
    // With nothing queued the answer is Abort, the same as closing the real box.
    if (abortRetryIgnore_.empty()) {
        return Answer::Abort;
    }
    const Answer answer = abortRetryIgnore_.front();
    abortRetryIgnore_.pop_front();
    return answer;
}

bool ScriptedDialogs::askYesNo(const QString& text) {
    const QMutexLocker lock(&mutex_);
    shown_.push_back({Shown::YesNo, text});
    if (yesNo_.empty()) {
        return false;
    }
    const bool yes = yesNo_.front();
    yesNo_.pop_front();
    return yes;
}

// The request is recorded as one "|"-joined text of filter name, ";"-joined patterns, default
// suffix, "multiple" or "single", and folder. For example: "Images|*.jpg;*.png|jpg|single|" when
// no folder is given.
QStringList ScriptedDialogs::getOpenFileNames(const OpenFileRequest& request) {
    const QMutexLocker lock(&mutex_);
    shown_.push_back(
        {Shown::OpenFiles,
         QStringList{request.filterName, request.patterns.join(u';'), request.defaultSuffix,
                     QLatin1String(request.multiple ? "multiple" : "single"), request.folder}
             .join(u'|')});
    if (openFiles_.empty()) {
        return {};
    }
    QStringList files = openFiles_.front();
    openFiles_.pop_front();
    return files;
}

QString ScriptedDialogs::getExistingFolder(const QString& folder) {
    const QMutexLocker lock(&mutex_);
    shown_.push_back({Shown::OpenFolder, folder});
    if (openFolders_.empty()) {
        return {};
    }
    QString chosen = openFolders_.front();
    openFolders_.pop_front();
    return chosen;
}

std::optional<platform::Dialogs::Credentials> ScriptedDialogs::askCredentials(
    const CredentialsRequest& request) {
    const QMutexLocker lock(&mutex_);
    // The realm is kept even when empty. A refusal adds the refused user and "refused", as in
    // "server|site|realm|user|refused".
    QStringList asked{QLatin1String(request.proxy ? "proxy" : "server"), request.site,
                      request.realm};
    if (request.refused) {
        asked << request.refusedUser << QStringLiteral("refused");
    }
    shown_.push_back({Shown::AskCredentials, asked.join(u'|')});
    // Cancelling, shown as nothing, is the default.
    if (credentials_.empty()) {
        return std::nullopt;
    }
    std::optional<Credentials> answer = credentials_.front();
    credentials_.pop_front();
    return answer;
}

void ScriptedDialogs::clear() {
    const QMutexLocker lock(&mutex_);
    shown_.clear();
    abortRetryIgnore_.clear();
    yesNo_.clear();
    openFiles_.clear();
    openFolders_.clear();
    credentials_.clear();
}

// Counts what was shown, whether or not a queued answer was left for it.
int ScriptedDialogs::count(Shown::Kind kind) const {
    const QMutexLocker lock(&mutex_);
    return static_cast<int>(std::count_if(shown_.begin(), shown_.end(),
                                          [kind](const Shown& s) { return s.kind == kind; }));
}

QStringList ScriptedDialogs::errors() const {
    const QMutexLocker lock(&mutex_);
    QStringList texts;
    for (const Shown& s : shown_) {
        if (s.kind == Shown::Error) {
            texts << s.text;
        }
    }
    return texts;
}

}  // namespace testing_support
