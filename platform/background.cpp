#include "platform/background.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

QThreadPool& computationPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(QThread::idealThreadCount());
        // As Qt does with its own pool: the work still running (a decode the viewer
        // dropped) ends before the application object is gone.
        qAddPostRoutine([] { computationPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

QThreadPool& networkPool() {
    // A few fetches at once at most (the banner, a format download); each may wait
    // minutes on a slow lab.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(4);
        return made;
    }();
    return *pool;
}

}  // namespace platform
