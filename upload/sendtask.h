#pragma once

#include <QThread>
#include <memory>

#include "upload/sendfiles.h"

// The upload worker: runs an upload (upload::SendRun) on a thread of its own at a
// priority below normal. Its host's calls run on the thread of the context object (the
// user-interface thread) while the worker waits; GetNewSession runs on the worker. It
// is the one bridge between the run and the windows.
// finished() comes when the run has returned; the owner deletes the task after that.
class TSendFilesTask : public QThread {
    Q_OBJECT

public:
    // host and context must outlive the task; host is used on context's thread only.
    TSendFilesTask(upload::SendHost& host, const upload::SendServices& services, QObject* context);
    ~TSendFilesTask() override;

    // Any thread: ends the request under way within about a second.
    void requestStop() { run_.requestStop(); }
    bool stopRequested() const { return run_.stopRequested(); }
    const QString& Session() const { return run_.Session(); }

Q_SIGNALS:
    // The run's stop request was raised (by a cancel, or by the run itself), emitted on
    // the thread that raised it.
    void stopRaised();
    // The run ended without a stop request, into session: emitted on the context's
    // thread just before the host's SendFinished.
    void runFinished(const QString& session);

protected:
    void run() override;

private:
    class UiHost;
    std::unique_ptr<UiHost> uiHost_;
    upload::SendRun run_;
};
