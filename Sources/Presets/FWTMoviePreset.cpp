/*
 * A movie preset is a map of document settings behind key-value accessors that keep related
 * entries consistent. Writes go through setObject and removeObjectForKey, which wrap each change
 * in willChange and didChange. Choosing a pixel-aspect-ratio setting copies its ratio, and
 * removing the setting removes the ratio. The start offset is stored twice, as a frame number and
 * as a time code. setStartOffset derives whichever form the frame-based flag does not name from
 * the stored frame rate, and setFrameRate and setIsFrameBased both call it again so the pair
 * follows the new rate or unit.
 */
#include "FWTMoviePreset.h"

#include "DXUQuickTimeMovie.h"
#include "FWTPASPSettings.h"

#include <algorithm>

namespace {

const QString kStartOffsetKey = QStringLiteral("startOffset");
const QString kZeroTimeCode = QStringLiteral("00:00:00:00");

// The integer value of a number, or of a text's leading digits (0 when there are none).
qint64 integerValue(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        qsizetype end = 0;
        if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+'))) {
            ++end;
        }
        // The unicode check rejects digits from other scripts, which isDigit accepts but
        // toLongLong cannot parse.
        while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128) {
            ++end;
        }
        return text.left(end).toLongLong();
    }
    return value.toLongLong();
}

} // namespace

std::shared_ptr<FWTMoviePreset> FWTMoviePreset::moviePresetWithDictionary(const QVariant& dictionary) {
    // Anything but a map, including an invalid QVariant, gives nullptr rather than an empty
    // preset.
    if (dictionary.typeId() != QMetaType::QVariantMap) {
        return nullptr;
    }
    return std::make_shared<FWTMoviePreset>(dictionary.toMap());
}

FWTMoviePreset::FWTMoviePreset(QVariantMap dictionary, QObject* parent)
    : platform::Object(parent), m_moviePresetDict(std::move(dictionary)) {}

std::shared_ptr<FWTMoviePreset> FWTMoviePreset::copy() const {
    // The copy is a separate object holding the same map values, with no parent; QVariantMap
    // shares its data until one side writes.
    return std::make_shared<FWTMoviePreset>(m_moviePresetDict);
}

// Lists every entry as "key = value" in key order, after the object's address in hex. Values with
// no string form print as empty.
QString FWTMoviePreset::description() const {
    QStringList lines;
    for (auto it = m_moviePresetDict.constBegin(); it != m_moviePresetDict.constEnd(); ++it) {
        lines << QStringLiteral("    %1 = %2;").arg(it.key(), it.value().toString());
    }
    return QStringLiteral("<FWTMoviePreset: %1>\n{\n%2\n}")
        .arg(quintptr(this), 0, 16)
        .arg(lines.join(QLatin1Char('\n')));
}

QVariant FWTMoviePreset::objectForKey(const QString& key) const {
    // Only the pixel aspect ratio is computed. With no setting ID the answer is null even if a
    // ratio is stored. The custom ID returns the stored ratio; any other ID returns the shared
    // setting's ratio, or 0.0 when the ID is unknown.
    if (key != FWTDocumentSettingPixelAspectRatio) {
        return m_moviePresetDict.value(key);
    }
    const QVariant settingID = m_moviePresetDict.value(FWTDocumentSettingPixelAspectRatioSettingID);
    if (platform::isNil(settingID)) {
        return {};
    }
    if (settingID.toString() == FWTPASPCustomID) {
        return m_moviePresetDict.value(FWTDocumentSettingPixelAspectRatio);
    }
    const FWTPASPSetting* setting =
        FWTPASPSettings::sharedMoviePASPSettings().pixelAspectRatioSettingForID(settingID.toString());
    return setting ? setting->pixelAspectRatio() : 0.0;
}

void FWTMoviePreset::setObject(const QVariant& value, const QString& key) {
    // A null value is ignored rather than stored; use setOrRemove to remove an entry.
    if (platform::isNil(value)) {
        return;
    }
    // Choosing a named setting stores its ratio first, and only when that ratio is positive, so
    // the ratio key changes before the ID does. The custom ID leaves the stored ratio untouched.
    if (key == FWTDocumentSettingPixelAspectRatioSettingID && value.toString() != FWTPASPCustomID) {
        const FWTPASPSetting* setting =
            FWTPASPSettings::sharedMoviePASPSettings().pixelAspectRatioSettingForID(value.toString());
        if (setting && setting->pixelAspectRatio() > 0) {
            setObject(setting->pixelAspectRatio(), FWTDocumentSettingPixelAspectRatio);
        }
    }
    willChange(key);
    m_moviePresetDict.insert(key, value);
    didChange(key);
}

