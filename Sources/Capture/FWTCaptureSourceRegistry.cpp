/*
 * Holds an ordered list of named capture-source factories, built lazily with the built-in classes.
 * It turns the list into one set of sources per capture delegate by calling every factory in list
 * order.
 */
#include "FWTCaptureSourceRegistry.h"

#include "FWTCaptureSource.h"
#include "FWTCaptureSourceDelegate.h"

#include <algorithm>

FWTCaptureSourceDelegate::~FWTCaptureSourceDelegate() = default;

namespace {
std::unique_ptr<FWTCaptureSourceRegistry> makeShared() {
    auto registry = std::make_unique<FWTCaptureSourceRegistry>();
    FWTRegisterBuiltinCaptureSources(*registry);
    return registry;
}
// The unique_ptr sits in a function-local static so that resetForTesting can swap the registry.
// Replacing it destroys the old registry, so references from earlier shared() calls must not be
// used after a reset.
std::unique_ptr<FWTCaptureSourceRegistry>& sharedSlot() {
    static std::unique_ptr<FWTCaptureSourceRegistry> registry = makeShared();
    return registry;
}
} // namespace

FWTCaptureSourceRegistry& FWTCaptureSourceRegistry::shared() { return *sharedSlot(); }

void FWTCaptureSourceRegistry::resetForTesting() { sharedSlot() = makeShared(); }

// Registering an existing name again swaps its factory in place, and the entry keeps its original
// position in the order.
void FWTCaptureSourceRegistry::registerSourceClassWithName(const QString& className, Factory factory) {
    for (Entry& entry : m_entries) {
        if (entry.name == className) {
            entry.factory = std::move(factory);
            return;
        }
    }
    m_entries.push_back({className, std::move(factory)});
}

void FWTCaptureSourceRegistry::unregisterSourceClassWithName(const QString& className) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.name == className; });
}

QStringList FWTCaptureSourceRegistry::registeredSourceClasses() const {
    QStringList names;
    for (const Entry& entry : m_entries)
        names << entry.name;
    return names;
}

bool FWTCaptureSourceRegistry::isRegistered(const QString& className) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == className; });
}

std::vector<std::unique_ptr<FWTCaptureSource>>
FWTCaptureSourceRegistry::createSourcesWithCaptureDelegate(FWTCaptureSourceDelegate* delegate) const {
    std::vector<std::unique_ptr<FWTCaptureSource>> sources;
    for (const Entry& entry : m_entries) {
        // Entries registered with an empty factory are skipped rather than called.
        if (!entry.factory)
            continue;
        for (auto& source : entry.factory(delegate)) {
            // Null sources returned by a factory are dropped. Each kept source gets the delegate
            // set here, even if the factory already set it.
            if (source) {
                source->setCaptureDelegate(delegate);
                sources.push_back(std::move(source));
            }
        }
    }
    return sources;
}
