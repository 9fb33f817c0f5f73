#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "upload/sendfiles.h"

class TSendFilesTask;

namespace upload {

// Where an upload stands; the progress window shows it.
enum class Phase {
    Idle,      // none under way: the window ready for the next
    Running,   // the worker runs
    Stopping,  // its stop was asked (cancel, Abort, a lost connection, no session); it
               // still runs, ending the requests under way
    Finished,  // every row was handled: the session page's link is shown
    Aborted,   // the worker ended on a stop; the order as it was
};

// The running upload's one owner: its worker (TSendFilesTask) and the phase it is in.
// What the rest of the program asks of an upload (is one under way, may the window
// close) is read from the phase. User-interface thread only; the worker's steps come
// to this thread through the task.
class RunningUpload : public QObject {
    Q_OBJECT

public:
    explicit RunningUpload(QObject* parent = nullptr);
    ~RunningUpload() override;

    Phase phase() const { return phase_; }
    // The worker: from its start until the window is closed, its finished and aborted
    // displays included; none otherwise.
    TSendFilesTask* SendTask() const { return task_.get(); }
    // From the start of the worker's run to its end (running or stopping).
    bool Sending() const { return phase_ == Phase::Running || phase_ == Phase::Stopping; }
    // The session page's address, once finished.
    const QString& link() const { return link_; }

    // Starts a run when none is under way or shown (false otherwise). host is called on
    // this thread and must outlive the run.
    bool start(SendHost& host, const SendServices& services);
    // The cancel command. A run under way is asked to stop and goes on until it ends
    // (true: the window stays); one that has ended is let go, back to idle (false: the
    // window may close).
    bool cancel();
    // Ends a run under way (the requests under way within about a second) and waits
    // for its worker, serving this thread meanwhile, as the worker may wait for it;
    // then idle. For the program's close.
    void stopAndWait();

Q_SIGNALS:
    void phaseChanged(upload::Phase phase);

private:
    void setPhase(Phase phase);
    void workerEnded();
    void stopRaised();
    void letGo();

    std::unique_ptr<TSendFilesTask> task_;
    Phase phase_ = Phase::Idle;
    QString link_;
    QString serviceHost_;
};

}  // namespace upload
