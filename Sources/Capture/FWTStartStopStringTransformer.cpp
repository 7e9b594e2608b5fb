/*
 * Maps a value to the localised Start or Stop title from the FWTDocument table, and registers one
 * shared instance under the transformer's name.
 */
#include "FWTStartStopStringTransformer.h"

#include "LocalizedString.h"
#include "Object.h"

QVariant FWTStartStopStringTransformer::transformedValue(const QVariant& value) const {
    if (platform::isNil(value))
        return {};
    // Any non-zero number gives Stop, and true converts to 1 as well; zero or false gives Start.
    const QString key = value.toLongLong() != 0 ? QStringLiteral("Stop") : QStringLiteral("Start");
    return platform::localizedString(QStringLiteral("FWTDocument"), key, key);
}

void FWTStartStopStringTransformer::registerTransformer() {
    platform::ValueTransformer::setValueTransformer(std::make_shared<FWTStartStopStringTransformer>(),
                                                    QStringLiteral("FWTStartStopStringTransformer"));
}