void FWTMoviePreset::removeObjectForKey(const QString& key) {
    // Removing the setting ID removes the ratio first; removing the ratio on its own leaves the ID
    // in place.
    if (key == FWTDocumentSettingPixelAspectRatioSettingID) {
        removeObjectForKey(FWTDocumentSettingPixelAspectRatio);
    }
    willChange(key);
    m_moviePresetDict.remove(key);
    didChange(key);
}

void FWTMoviePreset::setOrRemove(const QString& key, const QVariant& value) {
    if (platform::isNil(value)) {
        removeObjectForKey(key);
    } else {
        setObject(value, key);
    }
}

QVariant FWTMoviePreset::value(const QString& key) const {
    if (key == kStartOffsetKey) {
        return startOffset();
    }
    return objectForKey(key);
}

bool FWTMoviePreset::setValue(const QString& key, const QVariant& value) {
    // The start offset and frame rate go through their own setters so the derived entries follow.
    // Every key is accepted, so the result is always true.
    if (key == kStartOffsetKey) {
        setStartOffset(value);
    } else if (key == FWTDocumentSettingFrameRate) {
        setFrameRate(value);
    } else {
        setOrRemove(key, value);
    }
    return true;
}

QVariant FWTMoviePreset::startOffset() const {
    // Reads whichever entry the current unit names and returns numbers as text, so a stored frame
    // 48 comes back as "48". Other types give null.
    const QVariant v =
        m_moviePresetDict.value(isFrameBased() ? FWTDocumentSettingStartFrameOffset : FWTDocumentSettingStartTimeCode);
    switch (v.typeId()) {
    case QMetaType::QString:
        return v;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return v.toString();
    default:
        return {};
    }
}

void FWTMoviePreset::setStartOffset(const QVariant& value) {
    // A negative rate is as unusable as none: the validators report it, and no time code
    // can be counted at it.
    const long rate = long(std::max<qint64>(0, integerValue(m_moviePresetDict.value(FWTDocumentSettingFrameRate))));
    if (isFrameBased()) {
        // In frame mode the value becomes a frame number, so "48" and 48 both store 48. Frame 0,
        // rate 0 or a failed conversion leave the time code at zeros.
        const long frame = long(integerValue(value));
        setValue(FWTDocumentSettingStartFrameOffset, qint64(frame));
        QString timeCode = kZeroTimeCode;
        if (frame != 0 && rate != 0) {
            timeCode = DXUQuickTimeMovie::timeCodeStringForFrame(frame, rate, true, true).value_or(kZeroTimeCode);
        }
        setValue(FWTDocumentSettingStartTimeCode, timeCode);
        return;
    }
    // In time-code mode the text is stored as given and the frame is derived from it. An
    // unparsable code or a rate of 0 leaves frame 0.
    setValue(FWTDocumentSettingStartTimeCode, value);
    qint64 frame = 0;
    TimeCodeTime timeCode;
    if (rate != 0 && DXUQuickTimeMovie::timeCodeStringToTCT(value.toString(), rate, &timeCode, nullptr) == 0) {
        frame = DXUQuickTimeMovie::timeCodeToFrame(timeCode, rate);
    }
    setValue(FWTDocumentSettingStartFrameOffset, frame);
}

void FWTMoviePreset::setFrameRate(const QVariant& value) {
    // Stores or removes the rate first, then reapplies the current offset so the derived entry is
    // recomputed at the new rate.
    setOrRemove(FWTDocumentSettingFrameRate, value);
    setStartOffset(startOffset());
}

bool FWTMoviePreset::isFrameBased() const {
    return m_moviePresetDict.value(FWTDocumentSettingIsTimeUnitFrames).toBool();
}

void FWTMoviePreset::setIsFrameBased(bool frameBased) {
    if (frameBased == isFrameBased()) {
        return;
    }
    // The offset is reapplied in the old unit before the flag flips, so both entries agree. After
    // the flip, startOffset reads the other entry, which is therefore already up to date.
    setStartOffset(startOffset());
    setValue(FWTDocumentSettingIsTimeUnitFrames, frameBased);
    QVariant offset = startOffset();
    platform::Error error;
    validateStartOffset(&offset, &error);
}
