#include "Observation.h"

#include <utility>

namespace platform {

Observation::Observation(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}

Observation::Observation(Observation&& other) noexcept : m_cancel(std::exchange(other.m_cancel, nullptr)) {}

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        cancel();
        m_cancel = std::exchange(other.m_cancel, nullptr);
    }
    return *this;
}

Observation::~Observation() { cancel(); }

void Observation::cancel() {
    // Cleared before the call so that a cancel reached again from inside is harmless.
    if (auto cancel = std::exchange(m_cancel, nullptr)) {
        cancel();
    }
}

} // namespace platform
