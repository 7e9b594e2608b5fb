/*
 * Defers deletion of GL object names until a context that may delete them is current. Each
 * GLObject records the context and share group current at its creation. release() deletes at once
 * when the current context owns the name, or shares it for a shareable kind; otherwise it queues
 * the name under a mutex. collect() deletes the queued names the now-current context may delete,
 * and destruction of a watched Qt context drops entries that can no longer be deleted anywhere.
 */
#include "ResourceCollector.h"

#include "ContextInfo.h"
#include "EglContext.h"

#include <QOpenGLContext>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace platform::gl {

namespace {

struct Pending {
    ObjectKind kind;
    GLuint name;
    void* context;
    void* shareGroup;
};

std::mutex pendingMutex;
std::vector<Pending>& pendingList() {
    static std::vector<Pending> list;
    return list;
}
// Qt contexts whose destruction we listen for (so that their queue entries are dropped).
std::set<QOpenGLContext*>& watchedQtContexts() {
    static std::set<QOpenGLContext*> contexts;
    return contexts;
}

void deleteName(ObjectKind kind, GLuint name) {
    switch (kind) {
    case ObjectKind::Texture:
        glDeleteTextures(1, &name);
        break;
    case ObjectKind::Buffer:
        glDeleteBuffers(1, &name);
        break;
    case ObjectKind::Shader:
        glDeleteShader(name);
        break;
    case ObjectKind::Program:
        glDeleteProgram(name);
        break;
    case ObjectKind::Framebuffer:
        glDeleteFramebuffers(1, &name);
        break;
    case ObjectKind::VertexArray:
        glDeleteVertexArrays(1, &name);
        break;
    }
}

// Example: a shareable name made in context A and released while context B of the same group is
// current is deleted now. An unshareable one waits for A, and nothing is deleted without a current
// context.
bool mayDeleteHere(ObjectKind kind, void* ownerContext, void* ownerShareGroup, void* current, void* currentGroup) {
    if (current == nullptr) {
        return false;
    }
    if (current == ownerContext) {
        return true;
    }
    return isSharedAcrossContexts(kind) && ownerShareGroup != nullptr && ownerShareGroup == currentGroup;
}

void watchQtContext(void* context) {
    // Called with pendingMutex held.
    auto* qt = static_cast<QOpenGLContext*>(context);
    // The set insert fails for an already-watched context, so each Qt context gets one connection.
    if (!watchedQtContexts().insert(qt).second) {
        return;
    }
    QObject::connect(
        qt, &QOpenGLContext::aboutToBeDestroyed, qt,
        [qt] {
            QOpenGLContextGroup* group = qt->shareGroup();
            // When a group has only this context, its shared names die with it, so everything
            // queued for the group is dropped.
            const bool last = !group || group->shares().size() <= 1;
            ResourceCollector::forgetContext(qt, group, last);
            // Taken only after forgetContext returns, because forgetContext locks the same
            // non-recursive mutex itself.
            std::lock_guard lock(pendingMutex);
            watchedQtContexts().erase(qt);
        },
        Qt::DirectConnection);
}

bool isQtContext(void* context) {
    // Handles of Qt contexts are what QOpenGLContext::currentContext() gives (see
    // currentContextHandle()); anything else is a bare EGL context.
    return context != nullptr && QOpenGLContext::currentContext() == context;
}

} // namespace

void* ResourceCollector::currentShareGroup() {
    if (QOpenGLContext* qt = QOpenGLContext::currentContext()) {
        return qt->shareGroup();
    }
    void* egl = EglContext::currentNativeContext();
    return egl ? EglContext::shareGroupOf(egl) : nullptr;
}

void ResourceCollector::release(ObjectKind kind, GLuint name, void* ownerContext, void* ownerShareGroup) {
    if (name == 0) {
        return;
    }
    void* current = currentContextHandle();
    // Immediate deletions need no lock; only the queue is guarded.
    if (mayDeleteHere(kind, ownerContext, ownerShareGroup, current, currentShareGroup())) {
        deleteName(kind, name);
        return;
    }
    std::lock_guard lock(pendingMutex);
    pendingList().push_back(Pending{kind, name, ownerContext, ownerShareGroup});
}

void ResourceCollector::collect() {
    void* current = currentContextHandle();
    if (current == nullptr) {
        return;
    }
    void* group = currentShareGroup();
    std::vector<Pending> ready;
    {
        std::lock_guard lock(pendingMutex);
        auto& list = pendingList();
        if (list.empty()) {
            return;
        }
        // Kept entries move to the front in their original order, and deletable ones move to the
        // tail.
        auto keep = std::stable_partition(list.begin(), list.end(), [&](const Pending& p) {
            return !mayDeleteHere(p.kind, p.context, p.shareGroup, current, group);
        });
        ready.assign(keep, list.end());
        list.erase(keep, list.end());
    }
    // Names are deleted after the lock is released, so GL calls never run under pendingMutex.
    for (const Pending& p : ready) {
        deleteName(p.kind, p.name);
    }
}

std::size_t ResourceCollector::pendingCount() {
    std::lock_guard lock(pendingMutex);
    return pendingList().size();
}

void ResourceCollector::forgetContext(void* context, void* shareGroup, bool lastOfShareGroup) {
    std::lock_guard lock(pendingMutex);
    auto& list = pendingList();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Pending& p) {
                                  // An unshared name can be deleted only in its own context, so it
                                  // goes with that context.
                                  if (p.context == context && !isSharedAcrossContexts(p.kind)) {
                                      return true;
                                  }
                                  return lastOfShareGroup && p.shareGroup == shareGroup;
                              }),
               list.end());
    // Shared names owned by the dying context stay queued for its share group.
}

// The owner is whatever context is current at construction, so a GLObject must be built in the
// context that made the name.
GLObject::GLObject(ObjectKind kind, GLuint name)
    : m_kind(kind), m_name(name), m_context(currentContextHandle()),
      m_shareGroup(ResourceCollector::currentShareGroup()) {
    if (m_name != 0 && isQtContext(m_context)) {
        std::lock_guard lock(pendingMutex);
        watchQtContext(m_context);
    }
}

GLObject::GLObject(GLObject&& other) noexcept
    : m_kind(other.m_kind), m_name(std::exchange(other.m_name, 0)), m_context(other.m_context),
      m_shareGroup(other.m_shareGroup) {}

GLObject& GLObject::operator=(GLObject&& other) noexcept {
    if (this != &other) {
        // The name held here is released before the other's is taken.
        reset();
        m_kind = other.m_kind;
        m_name = std::exchange(other.m_name, 0);
        m_context = other.m_context;
        m_shareGroup = other.m_shareGroup;
    }
    return *this;
}

void GLObject::reset() {
    if (m_name != 0) {
        ResourceCollector::release(m_kind, m_name, m_context, m_shareGroup);
        m_name = 0;
    }
}

} // namespace platform::gl
