/*
 * Shows a modal note while a fetch runs on the network pool, then gives back the fetch's result.
 * fetchShowingNote starts fetch through runNetwork and watches its future. It runs a local event
 * loop until the watcher reports that the future has finished. Closing the note only sets the flag
 * that fetch is handed. An exception thrown in fetch is caught on the worker, stored, and rethrown
 * here after the note is hidden.
 */
#include "platform/waitnote.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>

#include "platform/background.h"
#include "platform/busycursor.h"

namespace platform {

namespace {

// The note: closing it (its close button, Esc) gives the wait up.
class NoteWindow : public QDialog {
public:
    // The window keeps a reference to the flag; the flag lives in fetchShowingNote's frame, which
    // outlives the window.
    NoteWindow(const WaitNote& note, std::atomic<bool>& cancelled) : cancelled_(cancelled) {
        setObjectName(QStringLiteral("DownloadNote"));
        setWindowTitle(note.title);
        setWindowModality(Qt::ApplicationModal);
        auto* text = new QLabel(note.text, this);
        text->setMargin(16);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        cancelled_ = true;
        QDialog::closeEvent(event);
    }
    // Esc goes through reject rather than closeEvent, so both paths set the flag.
    void reject() override {
        cancelled_ = true;
        QDialog::reject();
    }

private:
    std::atomic<bool>& cancelled_;
};

}  // namespace

Result<QString> fetchShowingNote(
    const WaitNote& note,
    const std::function<Result<QString>(const std::atomic<bool>& cancelled)>& fetch) {
    std::atomic<bool> cancelled{false};
    std::exception_ptr failure;
    QEventLoop waiting;
    NoteWindow window(note, cancelled);
    QFutureWatcher<Result<QString>> watcher;
    QObject::connect(&watcher, &QFutureWatcher<Result<QString>>::finished, &waiting,
                     &QEventLoop::quit);
    watcher.setFuture(runNetwork([&fetch, &cancelled, &failure]() -> Result<QString> {
        try {
            return fetch(cancelled);
        } catch (...) {
            failure = std::current_exception();  // rethrown on the caller's thread
            return Failure{};
        }
    }));
    {
        const BusyCursor busy;
        window.show();
        // isFinished is checked before each exec, so a fetch that is already done never leaves the
        // loop waiting for a quit.
        while (!watcher.isFinished()) {
            waiting.exec();
        }
    }
    window.hide();
    if (failure) {
        std::rethrow_exception(failure);
    }
    // A cancel outweighs any answer the fetch still gave after the flag was set.
    if (cancelled) {
        return Failure{QStringLiteral("given up")};
    }
    return watcher.result();
}

}  // namespace platform
