#pragma once

#include <QHash>
#include <QTextStream>
#include <QThread>

#include "platform/dialogs.h"

namespace tool {

// Dialogs for the command line: each message is printed to the stream (texts with
// their CR LF breaks as they are), questions get their cautious answer (Abort, or the
// answer given for a failed row; No, no files, no credentials). Retry for a failed row
// is answered as a customer does after a moment: up to five times for the same
// question, waiting 1, 2, 4, 8 and 16 s before each, then Abort.
class PrintingDialogs final : public platform::Dialogs {
public:
    static constexpr int kMostRetries = 5;

    explicit PrintingDialogs(QTextStream& out, Answer onFailure = Answer::Abort)
        : out_(out), onFailure_(onFailure) {}

    void showError(const QString& text) override { out_ << text << "\n"; }
    Answer askAbortRetryIgnore(const QString& text) override {
        out_ << text << "\n";
        if (onFailure_ != Answer::Retry) {
            return onFailure_;
        }
        int& tries = retries_[text];
        if (tries == kMostRetries) {
            return Answer::Abort;
        }
        QThread::sleep(static_cast<unsigned long>(1) << tries);
        ++tries;
        return Answer::Retry;
    }
    bool askYesNo(const QString& text) override {
        out_ << text << "\n";
        return false;
    }
    QStringList getOpenFileNames(const OpenFileRequest&) override { return {}; }
    QString getExistingFolder(const QString&) override { return {}; }
    std::optional<Credentials> askCredentials(const CredentialsRequest& request) override {
        out_ << "credentials wanted by " << request.site << "\n";
        return std::nullopt;
    }

private:
    QTextStream& out_;
    Answer onFailure_;
    QHash<QString, int> retries_;  // Retry answers given, by question
};

}  // namespace tool
