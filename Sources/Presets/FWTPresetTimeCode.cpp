/*
 * Converts between frame numbers and "HH:MM:SS:FF" text at whole frame rates, with both directions
 * going through the time-code definition built for the rate.
 */
#include "FWTPresetTimeCode.h"

#include "TimeCodeDefinition.h"

#include <algorithm>
#include <array>

namespace FWTPresetTimeCode {
namespace {

moviekit::TimeCodeDefinition definitionForRate(qint64 rate) {
    // Built fresh on every call, and only ever reached with a positive rate because both callers
    // return early at rate 0 or below.
    return moviekit::TimeCodeDefinition::forRate(moviekit::TimeScale(rate * 100), 100);
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString stringForFrame(qint64 frame, qint64 rate) {
    if (rate <= 0) {
        return {};
    }
    // The sign is handled here by formatting the magnitude and putting "-" in front, so frame -50
    // at 25 fps gives "-00:00:02:00".
    const moviekit::TimeCodeRecord r = definitionForRate(rate).record(frame < 0 ? -frame : frame);
    return (frame < 0 ? QStringLiteral("-") : QString()) + twoDigits(r.hours) + QLatin1Char(':') +
           twoDigits(r.minutes) + QLatin1Char(':') + twoDigits(r.seconds) + QLatin1Char(':') + twoDigits(r.frames);
}

std::optional<qint64> frameForString(const QString& text, qint64 rate) {
    std::array<qint64, 4> fields{0, 0, 0, 0}; // hours, minutes, seconds, frames
    bool negative = false;
    // Caps the frames field so a long run of digits cannot overflow, and the clamp below still
    // brings it into range.
    constexpr qint64 kSaturated = 1'000'000'000;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Digits always go into the frames field and each colon shifts the fields one step
            // left: "1:2" gives seconds 1 and frames 2, and a fifth field pushes the hours out.
            fields[3] = std::min(kSaturated, fields[3] * 10 + (c.unicode() - u'0'));
        } else if (c == QLatin1Char(':')) {
            fields = {fields[1], fields[2], fields[3], 0};
        } else if (c == QLatin1Char('-')) {
            // A minus anywhere, even repeated, only marks the whole value negative.
            negative = true;
        } else {
            // This check comes before the rate check, so bad text is rejected even at rate 0.
            return std::nullopt;
        }
    }
    if (rate <= 0) {
        // At rate 0 or below, any well-formed text gives frame 0.
        return 0;
    }
    moviekit::TimeCodeRecord r;
    r.hours = uint8_t(std::clamp<qint64>(fields[0], 0, 255));
    r.minutes = uint8_t(std::clamp<qint64>(fields[1], 0, 59));
    r.seconds = uint8_t(std::clamp<qint64>(fields[2], 0, 59));
    // Frames are clamped to rate - 1 and to at most 255, so "99:99:99:99" at 25 fps becomes
    // 99:59:59:24.
    r.frames = uint8_t(std::clamp<qint64>(fields[3], 0, std::min<qint64>(rate - 1, 255)));
    r.negative = negative;
    return definitionForRate(rate).frameNumber(r);
}

} // namespace FWTPresetTimeCode
