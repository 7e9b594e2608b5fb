#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Hands decoded pictures to the main thread without waiting for it, in order. A live
// picture that is still waiting when the next one comes is replaced by it ("latest frame
// wins"), so a busy main thread skips previews instead of piling them up; captured
// pictures and failures are never dropped. One main-thread turn delivers everything that
// waits.
class OCPPictureHandOff {
public:
    using Delivery = std::function<void()>;

    OCPPictureHandOff();
    ~OCPPictureHandOff();

    // From any thread.
    void post(Delivery delivery, bool replaceable);
    // Drops what waits; nothing posted before is delivered after this returns, unless it
    // is being delivered on the main thread right now.
    void cancel();
    // Deliveries waiting (for tests).
    int pendingCount() const;

private:
    struct State {
        mutable std::mutex mutex;
        std::deque<std::pair<bool, Delivery>> queue;
        bool scheduled = false;
        std::uint64_t generation = 0;
    };
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
