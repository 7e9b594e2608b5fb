/*
 * Registers a factory that gives each window one none source, and supplies that source's icon from
 * the main bundle and its single localised device name.
 */
#include "FWTNoneCaptureSource.h"

#include "FWTCaptureSourceError.h"
#include "FWTCaptureSourceRegistry.h"

#include "Bundle.h"
#include "LocalizedString.h"

void FWTNoneCaptureSource::registerSourceClass(FWTCaptureSourceRegistry& registry) {
    registry.registerSourceClassWithName(QStringLiteral("FWTNoneCaptureSource"), [](FWTCaptureSourceDelegate*) {
        std::vector<std::unique_ptr<FWTCaptureSource>> sources;
        sources.push_back(std::make_unique<FWTNoneCaptureSource>());
        return sources;
    });
}

QIcon FWTNoneCaptureSource::icon() const {
    return QIcon(platform::Bundle::mainBundle()->pathForResource(QStringLiteral("source-none"), QStringLiteral("png"),
                                                                 QStringLiteral("Images")));
}

QStringList FWTNoneCaptureSource::deviceNames() const {
    // The name is localised once, on the first call, and reused. deviceNames therefore always
    // yields exactly one entry, so the constFirst in selectedDeviceName always has an element.
    static const QString none =
        platform::localizedString(FWTSourceStringsTable, QStringLiteral("None"), QStringLiteral("None"));
    return {none};
}
