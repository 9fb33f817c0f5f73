/*
 * Runs an upload on its own thread while the host's calls happen on the context object's thread.
 * UiHost wraps the real host and makes the worker wait on each call until it has run there, except
 * GetNewSession, which runs on the worker. The constructor turns the run's stop notice into the
 * stopRaised signal.
 */
#include "upload/sendtask.h"

#include "platform/threadpriority.h"
#include "upload/log.h"

// The host's calls made on the worker, each run on the context's thread while the
// worker waits for it.
class TSendFilesTask::UiHost final : public upload::SendHost {
public:
    UiHost(TSendFilesTask& task, upload::SendHost& inner, QObject* context)
        : task_(task), inner_(inner), context_(context) {}

    std::vector<upload::SendRow> rows() override {
        return there([this] { return inner_.rows(); });
    }
    void FirstRecord() override {
        there([this] {
            inner_.FirstRecord();
            return 0;
        });
    }
    void UpdateProgress(const upload::SendProgress& progress) override {
        there([&] {
            inner_.UpdateProgress(progress);
            return 0;
        });
    }
    void NextRecord() override {
        there([this] {
            inner_.NextRecord();
            return 0;
        });
    }
    void SendFinished(const QString& session,
                      const std::vector<upload::NotSent>& notSent) override {
        // runFinished is emitted before the inner host's SendFinished, both on the context's
        // thread.
        there([&] {
            Q_EMIT task_.runFinished(session);
            inner_.SendFinished(session, notSent);
            return 0;
        });
    }
    QString GetNewSession(const std::atomic<bool>& stop) override {
        return inner_.GetNewSession(stop);
    }
    void focusProgress() override {
        there([this] {
            inner_.focusProgress();
            return 0;
        });
    }

private:
    // The worker blocks until step has run, so capturing by reference is sound; context_ must live
    // on another thread, or the call deadlocks. result is default-constructed, so the void-like
    // steps return 0.
    template <typename F>
    auto there(F&& step) -> decltype(step()) {
        decltype(step()) result{};
        QMetaObject::invokeMethod(
            context_, [&] { result = step(); }, Qt::BlockingQueuedConnection);
        return result;
    }

    TSendFilesTask& task_;
    upload::SendHost& inner_;
    QObject* context_;
};

TSendFilesTask::TSendFilesTask(upload::SendHost& host, const upload::SendServices& services,
                               QObject* context)
    : uiHost_(std::make_unique<UiHost>(*this, host, context)), run_(*uiHost_, services) {
    setObjectName(QStringLiteral("TSendFilesTask"));
    run_.setStopNotice([this] { Q_EMIT stopRaised(); });
}

// Stops the run and waits for run() to return, so run_ and uiHost_ are not destroyed under a
// working thread.
TSendFilesTask::~TSendFilesTask() {
    requestStop();
    wait();
}

// A failure to lower the priority is only logged; the send goes on.
void TSendFilesTask::run() {
    // One step below normal, as the worker of a desktop program should run.
    if (!platform::lowerThisThreadsPriority()) {
        qCDebug(lcUpload) << "the worker's priority stays as it was";
    }
    run_.StartSend();
}
