/*
 * Keeps a process-wide registry behind one mutex: transformer instances by name, and factories by
 * class name. The first lookup of a name that has no instance uses the factory to build one and
 * caches it. Three built-in transformers are registered when the registry is first used, and again
 * after resetRegistryForTesting.
 */
#include "ValueTransformer.h"

#include "Object.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

// A missing value counts as false, as it does for every boolean reading of a value.
bool boolValue(const QVariant& value) { return !isNil(value) && value.toBool(); }

class NegateBooleanTransformer : public ValueTransformer {
public:
    // Negation is its own inverse, so both directions give the same answer, and a missing value
    // becomes true.
    QVariant transformedValue(const QVariant& value) const override { return !boolValue(value); }
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& value) const override { return !boolValue(value); }
};

class IsNilTransformer : public ValueTransformer {
public:
    explicit IsNilTransformer(bool wantsNil) : m_wantsNil(wantsNil) {}
    // With wantsNil true this answers isNil; with false, its negation. It gives no reverse
    // transformation, so the base class's warning applies.
    QVariant transformedValue(const QVariant& value) const override { return isNil(value) == m_wantsNil; }

private:
    bool m_wantsNil;
};

struct Registry {
    QMutex mutex;
    QHash<QString, std::shared_ptr<ValueTransformer>> byName;
    QHash<QString, ValueTransformer::Factory> classes;

    Registry() { addBuiltIns(); }

    void addBuiltIns() {
        byName.insert(NegateBooleanTransformerName, std::make_shared<NegateBooleanTransformer>());
        byName.insert(IsNilTransformerName, std::make_shared<IsNilTransformer>(true));
        byName.insert(IsNotNilTransformerName, std::make_shared<IsNilTransformer>(false));
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

ValueTransformer::~ValueTransformer() = default;

QVariant ValueTransformer::reverseTransformedValue(const QVariant&) const {
    qWarning("platform::ValueTransformer: reverse transformation asked of a transformer without one");
    // The default reverse transformation answers an invalid QVariant.
    return {};
}

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString& name) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // A null transformer removes the name's instance. A factory under the same name stays, so a
    // later lookup builds a new instance.
    if (transformer) {
        r.byName.insert(name, std::move(transformer));
    } else {
        r.byName.remove(name);
    }
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformer(const QString& name) {
    Registry& r = registry();
    Factory factory;
    {
        QMutexLocker lock(&r.mutex);
        // A cached instance wins over a factory registered under the same name.
        if (auto found = r.byName.value(name)) {
            return found;
        }
        factory = r.classes.value(name);
    }
    if (!factory) {
        return nullptr;
    }
    // Made outside the lock: a constructor may itself look transformers up.
    std::shared_ptr<ValueTransformer> made = factory();
    // A factory that returns null caches nothing, so the next lookup calls the factory again.
    if (!made) {
        return nullptr;
    }
    QMutexLocker lock(&r.mutex);
    auto& slot = r.byName[name];
    if (!slot) { // another thread may have made one meanwhile: everyone shares the first
        slot = std::move(made);
    }
    return slot;
}

QStringList ValueTransformer::valueTransformerNames() {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Only instances are listed; class names whose factory has not been used yet are absent.
    QStringList names = r.byName.keys();
    names.sort();
    return names;
}

void ValueTransformer::registerTransformerClass(const QString& className, Factory factory) {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    // Replacing a factory leaves an instance already cached under that name in place.
    r.classes.insert(className, std::move(factory));
}

void ValueTransformer::resetRegistryForTesting() {
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.byName.clear();
    r.classes.clear();
    // Clearing both maps also drops the built-ins, so they are registered again here.
    r.addBuiltIns();
}

} // namespace platform
