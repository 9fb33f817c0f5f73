#include "upload/runningupload.h"

#include <QEventLoop>

#include "service/sessions.h"
#include "upload/log.h"
#include "upload/sendtask.h"

namespace upload {

RunningUpload::RunningUpload(QObject* parent) : QObject(parent) {}

RunningUpload::~RunningUpload() {
    stopAndWait();
}

bool RunningUpload::start(SendHost& host, const SendServices& services) {
    if (task_) {
        return false;
    }
    link_.clear();
    serviceHost_ = services.serviceHost;
    task_ = std::make_unique<TSendFilesTask>(host, services, this);
    connect(task_.get(), &TSendFilesTask::stopRaised, this, &RunningUpload::stopRaised);
    // Emitted on this thread just before the host's finished display: the phase first.
    connect(task_.get(), &TSendFilesTask::runFinished, this, [this](const QString& session) {
        link_ = service::sessionPageAddress(serviceHost_, session);
        setPhase(Phase::Finished);
    });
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
