#pragma once

#include <functional>

namespace platform {

// The handle of a registration (a key-path observation, a binding, a notification
// observer). Destroying or cancelling it ends the registration; it can be moved, not copied.
class [[nodiscard]] Observation {
public:
    Observation() = default;
    explicit Observation(std::function<void()> cancel);
    Observation(Observation&& other) noexcept;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();

    // Ends the registration now; later calls do nothing.
    void cancel();
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

} // namespace platform
