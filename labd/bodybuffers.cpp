#include "labd/bodybuffers.h"

#include <sys/mman.h>

#include <algorithm>

namespace labd {

namespace {

// Sizes are rounded up to this, so that a kept buffer fits the next body of about its
// size.
constexpr size_t kGrain = 256 * 1024;

}  // namespace

std::shared_ptr<BodyBuffers> BodyBuffers::create(size_t keepBytes) {
    return std::shared_ptr<BodyBuffers>(new BodyBuffers(keepBytes));
}

BodyBuffers::~BodyBuffers() {
    for (const Buffer& b : kept_) {
        ::munmap(b.data, b.capacity);
    }
}

BodyBuffers::Lease BodyBuffers::take(size_t size) {
    Buffer buffer;
    {
        // The smallest kept buffer that holds it.
        std::lock_guard<std::mutex> lock(mutex_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->capacity >= size && (best == kept_.end() || it->capacity < best->capacity)) {
                best = it;
            }
        }
        if (best != kept_.end()) {
            buffer = *best;
            keptBytes_ -= best->capacity;
            kept_.erase(best);
        }
    }
    if (buffer.data == nullptr) {
        const size_t capacity = std::max(kGrain, (size + kGrain - 1) / kGrain * kGrain);
        void* map = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (map == MAP_FAILED) {
            return nullptr;
        }
        buffer = {static_cast<char*>(map), capacity};
    }
    // The lease holds the pool, so a buffer may outlive whoever made the pool.
    return Lease(new Buffer(buffer), [pool = shared_from_this()](Buffer* b) {
        pool->giveBack(*b);
        delete b;
    });
}

void BodyBuffers::giveBack(Buffer buffer) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keptBytes_ + buffer.capacity <= keepBytes_) {
            kept_.push_back(buffer);
            keptBytes_ += buffer.capacity;
            return;
        }
    }
    ::munmap(buffer.data, buffer.capacity);
}

size_t BodyBuffers::keptBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keptBytes_;
}

}  // namespace labd
