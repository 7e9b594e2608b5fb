#pragma once

#include <QMap>
#include <QString>

// Texts of the setting codes Nikon cameras report. A code without an entry has no text.
class DXPTPNikon {
public:
    DXPTPNikon() = delete;

    static const QMap<qint64, QString>& whiteBalanceLookupDictionary();
    static const QMap<qint64, QString>& exposureModeLookupDictionary();
    static const QMap<qint64, QString>& exposureBiasCompensationLookupDictionary();
    static const QMap<qint64, QString>& focusModeLookupDictionary();
    static const QMap<qint64, QString>& flashModeLookupDictionary();
    static const QMap<qint64, QString>& compressionSettingLookupDictionary();
};
