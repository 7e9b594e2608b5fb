/*
 * A process-wide singleton that runs request callbacks at once while not suspended and queues them
 * while suspended. Suspending and resuming also pause and restart the shared scripting service.
 * Held requests run in arrival order, on the thread that calls resume.
 */
#include "DXAppleEventManager.h"

#include "ScriptingService.h"

DXAppleEventManager& DXAppleEventManager::sharedAppleEventManager() {
    // A function-local static, created on the first call and shared by every caller after that.
    static DXAppleEventManager manager;
    return manager;
}

void DXAppleEventManager::suspend() {
    m_suspended = true;
    platform::ScriptingService::shared().suspend();
}

void DXAppleEventManager::resume() {
    m_suspended = false;
    // A delivered request may suspend again; what is left then waits for the next resume.
    while (!m_held.isEmpty() && !m_suspended) {
        // The request is taken off the list before it runs. A request that suspends and then
        // delivers again therefore queues behind the remaining held ones and is never run twice.
        std::function<void()> request = m_held.takeFirst();
        request();
    }
    // If a delivered request suspended again, the scripting service stays suspended as well.
    if (!m_suspended) {
        platform::ScriptingService::shared().resume();
    }
}

void DXAppleEventManager::deliver(std::function<void()> request) {
    if (m_suspended) {
        m_held.append(std::move(request));
        return;
    }
    request();
}

void DXAppleEventManager::resetForTesting() {
    m_held.clear();
    m_suspended = false;
}
