/*
 * Builds and installs the application's named value transformers. entries() lists 20 name/class
 * pairs, five of which share one centred class but carry their own minimum, maximum and default.
 * registerConfigurableTransformerClass stores factories for classes that take such parameters.
 * FWTRegsiterValueTransformer first registers the three library classes by class name, then walks
 * the table in order. Each instance comes either from a stored configurable factory or from
 * platform::ValueTransformer by class name, and is installed under the entry's name. Configurable
 * factories must be stored before the install runs, and resetForTesting empties them.
 */
#include "FWTValueTransformerRegestry.h"

#include "DXKeyTexts.h"
#include "DXLastComponentStringTransformer.h"
#include "DXLog.h"
#include "DXStringPathToIconTransformer.h"

#include <QHash>

using platform::ValueTransformer;

namespace {

// Builds the parameter map with the keys minimumValue, maximumValue and defaultValue; for example
// centred(0, 60, 30) yields 0, 60 and 30, each held as a float in its QVariant.
QVariantMap centred(double minimum, double maximum, double defaultValue) {
    // Single-precision numbers, as the sliders use them.
    return {{QStringLiteral("minimumValue"), float(minimum)},
            {QStringLiteral("maximumValue"), float(maximum)},
            {QStringLiteral("defaultValue"), float(defaultValue)}};
}

// A function-local static exists on first use, so other areas can register into it whatever the
// order of static initialisation across files; it is keyed by class name.
QHash<QString, FWTValueTransformerRegestry::ConfigurableFactory>& configurableClasses() {
    static QHash<QString, FWTValueTransformerRegestry::ConfigurableFactory> classes;
    return classes;
}

// Log domain of loading (the application's domain 1).
constexpr int LoadingLogDomain = 1;

} // namespace

// Built once on the first call; its order is both the install order and the order of the names
// FWTRegsiterValueTransformer returns. The two PASP entries are installed under names that differ
// from their class names.
const QList<FWTValueTransformerRegestry::Entry>& FWTValueTransformerRegestry::entries() {
    // The five tilt-shift entries all name this one class, so only the parameter maps tell their
    // instances apart.
    static const QString centredClass = QStringLiteral("FWTCenteredDefaultValueTransformer");
    static const QList<Entry> list = {
        {QStringLiteral("FWTInvertAlphaTransformer"), QStringLiteral("FWTInvertAlphaTransformer"), {}},
        {QStringLiteral("FWTOnionSkinsSliderTransformer"), QStringLiteral("FWTOnionSkinsSliderTransformer"), {}},
        {QStringLiteral("FloatToIntByFloorTransformer"), QStringLiteral("FloatToIntByFloorTransformer"), {}},
        {QStringLiteral("FWTGraphicsModeTransformer"), QStringLiteral("FWTGraphicsModeTransformer"), {}},
        {QStringLiteral("DXEnabledDisabledTextColorTransformer"),
         QStringLiteral("DXEnabledDisabledTextColorTransformer"),
         {}},
        {QStringLiteral("FWTStartStopStringTransformer"), QStringLiteral("FWTStartStopStringTransformer"), {}},
        {QStringLiteral("DXQECSSettingIDToNameTransformer"), QStringLiteral("DXQECSSettingIDToNameTransformer"), {}},
        {QStringLiteral("DXQECSSequenceIDToNameTransformer"), QStringLiteral("DXQECSSequenceIDToNameTransformer"), {}},
        {DXKeyCodeTransformer::ClassName, DXKeyCodeTransformer::ClassName, {}},
        {DXLastComponentStringTransformer::ClassName, DXLastComponentStringTransformer::ClassName, {}},
        {DXStringPathToIconTransformer::ClassName, DXStringPathToIconTransformer::ClassName, {}},
        {QStringLiteral("FWTPASPIDToNameTransformer"), QStringLiteral("FWTPASPSettingIDToNameTransformer"), {}},
        {QStringLiteral("FWTPASPIDIsCustomTransformer"), QStringLiteral("FWTPASPSettingIDIsCustomTransformer"), {}},
        {QStringLiteral("ColorSliderTransformer"), QStringLiteral("ColorSliderTransformer"), {}},
        {QStringLiteral("GammaSliderTransformer"), QStringLiteral("GammaSliderTransformer"), {}},
        {QStringLiteral("FWTTiltShiftSaturationValueTransformer"), centredClass, centred(0, 2, 1)},
        {QStringLiteral("FWTTiltShiftBrightnessValueTransformer"), centredClass, centred(-1, 1, 0)},
        {QStringLiteral("FWTTiltShiftContrastValueTransformer"), centredClass, centred(0.1, 3, 1)},
        {QStringLiteral("FWTTiltShiftIntensityValueTransformer"), centredClass, centred(0, 1, 0.5)},
        {QStringLiteral("FWTTiltShiftRadiusValueTransformer"), centredClass, centred(0, 60, 30)},
    };
    return list;
}

void FWTValueTransformerRegestry::registerConfigurableTransformerClass(const QString& className,
                                                                       ConfigurableFactory factory) {
    // QHash::insert replaces any factory already stored under the same class name, so the last
    // registration wins.
    configurableClasses().insert(className, std::move(factory));
}

// The three library classes are registered before the walk, so that entries naming them find their
// class by ValueTransformer::valueTransformer.
QStringList FWTValueTransformerRegestry::FWTRegsiterValueTransformer() {
    // The classes of this area and of the user-interface library.
    ValueTransformer::registerTransformerClass(DXKeyCodeTransformer::ClassName,
                                               [] { return std::make_shared<DXKeyCodeTransformer>(); });
    ValueTransformer::registerTransformerClass(DXLastComponentStringTransformer::ClassName,
                                               [] { return std::make_shared<DXLastComponentStringTransformer>(); });
    ValueTransformer::registerTransformerClass(DXStringPathToIconTransformer::ClassName,
                                               [] { return std::make_shared<DXStringPathToIconTransformer>(); });

    QStringList registered;
    for (const Entry& entry : entries()) {
        std::shared_ptr<ValueTransformer> transformer;
        // A configurable factory takes precedence, so a class registered both ways is always built
        // with the entry's parameters.
        const auto configurable = configurableClasses().constFind(entry.className);
        if (configurable != configurableClasses().constEnd()) {
            // An entry that has parameters but no configurable factory is never built by plain
            // class name; it falls through to the skip below.
            transformer = configurable.value()(entry.parameters);
        } else if (entry.parameters.isEmpty()) {
            transformer = ValueTransformer::valueTransformer(entry.className);
        }
        // A null result, whether from a missing class or from a factory that returned nothing,
        // leaves the name uninstalled and out of the returned list.
        if (!transformer) {
            // Logged only when the loading domain's level is 2 or more; otherwise the skip is
            // silent.
            if (sDomainLevel[LoadingLogDomain] >= 2) {
                DXLog(QStringLiteral("%s - No transformer class %@ for %@"), __func__, entry.className, entry.name);
            }
            continue;
        }
        // Installed under the entry's name rather than its class name, which is why several names
        // can share one class.
        ValueTransformer::setValueTransformer(std::move(transformer), entry.name);
        registered << entry.name;
    }
    return registered;
}

// Only the configurable factories are forgotten; classes registered with ValueTransformer and
// transformers already installed stay in place.
void FWTValueTransformerRegestry::resetForTesting() { configurableClasses().clear(); }
