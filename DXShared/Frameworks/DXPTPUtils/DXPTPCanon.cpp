/*
 * Ten read-only tables, one per camera setting, that turn a numeric setting code into the text
 * shown for it. Every accessor returns a reference to its own function-local QMap, so callers
 * share one copy and own nothing. Several tables carry an explicit -1 entry, "unknown" or
 * "Unknown", which a caller reaches only by looking up -1 itself; the white balance table uses -1
 * and -2 for two named modes instead. Texts are not unique, so a text cannot be turned back into a
 * single code.
 */
#include "DXPTPCanon.h"

// Keys are signed 32-bit codes; 0xFFFFFFFF and 0xFFFFFFFE are stored as -1 and -2, so an
// unsigned lookup of those patterns finds nothing, as callers expect. Each table is built
// once, on first use, from any thread.

const QMap<qint64, QString>& DXPTPCanon::ISOLookupDictionary() {
    // Codes and texts rise together from 0x28 "6" to 0x98 "102400", with 0x00 as "Auto". Codes in
    // the gaps, such as 0x49, have no entry.
    static const QMap<qint64, QString> table{
        {0x00, QStringLiteral("Auto")},  {0x28, QStringLiteral("6")},     {0x30, QStringLiteral("12")},
        {0x38, QStringLiteral("25")},    {0x40, QStringLiteral("50")},    {0x48, QStringLiteral("100")},
        {0x4B, QStringLiteral("125")},   {0x4D, QStringLiteral("160")},   {0x50, QStringLiteral("200")},
        {0x53, QStringLiteral("250")},   {0x55, QStringLiteral("320")},   {0x58, QStringLiteral("400")},
        {0x5B, QStringLiteral("500")},   {0x5D, QStringLiteral("640")},   {0x60, QStringLiteral("800")},
        {0x63, QStringLiteral("1000")},  {0x65, QStringLiteral("1250")},  {0x68, QStringLiteral("1600")},
        {0x6B, QStringLiteral("2000")},  {0x6D, QStringLiteral("2500")},  {0x70, QStringLiteral("3200")},
        {0x73, QStringLiteral("4000")},  {0x78, QStringLiteral("6400")},  {0x80, QStringLiteral("12800")},
        {0x88, QStringLiteral("25600")}, {0x90, QStringLiteral("51200")}, {0x98, QStringLiteral("102400")},
        {-1, QStringLiteral("unknown")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::shutterSpeedLookupDictionary() {
    // 0x0C is "Bulb". Texts from 0x10 to 0x45 carry the '' mark, in forms such as "3''2", while
    // from 0x48 up to 0xA0 they are plain numbers. Neighbouring codes share a text in places: 0x14
    // and 0x15 both give "20''", and 0x44 and 0x45 both give "0''3".
    static const QMap<qint64, QString> table{
        {0x0C, QStringLiteral("Bulb")}, {0x10, QStringLiteral("30''")}, {0x13, QStringLiteral("25''")},
        {0x14, QStringLiteral("20''")}, {0x15, QStringLiteral("20''")}, {0x18, QStringLiteral("15''")},
        {0x1B, QStringLiteral("13''")}, {0x1C, QStringLiteral("10''")}, {0x1D, QStringLiteral("10''")},
        {0x20, QStringLiteral("8''")},  {0x23, QStringLiteral("6''")},  {0x24, QStringLiteral("6''")},
        {0x25, QStringLiteral("5''")},  {0x28, QStringLiteral("4''")},  {0x2B, QStringLiteral("3''2")},
        {0x2C, QStringLiteral("3''")},  {0x2D, QStringLiteral("2''5")}, {0x30, QStringLiteral("2''")},
        {0x33, QStringLiteral("1''6")}, {0x34, QStringLiteral("1''5")}, {0x35, QStringLiteral("1''3")},
        {0x38, QStringLiteral("1''")},  {0x3B, QStringLiteral("0''8")}, {0x3C, QStringLiteral("0''7")},
        {0x3D, QStringLiteral("0''6")}, {0x40, QStringLiteral("0''5")}, {0x43, QStringLiteral("0''4")},
        {0x44, QStringLiteral("0''3")}, {0x45, QStringLiteral("0''3")}, {0x48, QStringLiteral("4")},
        {0x4B, QStringLiteral("5")},    {0x4C, QStringLiteral("6")},    {0x4D, QStringLiteral("6")},
        {0x50, QStringLiteral("8")},    {0x53, QStringLiteral("10")},   {0x54, QStringLiteral("10")},
        {0x55, QStringLiteral("13")},   {0x58, QStringLiteral("15")},   {0x5B, QStringLiteral("20")},
        {0x5C, QStringLiteral("20")},   {0x5D, QStringLiteral("25")},   {0x60, QStringLiteral("30")},
        {0x63, QStringLiteral("40")},   {0x64, QStringLiteral("45")},   {0x65, QStringLiteral("50")},
        {0x68, QStringLiteral("60")},   {0x6B, QStringLiteral("80")},   {0x6C, QStringLiteral("90")},
        {0x6D, QStringLiteral("100")},  {0x70, QStringLiteral("125")},  {0x73, QStringLiteral("160")},
        {0x74, QStringLiteral("180")},  {0x75, QStringLiteral("200")},  {0x78, QStringLiteral("250")},
        {0x7B, QStringLiteral("320")},  {0x7C, QStringLiteral("350")},  {0x7D, QStringLiteral("400")},
        {0x80, QStringLiteral("500")},  {0x83, QStringLiteral("640")},  {0x84, QStringLiteral("750")},
        {0x85, QStringLiteral("800")},  {0x88, QStringLiteral("1000")}, {0x8B, QStringLiteral("1250")},
        {0x8C, QStringLiteral("1500")}, {0x8D, QStringLiteral("1600")}, {0x90, QStringLiteral("2000")},
        {0x93, QStringLiteral("2500")}, {0x94, QStringLiteral("3000")}, {0x95, QStringLiteral("3200")},
        {0x98, QStringLiteral("4000")}, {0x9B, QStringLiteral("5000")}, {0x9C, QStringLiteral("6000")},
        {0x9D, QStringLiteral("6400")}, {0xA0, QStringLiteral("8000")}, {-1, QStringLiteral("unknown")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::apertureValueLookupDictionary() {
    // Runs from 0x08 "1" up to 0x70 "91", with 0x00 as "Auto". 0x0C and 0x0D both read "1.2", 0x28
    // and 0x2B both read "4", and 0x43 and 0x44 both read "13". Whole numbers are written without
    // a decimal point, except 0x2D, which is "5.0".
    static const QMap<qint64, QString> table{
        {0x00, QStringLiteral("Auto")},  {0x08, QStringLiteral("1")},   {0x0B, QStringLiteral("1.1")},
        {0x0C, QStringLiteral("1.2")},   {0x0D, QStringLiteral("1.2")}, {0x10, QStringLiteral("1.4")},
        {0x13, QStringLiteral("1.6")},   {0x14, QStringLiteral("1.8")}, {0x15, QStringLiteral("1.8")},
        {0x18, QStringLiteral("2")},     {0x1B, QStringLiteral("2.2")}, {0x1C, QStringLiteral("2.5")},
        {0x1D, QStringLiteral("2.5")},   {0x20, QStringLiteral("2.8")}, {0x23, QStringLiteral("3.2")},
        {0x24, QStringLiteral("3.5")},   {0x25, QStringLiteral("3.5")}, {0x28, QStringLiteral("4")},
        {0x2B, QStringLiteral("4")},     {0x2C, QStringLiteral("4.5")}, {0x2D, QStringLiteral("5.0")},
        {0x30, QStringLiteral("5.6")},   {0x33, QStringLiteral("6.3")}, {0x34, QStringLiteral("6.7")},
        {0x35, QStringLiteral("7.1")},   {0x38, QStringLiteral("8")},   {0x3B, QStringLiteral("9")},
        {0x3C, QStringLiteral("9.5")},   {0x3D, QStringLiteral("10")},  {0x40, QStringLiteral("11")},
        {0x43, QStringLiteral("13")},    {0x44, QStringLiteral("13")},  {0x45, QStringLiteral("14")},
        {0x48, QStringLiteral("16")},    {0x4B, QStringLiteral("18")},  {0x4C, QStringLiteral("19")},
        {0x4D, QStringLiteral("20")},    {0x50, QStringLiteral("22")},  {0x53, QStringLiteral("25")},
        {0x54, QStringLiteral("27")},    {0x55, QStringLiteral("29")},  {0x58, QStringLiteral("32")},
        {0x5B, QStringLiteral("36")},    {0x5C, QStringLiteral("38")},  {0x5D, QStringLiteral("40")},
        {0x60, QStringLiteral("45")},    {0x63, QStringLiteral("51")},  {0x64, QStringLiteral("54")},
        {0x65, QStringLiteral("57")},    {0x68, QStringLiteral("64")},  {0x6B, QStringLiteral("72")},
        {0x6C, QStringLiteral("76")},    {0x6D, QStringLiteral("80")},  {0x70, QStringLiteral("91")},
        {-1, QStringLiteral("unknown")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::autoExposureModeLookupDictionary() {
    // Codes are small and sequential, but 0x12, 0x14 and 0x15 have no entry, so above 0x11 only
    // 0x13 "Creative Auto" and 0x16 "Auto" answer.
    static const QMap<qint64, QString> table{
        {0x00, QStringLiteral("P")},
        {0x01, QStringLiteral("Tv")},
        {0x02, QStringLiteral("Av")},
        {0x03, QStringLiteral("M")},
        {0x04, QStringLiteral("Bulb")},
        {0x05, QStringLiteral("A-DEP")},
        {0x06, QStringLiteral("DEP")},
        {0x07, QStringLiteral("C")},
        {0x08, QStringLiteral("Lock")},
        {0x09, QStringLiteral("Green Mode")},
        {0x0A, QStringLiteral("Night Portrait")},
        {0x0B, QStringLiteral("Sports")},
        {0x0C, QStringLiteral("Portrait")},
        {0x0D, QStringLiteral("Landscape")},
        {0x0E, QStringLiteral("Close Up")},
        {0x0F, QStringLiteral("No Strobo")},
        {0x10, QStringLiteral("C2")},
        {0x11, QStringLiteral("C3")},
        {0x13, QStringLiteral("Creative Auto")},
        {0x16, QStringLiteral("Auto")},
        {-1, QStringLiteral("unknown")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::exposureValueLookupDictionary() {
    // Each key is one signed byte kept as its unsigned value: 0xF8, that is 248, reads "-1", so a
    // caller that sign-extends the byte to -8 finds nothing. Whole steps lie 8 codes apart (0x08
    // "+1", 0x10 "+2"). Moving away from zero, a third lies 3 codes past a whole step, a half 4
    // codes and two thirds 5 codes, as 0xF5 "-1 1/3" lies 3 below 0xF8. The listing order does not
    // matter, because QMap sorts by key.
    static const QMap<qint64, QString> table{
        {0x28, QStringLiteral("+5")},     {0x25, QStringLiteral("+4 2/3")}, {0x24, QStringLiteral("+4 1/2")},
        {0x23, QStringLiteral("+4 1/3")}, {0x1D, QStringLiteral("+3 2/3")}, {0x1C, QStringLiteral("+3 1/2")},
        {0x1B, QStringLiteral("+3 1/3")}, {0x18, QStringLiteral("+3")},     {0x15, QStringLiteral("+2 2/3")},
        {0x14, QStringLiteral("+2 1/2")}, {0x13, QStringLiteral("+2 1/3")}, {0x10, QStringLiteral("+2")},
        {0x0D, QStringLiteral("+1 2/3")}, {0x0C, QStringLiteral("+1 1/2")}, {0x0B, QStringLiteral("+1 1/3")},
        {0x08, QStringLiteral("+1")},     {0x05, QStringLiteral("+2/3")},   {0x04, QStringLiteral("+1/2")},
        {0x03, QStringLiteral("+1/3")},   {0x00, QStringLiteral("0")},      {0xFD, QStringLiteral("-1/3")},
        {0xFC, QStringLiteral("-1/2")},   {0xFB, QStringLiteral("-2/3")},   {0xF8, QStringLiteral("-1")},
        {0xF5, QStringLiteral("-1 1/3")}, {0xF4, QStringLiteral("-1 1/2")}, {0xF3, QStringLiteral("-1 2/3")},
        {0xF0, QStringLiteral("-2")},     {0xED, QStringLiteral("-2 1/3")}, {0xEC, QStringLiteral("-2 1/2")},
        {0xEB, QStringLiteral("-2 2/3")}, {0xE8, QStringLiteral("-3")},     {0xE5, QStringLiteral("-3 1/3")},
        {0xE4, QStringLiteral("-3 1/2")}, {0xE3, QStringLiteral("-3 2/3")}, {0xE0, QStringLiteral("-4")},
        {0xDD, QStringLiteral("-4 1/3")}, {0xDC, QStringLiteral("-4 1/2")}, {0xDB, QStringLiteral("-4 2/3")},
        {0xD8, QStringLiteral("-5")},     {-1, QStringLiteral("unknown")},  {0x20, QStringLiteral("+4")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::whiteBalanceModeLookupDictionary() {
    // 0x07, 0x0D, 0x0E and 0x11 have no entry. Here -1 and -2 are named modes, so a lookup of -1
    // never reads as unknown.
    static const QMap<qint64, QString> table{
        {0x00, QStringLiteral("Auto")},
        {0x01, QStringLiteral("Daylight")},
        {0x02, QStringLiteral("Cloudy")},
        {0x03, QStringLiteral("Thungsten")},
        {0x04, QStringLiteral("Luminescent")},
        {0x05, QStringLiteral("Flash")},
        {0x06, QStringLiteral("Manual")},
        {0x08, QStringLiteral("Shade")},
        {0x09, QStringLiteral("Color Temperature")},
        {0x0A, QStringLiteral("PCSet1")},
        {0x0B, QStringLiteral("PCSet2")},
        {0x0C, QStringLiteral("PCSet3")},
        {0x0F, QStringLiteral("WhitePaper2")},
        {0x10, QStringLiteral("WhitePaper3")},
        {0x12, QStringLiteral("WhitePaper4")},
        {0x13, QStringLiteral("WhitePaper5")},
        {0x14, QStringLiteral("PCSet4")},
        {0x15, QStringLiteral("PCSet5")},
        {-1, QStringLiteral("Click")},
        {-2, QStringLiteral("Pasted")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::strobeFiringValueLookupDictionary() {
    // Only codes 0 to 2 exist; 0 reads "Enabled" and 1 reads "Disabled".
    static const QMap<qint64, QString> table{
        {0, QStringLiteral("Enabled")},
        {1, QStringLiteral("Disabled")},
        {2, QStringLiteral("Auto")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::imageTypeValueLookupDictionary() {
    // Here "Unknown" is code 0, not -1, and codes 3 and 5 have no entry.
    static const QMap<qint64, QString> table{
        {0, QStringLiteral("Unknown")}, {1, QStringLiteral("JPEG")}, {2, QStringLiteral("CRW")},
        {4, QStringLiteral("RAW")},     {6, QStringLiteral("CR2")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::imageSizeValueLookupDictionary() {
    // Codes run 0x00 to 0x02, 0x05 to 0x06, and 0x0E to 0x10, plus -1.
    static const QMap<qint64, QString> table{
        {0x00, QStringLiteral("Large")},   {0x01, QStringLiteral("Middle")},  {0x02, QStringLiteral("Small")},
        {0x05, QStringLiteral("Middle1")}, {0x06, QStringLiteral("Middle2")}, {0x0E, QStringLiteral("Small1")},
        {0x0F, QStringLiteral("Small2")},  {0x10, QStringLiteral("Small3")},  {-1, QStringLiteral("Unknown")},
    };
    return table;
}

const QMap<qint64, QString>& DXPTPCanon::imageCompressionValueLookupDictionary() {
    // Codes start at 2; 0 and 1 have no entry.
    static const QMap<qint64, QString> table{
        {2, QStringLiteral("Normal")},    {3, QStringLiteral("Fine")},     {4, QStringLiteral("Lossless")},
        {5, QStringLiteral("SuperFine")}, {-1, QStringLiteral("Unknown")},
    };
    return table;
}
