#pragma once

#include <QMap>
#include <QString>

// Texts of the setting codes Canon cameras report (ISO, shutter, aperture, exposure and so
// on). A code without an entry has no text; the caller decides what to show.
class DXPTPCanon {
public:
    DXPTPCanon() = delete;

    static const QMap<qint64, QString>& ISOLookupDictionary();
    static const QMap<qint64, QString>& shutterSpeedLookupDictionary();
    static const QMap<qint64, QString>& apertureValueLookupDictionary();
    static const QMap<qint64, QString>& autoExposureModeLookupDictionary();
    static const QMap<qint64, QString>& exposureValueLookupDictionary();
    static const QMap<qint64, QString>& whiteBalanceModeLookupDictionary();
    static const QMap<qint64, QString>& strobeFiringValueLookupDictionary();
    static const QMap<qint64, QString>& imageTypeValueLookupDictionary();
    static const QMap<qint64, QString>& imageSizeValueLookupDictionary();
    static const QMap<qint64, QString>& imageCompressionValueLookupDictionary();
};
