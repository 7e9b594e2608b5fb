/*
 * Six read-only tables map Nikon setting codes to display text. Each table is a function-local
 * static QMap returned by const reference, so the reference a caller keeps stays valid for the
 * rest of the program. A lookup matches a code exactly, and a code between two keys gets no text.
 * A QMap keeps its keys sorted, so the order of entries in an initializer affects neither lookup
 * nor iteration.
 */
#include "DXPTPNikon.h"

// Keys are signed 32-bit codes; 0xFFFFFFFF and 0xFFFFFFFE are stored as -1 and -2, so an
// unsigned lookup of those patterns finds nothing, as callers expect. Each table is built
// once, on first use, from any thread.

const QMap<qint64, QString>& DXPTPNikon::whiteBalanceLookupDictionary() {
    static const QMap<qint64, QString> table{
        {0x0002, QStringLiteral("Auto")},        {0x0004, QStringLiteral("Sunny")},
        {0x0005, QStringLiteral("Fluorescent")}, {0x0006, QStringLiteral("Incandescent")},
        {0x0007, QStringLiteral("Flash")},       {0x8010, QStringLiteral("Cloudy")},
        {0x8011, QStringLiteral("Sunny shade")}, {0x8013, QStringLiteral("Preset")},
    };
    return table;
}

// Keys 0x0001 to 0x0004 and 0x8010 to 0x8019 are covered, except 0x8015, which has no text.
const QMap<qint64, QString>& DXPTPNikon::exposureModeLookupDictionary() {
    static const QMap<qint64, QString> table{
        {0x0001, QStringLiteral("M")},         {0x0002, QStringLiteral("P")},
        {0x0003, QStringLiteral("A")},         {0x0004, QStringLiteral("S")},
        {0x8010, QStringLiteral("Auto")},      {0x8011, QStringLiteral("Portrait")},
        {0x8012, QStringLiteral("Landscape")}, {0x8013, QStringLiteral("Close up")},
        {0x8014, QStringLiteral("Sports")},    {0x8016, QStringLiteral("Flash A")},
        {0x8017, QStringLiteral("Child")},     {0x8018, QStringLiteral("Scene")},
        {0x8019, QStringLiteral("Effects")},
    };
    return table;
}

// Each key is the shown text's value times 1000, with thirds truncated: 4666 gives "+4.7" and -333
// gives "-0.3". A reading such as 667 matches nothing. The 1500 entry comes last in the
// initializer, but iteration still places it between 1333 and 1666. Zero is written with the ±
// sign.
const QMap<qint64, QString>& DXPTPNikon::exposureBiasCompensationLookupDictionary() {
    static const QMap<qint64, QString> table{
        {5000, QStringLiteral("+5.0")},  {4666, QStringLiteral("+4.7")},  {4500, QStringLiteral("+4.5")},
        {4333, QStringLiteral("+4.3")},  {4000, QStringLiteral("+4.0")},  {3666, QStringLiteral("+3.7")},
        {3500, QStringLiteral("+3.5")},  {3333, QStringLiteral("+3.3")},  {3000, QStringLiteral("+3.0")},
        {2666, QStringLiteral("+2.7")},  {2500, QStringLiteral("+2.5")},  {2333, QStringLiteral("+2.3")},
        {2000, QStringLiteral("+2.0")},  {1666, QStringLiteral("+1.7")},  {1333, QStringLiteral("+1.3")},
        {1000, QStringLiteral("+1.0")},  {666, QStringLiteral("+0.7")},   {500, QStringLiteral("+0.5")},
        {333, QStringLiteral("+0.3")},   {0, QStringLiteral("±0.0")},     {-333, QStringLiteral("-0.3")},
        {-500, QStringLiteral("-0.5")},  {-666, QStringLiteral("-0.7")},  {-1000, QStringLiteral("-1.0")},
        {-1333, QStringLiteral("-1.3")}, {-1500, QStringLiteral("-1.5")}, {-1666, QStringLiteral("-1.7")},
        {-2000, QStringLiteral("-2.0")}, {-2333, QStringLiteral("-2.3")}, {-2500, QStringLiteral("-2.5")},
        {-2666, QStringLiteral("-2.7")}, {-3000, QStringLiteral("-3.0")}, {-3333, QStringLiteral("-3.3")},
        {-3500, QStringLiteral("-3.5")}, {-3666, QStringLiteral("-3.7")}, {-4000, QStringLiteral("-4.0")},
        {-4333, QStringLiteral("-4.3")}, {-4500, QStringLiteral("-4.5")}, {-4666, QStringLiteral("-4.7")},
        {-5000, QStringLiteral("-5.0")}, {1500, QStringLiteral("+1.5")},
    };
    return table;
}

// Five entries: one manual code plus 0x8010 to 0x8013.
const QMap<qint64, QString>& DXPTPNikon::focusModeLookupDictionary() {
    static const QMap<qint64, QString> table{
        {0x0001, QStringLiteral("MF")},   {0x8010, QStringLiteral("AF-S")}, {0x8011, QStringLiteral("AD-C")},
        {0x8012, QStringLiteral("AF-A")}, {0x8013, QStringLiteral("AF-F")},
    };
    return table;
}

// Codes 0x0002 and 0x0004 plus 0x8010 to 0x8013; 0x0003 has no entry.
const QMap<qint64, QString>& DXPTPNikon::flashModeLookupDictionary() {
    static const QMap<qint64, QString> table{
        {0x0002, QStringLiteral("Flash off")},          {0x0004, QStringLiteral("Red-eye reduction")},
        {0x8010, QStringLiteral("Front curtain sync")}, {0x8011, QStringLiteral("Slow sync")},
        {0x8012, QStringLiteral("Rear curtain sync")},  {0x8013, QStringLiteral("Red-eye reduction slow sync")},
    };
    return table;
}

// Plain integer codes; code 3 has no entry, so it gets no text, while 4 to 7 are RAW and RAW+JPEG.
const QMap<qint64, QString>& DXPTPNikon::compressionSettingLookupDictionary() {
    static const QMap<qint64, QString> table{
        {0, QStringLiteral("JPEG (BASIC)")},       {1, QStringLiteral("JPEG (NORMAL)")},
        {2, QStringLiteral("JPEG (FINE)")},        {4, QStringLiteral("RAW")},
        {5, QStringLiteral("RAW + JPEG (BASIC)")}, {6, QStringLiteral("RAW + JPEG (NORMAL)")},
        {7, QStringLiteral("RAW + JPEG (FINE)")},
    };
    return table;
}
