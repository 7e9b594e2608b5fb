#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// One H.264 frame with what belongs to it.
struct OCPH264DataWrapper {
    QByteArray data;
    QString cacheKey;
    unsigned frameNumber = 0;
    QVariantMap infoDictionary;
    QString referenceIdentifier;
};
