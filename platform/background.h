#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

// Short work off the calling thread, the program's one way of doing it: Qt Concurrent's
// run on one of the pools below, giving a QFuture the caller waits on, watches
// (QFutureWatcher) or drops. The one thread of its own is the upload's worker
// (TSendFilesTask); its run's senders are a pool of the run's own (runOn).
namespace platform {

// Work that keeps a core busy (decoding, preparing prints): a pool of as many threads as
// cores. Not Qt's global pool: Qt converts and scales a large QImage (a paint of the
// viewer's preview) on that one and waits for it, so a decode there held the window.
QThreadPool& computationPool();

template <typename Work>
auto runComputation(Work&& work) {
    return QtConcurrent::run(&computationPool(), std::forward<Work>(work));
}

// Work that waits on the network (a fetch from the lab): a pool of its own, so that a
// slow lab never holds the threads that decode.
QThreadPool& networkPool();

template <typename Work>
auto runNetwork(Work&& work) {
    return QtConcurrent::run(&networkPool(), std::forward<Work>(work));
}

// Work on a pool of the caller's own, whose threads nothing else waits for (the
// upload's rows sent before their turn).
template <typename Work>
auto runOn(QThreadPool& pool, Work&& work) {
    return QtConcurrent::run(&pool, std::forward<Work>(work));
}

}  // namespace platform
