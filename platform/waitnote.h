#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "platform/result.h"

namespace platform {

// What a note says while the program waits for the lab.
struct WaitNote {
    QString title;
    QString text;
};

// Runs fetch on the network pool while the note shows with a busy cursor; this thread
// goes on answering its events meanwhile (a credentials dialog the fetch asks for).
// Closing the note sets the flag fetch is handed, which should end it soon; its answer
// is then dropped. Gives fetch's result, or a Failure when the customer gave up. An
// exception of fetch reaches the caller with its own type. User-interface thread.
Result<QString> fetchShowingNote(
    const WaitNote& note,
    const std::function<Result<QString>(const std::atomic<bool>& cancelled)>& fetch);

}  // namespace platform
