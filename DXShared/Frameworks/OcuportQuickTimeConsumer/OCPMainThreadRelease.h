#pragma once

#include "Dispatch.h"

#include <memory>

// Holds an object for the length of a callback on one of its own queues and lets go of it
// on the main thread, so that the object is never destroyed on a queue it owns (a queue
// cannot end on its own thread). Every early return is covered.
template <typename T>
class OCPMainThreadRelease {
public:
    explicit OCPMainThreadRelease(std::shared_ptr<T> object) : m_object(std::move(object)) {}
    ~OCPMainThreadRelease() {
        if (m_object) {
            platform::dispatchMain([keep = std::move(m_object)] {});
        }
    }
    OCPMainThreadRelease(const OCPMainThreadRelease&) = delete;
    OCPMainThreadRelease& operator=(const OCPMainThreadRelease&) = delete;

    explicit operator bool() const { return m_object != nullptr; }
    T* operator->() const { return m_object.get(); }
    const std::shared_ptr<T>& get() const { return m_object; }

private:
    std::shared_ptr<T> m_object;
};
