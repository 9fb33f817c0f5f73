#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// A count one thread moves on (rows decoded, bytes sent) and another waits on: the
// waiter wakes when the count is other than it last saw, or when the first side has
// ended. Any thread; one side sets, the other waits.
class WatchedCount {
public:
    struct Seen {
        int64_t count = 0;
        bool ended = false;
    };

    void set(int64_t count) {
        {
            const std::lock_guard<std::mutex> held(lock_);
            count_ = count;
        }
        changed_.notify_one();
    }
    void end() {
        {
            const std::lock_guard<std::mutex> held(lock_);
            ended_ = true;
        }
        changed_.notify_one();
    }
    // Waits until the count is other than seen, or the setting side has ended.
    Seen waitPast(int64_t seen) {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] { return count_ != seen || ended_; });
        return {count_, ended_};
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int64_t count_ = 0;
    bool ended_ = false;
};

}  // namespace platform
