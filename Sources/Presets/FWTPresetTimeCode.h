#pragma once
// Time-code texts of frame numbers at whole frame rates, for the presets' start offset.
#include <QString>
#include <optional>

namespace FWTPresetTimeCode {

// "HH:MM:SS:FF" (with hours and frames), "-" in front of negative frames; null at rate 0.
QString stringForFrame(qint64 frame, qint64 rate);
// The frame number of a time-code text at `rate`: fields fill from the right, "-" anywhere
// makes it negative, each field is clamped into its range. None for any other character.
std::optional<qint64> frameForString(const QString& text, qint64 rate);

} // namespace FWTPresetTimeCode
