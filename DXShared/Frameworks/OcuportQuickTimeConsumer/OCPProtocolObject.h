#pragma once

#include <memory>

// Base of the application objects that implement the link's protocols. The link does not
// own them; it keeps a life token next to each pointer and never calls an object that is
// gone (objects are destroyed on the main thread, where the link calls them).
class OCPProtocolObject {
public:
    OCPProtocolObject() = default;
    OCPProtocolObject(const OCPProtocolObject&) {}
    OCPProtocolObject& operator=(const OCPProtocolObject&) { return *this; }
    virtual ~OCPProtocolObject();

    std::weak_ptr<const void> lifeToken() const { return m_life; }

private:
    std::shared_ptr<const char> m_life = std::make_shared<const char>('\0');
};

// A pointer to an object the link does not own, valid while the object lives.
template <typename T>
class OCPWeakReference {
public:
    OCPWeakReference() = default;
    OCPWeakReference(T* object) : m_object(object) {
        if (object) {
            m_life = object->lifeToken();
        }
    }
    // The object, or null when there is none or it is gone.
    T* get() const { return m_life.expired() ? nullptr : m_object; }
    bool is(const T* object) const { return object && get() == object; }

private:
    T* m_object = nullptr;
    std::weak_ptr<const void> m_life;
};
