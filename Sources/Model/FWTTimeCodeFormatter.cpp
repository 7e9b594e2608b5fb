/*
 * Parses typed timecode into the normalized form HH:MM:SS:FF. Digits accumulate in the last of
 * four slots, and each colon shifts the slots left, so fewer groups fill from the frames end:
 * "5:10" gives 00:00:05:10. A minus sign anywhere marks the value negative, and any other
 * character fails with a localized message that names it. The localized texts are loaded once,
 * into a static shared by every formatter.
 */
#include "FWTTimeCodeFormatter.h"

#include "LocalizedString.h"

#include <array>
#include <cstdint>

namespace {

struct Texts {
    QString notAllowed;
    QString wrongFormat;
};

const Texts& texts() {
    // A function-local static const is initialized once, on first call, and C++ makes that
    // initialization thread-safe.
    static const Texts t{
        platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Character not allowed (%c)")),
        platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Not the right format HH:MM:SS:FF")),
    };
    return t;
}

// A field that keeps growing past every limit saturates here, so a long run of digits is
// refused as out of range instead of wrapping round to a small, accepted number.
constexpr uint32_t kSaturated = 1'000'000;

} // namespace

// Calls texts() so the strings are loaded when the formatter is built rather than on its first
// failed parse.
FWTTimeCodeFormatter::FWTTimeCodeFormatter() { texts(); }

bool FWTTimeCodeFormatter::getObjectValue(QVariant* objectValue, const QString& string,
                                          QString* errorDescription) const {
    // A null string fails without setting an error description. An empty string, by contrast,
    // parses as 00:00:00:00.
    if (string.isNull()) {
        return false;
    }
    // hours, minutes, seconds, field being read
    std::array<uint32_t, 4> fields{0, 0, 0, 0};
    bool negative = false;
    for (qsizetype i = 0; i < string.size(); ++i) {
        const char16_t u = string.at(i).unicode();
        if (u >= u'0' && u <= u'9') {
            uint32_t& f = fields[3];
            // The check keeps the arithmetic inside uint32: below 1,000,000, f·10+9 is at most
            // about 10,000,009. A run such as "99999999" saturates and is later refused because it
            // is over 99.
            f = f >= kSaturated ? kSaturated : f * 10 + (u - u'0');
        } else if (u == u':') {
            // A colon drops the hours slot, moves the other slots one place to the left, and
            // starts a new field at 0.
            fields = {fields[1], fields[2], fields[3], 0};
        } else if (u == u'-') {
            negative = true;
        } else {
            if (errorDescription) {
                // The whole character, also one outside the basic plane.
                const qsizetype length =
                    string.at(i).isHighSurrogate() && i + 1 < string.size() && string.at(i + 1).isLowSurrogate() ? 2
                                                                                                                 : 1;
                *errorDescription = QString(texts().notAllowed).replace(QStringLiteral("%c"), string.mid(i, length));
            }
            return false;
        }
    }
    const auto [hours, minutes, seconds, frames] = fields;
    // These are the limits on each field. Each field is zero-padded to two digits, so 255 hours
    // prints as 255.
    if (hours <= 255 && minutes <= 59 && seconds <= 59 && frames <= 99) {
        if (objectValue) {
            *objectValue = QStringLiteral("%1%2:%3:%4:%5")
                               .arg(negative ? QStringLiteral("-") : QString())
                               .arg(hours, 2, 10, QLatin1Char('0'))
                               .arg(minutes, 2, 10, QLatin1Char('0'))
                               .arg(seconds, 2, 10, QLatin1Char('0'))
                               .arg(frames, 2, 10, QLatin1Char('0'));
        }
        // A successful parse clears any earlier error text.
        if (errorDescription) {
            errorDescription->clear();
        }
        return true;
    }
    if (errorDescription) {
        *errorDescription = texts().wrongFormat;
    }
    return false;
}

// The value's string is returned unchanged; normalization happens only when text is parsed.
QString FWTTimeCodeFormatter::stringForObjectValue(const QVariant& objectValue) const { return objectValue.toString(); }
