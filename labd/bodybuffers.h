#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace labd {

// Memory for request bodies: mappings of their own, given back to the system when
// released, except a few kept for the next bodies. A fresh mapping costs a fault for
// each page and a flush of every core's address cache when it goes; a kept one is
// ready. Thread-safe: any thread may take and give back.
class BodyBuffers : public std::enable_shared_from_this<BodyBuffers> {
public:
    // A buffer of at least the size asked, back in the pool when the last owner drops it.
    struct Buffer {
        char* data = nullptr;
        size_t capacity = 0;
    };
    using Lease = std::shared_ptr<Buffer>;

    // Keeps at most keepBytes of released buffers for reuse.
    static std::shared_ptr<BodyBuffers> create(size_t keepBytes);
    ~BodyBuffers();
    BodyBuffers(const BodyBuffers&) = delete;
    BodyBuffers& operator=(const BodyBuffers&) = delete;

    // A buffer for size bytes (size > 0), its pages present; nullptr when the system
    // has no memory to give.
    Lease take(size_t size);
    // Bytes of released buffers kept for reuse.
    size_t keptBytes() const;

private:
    explicit BodyBuffers(size_t keepBytes) : keepBytes_(keepBytes) {}
    void giveBack(Buffer buffer);

    const size_t keepBytes_;
    mutable std::mutex mutex_;
    std::vector<Buffer> kept_;
    size_t keptBytes_ = 0;
};

}  // namespace labd
