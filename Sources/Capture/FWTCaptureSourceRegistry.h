#pragma once
// The capture-source classes of the process, by class name. Each document window's
// controller makes the sources of every registered class. Registration is explicit: the
// built-in classes are listed in one function (FWTRegisterBuiltinCaptureSources) that the
// shared registry runs when it is first used, and other parts of the program (or tests)
// register their classes before the first window opens. Main thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class FWTCaptureSource;
class FWTCaptureSourceDelegate;

class FWTCaptureSourceRegistry {
public:
    // What a class offers one document window: its sources, each with the delegate set.
    using Factory = std::function<std::vector<std::unique_ptr<FWTCaptureSource>>(FWTCaptureSourceDelegate*)>;

    static FWTCaptureSourceRegistry& shared();
    // Tests only: the shared registry with just the built-in classes again.
    static void resetForTesting();

    FWTCaptureSourceRegistry() = default;

    // A name registered again keeps one entry (with the newer factory).
    void registerSourceClassWithName(const QString& className, Factory factory);
    void unregisterSourceClassWithName(const QString& className);
    QStringList registeredSourceClasses() const;
    bool isRegistered(const QString& className) const;

    // One call of every class's factory, in registration order (which carries no meaning:
    // the controller sorts).
    std::vector<std::unique_ptr<FWTCaptureSource>>
    createSourcesWithCaptureDelegate(FWTCaptureSourceDelegate* delegate) const;

private:
    struct Entry {
        QString name;
        Factory factory;
    };
    std::vector<Entry> m_entries;
};

// Registers the capture-source classes built into the program.
void FWTRegisterBuiltinCaptureSources(FWTCaptureSourceRegistry& registry);
