#pragma once

#include "GLHeaders.h"

#include <cstddef>

namespace platform::gl {

// The kinds of GL object this layer owns. Textures, buffers, shaders and programs belong to a
// share group (any context of the group may delete them); framebuffers and vertex arrays
// belong to the one context that made them.
enum class ObjectKind { Texture, Buffer, Shader, Program, Framebuffer, VertexArray };

constexpr bool isSharedAcrossContexts(ObjectKind kind) {
    return kind != ObjectKind::Framebuffer && kind != ObjectKind::VertexArray;
}

// Deletes GL names where that is allowed. A GL name may only be deleted while its context (or,
// for shared kinds, a context of its share group) is current — on the thread where that
// context is current. An object dropped anywhere else (another thread, no context current)
// is queued and deleted the next time its context is made current through this layer or
// collect() is called there, instead of leaking.
class ResourceCollector {
public:
    // Deletes name now when its owner context (or share group, for shared kinds) is current on
    // this thread; queues it otherwise.
    static void release(ObjectKind kind, GLuint name, void* ownerContext, void* ownerShareGroup);
    // Deletes every queued name that the current context may delete.
    static void collect();
    // Names waiting for a context (for tests and diagnostics).
    static std::size_t pendingCount();
    // A context is going away: its own names die with it, and with the last context of a share
    // group the group's names die too, so their queue entries are dropped (never deleted later
    // in an unrelated context that happens to reuse the address).
    static void forgetContext(void* context, void* shareGroup, bool lastOfShareGroup);

    // The current context and its share group (null, null when none is current).
    static void* currentShareGroup();
};

// A GL name with its owner: deletes it when dropped, through the collector.
class GLObject {
public:
    GLObject() = default;
    // Takes ownership of a name just made in the current context.
    GLObject(ObjectKind kind, GLuint name);
    ~GLObject() { reset(); }

    GLObject(GLObject&& other) noexcept;
    GLObject& operator=(GLObject&& other) noexcept;
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    GLuint name() const { return m_name; }
    ObjectKind kind() const { return m_kind; }
    void* ownerContext() const { return m_context; }
    explicit operator bool() const { return m_name != 0; }

    // Deletes (or queues) the name and becomes empty.
    void reset();

private:
    ObjectKind m_kind = ObjectKind::Texture;
    GLuint m_name = 0;
    void* m_context = nullptr;
    void* m_shareGroup = nullptr;
};

} // namespace platform::gl
