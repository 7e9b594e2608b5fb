/*
 * Recycles 64-byte-aligned pixel buffers for Bitmap. acquire takes the smallest idle block that
 * fits without exceeding twice the size needed, or else allocates a new one. It returns a Bitmap
 * whose release lambda holds a weak_ptr to the shared State. A released buffer goes to the back of
 * the idle queue, and trim then frees the oldest blocks until the retained bytes fit the budget.
 * Once the pool and its State are gone, later releases simply free the memory.
 */
#include "BitmapPool.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

namespace imaging {

namespace {
constexpr std::size_t kAlignment = 64;

struct Block {
    std::uint8_t* data;
    std::size_t capacity;
};
} // namespace

struct BitmapPool::State {
    std::mutex mutex;
    std::deque<Block> idle; // oldest first
    std::size_t idleBytes = 0;
    std::size_t maxRetainedBytes = 0;
    std::size_t reused = 0;
    std::size_t allocated = 0;

    // Called with the mutex held: frees the oldest idle blocks until the budget holds.
    void trim() {
        while (idleBytes > maxRetainedBytes && !idle.empty()) {
            idleBytes -= idle.front().capacity;
            std::free(idle.front().data);
            idle.pop_front();
        }
    }
};

BitmapPool::BitmapPool(std::size_t maxRetainedBytes) : m_state(std::make_shared<State>()) {
    m_state->maxRetainedBytes = maxRetainedBytes;
}

// Frees only idle blocks; bitmaps still alive free their buffers themselves once the State is
// gone.
BitmapPool::~BitmapPool() { drain(); }

BitmapPool& BitmapPool::shared() {
    static BitmapPool pool;
    return pool;
}

Bitmap BitmapPool::acquire(int width, int height, PixelLayout layout, Bitmap::Contents contents, int rowBytes) {
    // The bound on width keeps width·4 from overflowing int.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return {};
    rowBytes = std::max(rowBytes, width * 4);
    const std::size_t needed = std::size_t(rowBytes) * std::size_t(height);

    Block block{nullptr, 0};
    {
        std::lock_guard lock(m_state->mutex);
        // Best fit among idle blocks that are not wastefully large.
        auto best = m_state->idle.end();
        for (auto it = m_state->idle.begin(); it != m_state->idle.end(); ++it) {
            // The factor of two stops a small request from tying up a huge block: needing 8 MB
            // accepts blocks of 8 to 16 MB.
            if (it->capacity >= needed && it->capacity <= needed * 2
                && (best == m_state->idle.end() || it->capacity < best->capacity))
                best = it;
        }
        if (best != m_state->idle.end()) {
            block = *best;
            m_state->idleBytes -= best->capacity;
            m_state->idle.erase(best);
            ++m_state->reused;
        } else {
            // Counted under the lock, though the allocation itself happens after the lock is
            // released.
            ++m_state->allocated;
        }
    }
    if (!block.data) {
        // aligned_alloc needs a size that is a multiple of the alignment, so needed is rounded up:
        // 100 bytes becomes 128.
        const std::size_t capacity = (needed + kAlignment - 1) / kAlignment * kAlignment;
        block.data = static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, capacity));
        if (!block.data)
            return {};
        block.capacity = capacity;
    }
    if (contents == Bitmap::Contents::Cleared)
        std::memset(block.data, 0, needed);

    std::weak_ptr<State> weakState = m_state;
    // The block's true capacity is captured, so it returns to the pool with its full size rather
    // than the size requested.
    const std::size_t capacity = block.capacity;
    auto release = [weakState, capacity](std::uint8_t* data) {
        if (auto state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            state->idle.push_back({data, capacity});
            state->idleBytes += capacity;
            // trim frees from the oldest end, so the block just returned goes last; with a budget
            // of 0 it is freed at once.
            state->trim();
            return;
        }
        std::free(data);
    };
    return Bitmap(block.data, width, height, rowBytes, layout, std::move(release));
}

void BitmapPool::drain() {
    std::lock_guard lock(m_state->mutex);
    for (const Block& b : m_state->idle)
        std::free(b.data);
    m_state->idle.clear();
    m_state->idleBytes = 0;
}

BitmapPool::Statistics BitmapPool::statistics() const {
    std::lock_guard lock(m_state->mutex);
    return {m_state->reused, m_state->allocated, m_state->idle.size(), m_state->idleBytes};
}

} // namespace imaging
