#pragma once

#include "Bitmap.h"

#include <cstddef>
#include <memory>

namespace imaging {

// Reuses pixel buffers. A bitmap taken from the pool hands its memory back when it dies, and
// the next request of a similar size gets it again instead of fresh pages. Buffers are 64-byte
// aligned. Thread-safe; bitmaps may outlive their pool (their memory is then simply freed).
class BitmapPool {
public:
    // Keeps at most maxRetainedBytes of idle buffers; the oldest idle buffers go first.
    explicit BitmapPool(std::size_t maxRetainedBytes = std::size_t(256) << 20);
    ~BitmapPool();
    BitmapPool(const BitmapPool&) = delete;
    BitmapPool& operator=(const BitmapPool&) = delete;

    // The process-wide pool that Bitmap's constructors use.
    static BitmapPool& shared();

    // See Bitmap's constructor: non-positive sizes give a null bitmap.
    Bitmap acquire(int width, int height, PixelLayout layout, Bitmap::Contents contents = Bitmap::Contents::Cleared,
                   int rowBytes = 0);

    // Frees every idle buffer.
    void drain();

    struct Statistics {
        std::size_t reused = 0;    // requests served from an idle buffer
        std::size_t allocated = 0; // requests that needed fresh memory
        std::size_t idleBuffers = 0;
        std::size_t idleBytes = 0;
    };
    Statistics statistics() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace imaging
