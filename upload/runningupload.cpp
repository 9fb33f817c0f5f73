#include "upload/runningupload.h"

#include <QEventLoop>

#include "service/sessions.h"
#include "upload/log.h"
#include "upload/sendtask.h"

namespace upload {

// The host the worker calls, in front of the caller's: the run's finish is a phase of
// its own before the host's finished display and clean-up.
class RunningUpload::PhaseHost final : public SendHost {
public:
    PhaseHost(RunningUpload& owner, SendHost& inner, QString serviceHost)
        : owner_(owner), inner_(inner), serviceHost_(std::move(serviceHost)) {}

    std::vector<SendRow> rows() override { return inner_.rows(); }
    void FirstRecord() override { inner_.FirstRecord(); }
    void UpdateProgress(const SendProgress& progress) override { inner_.UpdateProgress(progress); }
    void NextRecord() override { inner_.NextRecord(); }
    void SendFinished(const QString& session, const std::vector<NotSent>& notSent) override {
        owner_.link_ = service::sessionPageAddress(serviceHost_, session);
        owner_.setPhase(Phase::Finished);
        inner_.SendFinished(session, notSent);
    }
    QString GetNewSession(const std::atomic<bool>& stop) override {
        return inner_.GetNewSession(stop);
    }
    void focusProgress() override { inner_.focusProgress(); }

private:
    RunningUpload& owner_;
    SendHost& inner_;
    QString serviceHost_;
};

RunningUpload::RunningUpload(QObject* parent) : QObject(parent) {}

RunningUpload::~RunningUpload() {
    stopAndWait();
}

bool RunningUpload::start(SendHost& host, const SendServices& services) {
    if (task_) {
        return false;
    }
    link_.clear();
    host_ = std::make_unique<PhaseHost>(*this, host, services.serviceHost);
    task_ = std::make_unique<TSendFilesTask>(*host_, services, this);
    connect(task_.get(), &TSendFilesTask::stopRaised, this, &RunningUpload::stopRaised);
    connect(task_.get(), &QThread::finished, this, &RunningUpload::workerEnded);
    setPhase(Phase::Running);
    task_->start();
    return true;
}

bool RunningUpload::cancel() {
    if (phase_ == Phase::Running) {
        task_->requestStop();  // the notice makes it Stopping
    }
    if (Sending()) {
        return true;
    }
    letGo();
    return false;
}

void RunningUpload::stopAndWait() {
    if (!task_) {
        return;
    }
    task_->requestStop();
    letGo();
}

void RunningUpload::stopRaised() {
    if (phase_ == Phase::Running) {
        setPhase(Phase::Stopping);
    }
}

void RunningUpload::workerEnded() {
    if (phase_ == Phase::Running || phase_ == Phase::Stopping) {
        // Only a run that finished has shown its end; any other ended on a stop.
        setPhase(Phase::Aborted);
    }
}

void RunningUpload::letGo() {
    if (task_) {
        task_->disconnect(this);
        // The worker may be waiting for this thread: serve it until it has ended.
        QEventLoop served;
        connect(task_.get(), &QThread::finished, &served, &QEventLoop::quit);
        if (!task_->isFinished()) {
            served.exec();
        }
        task_->wait();
        task_.reset();
    }
    host_.reset();
    setPhase(Phase::Idle);
}

void RunningUpload::setPhase(Phase phase) {
    if (phase == phase_) {
        return;
    }
    qCDebug(lcUpload) << "upload phase" << static_cast<int>(phase_) << "->"
                      << static_cast<int>(phase);
    phase_ = phase;
    Q_EMIT phaseChanged(phase);
}

}  // namespace upload
