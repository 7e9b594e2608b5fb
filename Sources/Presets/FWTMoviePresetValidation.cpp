// The preset's field checks. Every check answers true: a bad value is never refused, it is
// reported through the out-parameter and under the field's error key, where the views and
// sheets show it; callers decide by whether an error came back.
#include "FWTMoviePreset.h"

#include "FWTPASPSetting.h"
#include "FWTTimeCodeFormatter.h"
#include "LocalizedString.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The values are fixed because callers tell failures apart by domain and code; each field has a
// missing, a zero and a maximum code, and one start-offset code is shared by frame offsets and
// time codes.
enum Code : qint64 {
    HeightZero = 1000000,
    HeightMaximum = 1000001,
    HeightMissing = 1000002,
    WidthZero = 1000003,
    WidthMaximum = 1000004,
    WidthMissing = 1000005,
    RatioZero = 1000006,
    RatioMaximum = 1000007,
    RatioMissing = 1000008,
    FrameRateZero = 1000009,
    FrameRateMaximum = 1000010,
    FrameRateMissing = 1000011,
    ExportMissing = 1000012,
    PreviewMissing = 1000013,
    StartUnparsable = 1000014,
    StartTimeCodeMissing = 1000015,
    StartFrameOffsetMissing = 1000016,
};

// These English texts are both the localization keys and the fallback lookups; callers pick them
// by index, so inserting or reordering an entry shifts every `kTexts[n]` below. Entry 9 has no
// code of its own and is reported with RatioMissing.
const char* const kTexts[] = {
    "Height cannot be negative or zero.",
    "Height cannot be greater than %d.",
    "Please provide a height",
    "Width cannot be negative or zero.",
    "Width cannot be greater than %d.",
    "Please provide a width.",
    "Pixel aspect ratio cannot be negative or zero.",
    "Pixel aspect ratio cannot be greater than %1.1f.",
    "Please provide a pixel aspect ratio.",
    "Please choose a pixel aspect ratio setting.",
    "Frame rate cannot be negative or zero.",
    "Frame rate cannot be greater than %d.",
    "Please provide a frame rate.",
    "Please select a export setting.",
    "Please select a preview setting.",
    "Please provide a start time code.",
    "Please provide a start frame offset.",
    "Please enter a whole number of 0 or more.",
};

// Holds the localized texts, filled once; the mutex guards both the flag and the table.
struct Texts {
    QMutex mutex;
    bool loaded = false;
    QHash<QString, QString> byKey;
};

Texts& texts() {
    static Texts t;
    return t;
}

// Loading first and locking after matters: localizeMoviePresetValidation takes the same
// non-recursive mutex and has released it by the time this lock is taken. A key missing from
// kTexts yields an empty string.
QString text(const char* key) {
    FWTMoviePreset::localizeMoviePresetValidation();
    Texts& t = texts();
    QMutexLocker lock(&t.mutex);
    return t.byKey.value(QString::fromUtf8(key));
}

// Every error of this file carries FWTMoviePresetErrorDomain, so a caller can tell these apart
// from the formatter's or the platform's errors.
platform::Error makeError(qint64 code, const QString& description) {
    return platform::Error::withDescription(FWTMoviePresetErrorDomain, code, description);
}

// Keeps an error that the caller left in the out-parameter; otherwise stores ours.
void report(platform::Error* out, const std::optional<platform::Error>& found) {
    // With no out-parameter nothing is reported here; with one, a found error replaces whatever it
    // held.
    if (out && found) {
        *out = *found;
    }
}

} // namespace

// Runs once per process: later calls see `loaded` and return, so a language change after the first
// validation does not reach these texts.
void FWTMoviePreset::localizeMoviePresetValidation() {
    Texts& t = texts();
    QMutexLocker lock(&t.mutex);
    if (t.loaded) {
        return;
    }
    for (const char* key : kTexts) {
        const QString k = QString::fromUtf8(key);
        t.byKey.insert(k, platform::localizedString(QStringLiteral("FWTApplication"), k));
    }
    t.loaded = true;
}

bool FWTMoviePreset::isInEditMode() const {
    return m_moviePresetDict.value(FWTDocumentSettingPresetInEditMode).toBool();
}

// Mirrors the out-parameter into the dictionary: a non-null error stores its description under the
// field's key through setValue, so bound views see it; otherwise the key is removed. Either way
// the summary "Error" is recomputed.
void FWTMoviePreset::record(platform::Error* error, const QString& errorKey) {
    if (error && !error->isNull()) {
        setValue(errorKey, error->localizedDescription());
    } else {
        removeObjectForKey(errorKey);
    }
    recalculateMainError();
}

// Picks the first present field error in this order, so with both a height and a frame-rate error
// "Error" shows the height's text; with none the key is removed.
void FWTMoviePreset::recalculateMainError() {
    static const QString order[] = {FWTDocumentSettingWidthError,
                                    FWTDocumentSettingHeightError,
                                    FWTDocumentSettingPixelAspectRatioError,
                                    FWTDocumentSettingFrameRateError,
                                    FWTDocumentSettingStartOffsetError,
                                    FWTDocumentSettingExportSettingIDError,
                                    FWTDocumentSettingPreviewSettingIDError};
    for (const QString& key : order) {
        const QVariant e = m_moviePresetDict.value(key);
        if (!platform::isNil(e)) {
            setValue(FWTDocumentSettingError, e);
            return;
        }
    }
    removeObjectForKey(FWTDocumentSettingError);
}

// Shared check for width, height and frame rate, chosen by indexing `specs` with the Field value,
// so the table order must match the enum order.
bool FWTMoviePreset::validateNumber(Field field, QVariant* value, platform::Error* error) {
    struct Spec {
        qint64 zero, maximum, missing;
        const char *zeroText, *maximumText, *missingText;
        int limit;
        const QString& errorKey;
    };
    static const Spec specs[] = {
        {WidthZero, WidthMaximum, WidthMissing, kTexts[3], kTexts[4], kTexts[5], FWTMoviePresetMaximumWidth,
         FWTDocumentSettingWidthError},
        {HeightZero, HeightMaximum, HeightMissing, kTexts[0], kTexts[1], kTexts[2], FWTMoviePresetMaximumHeight,
         FWTDocumentSettingHeightError},
        {FrameRateZero, FrameRateMaximum, FrameRateMissing, kTexts[10], kTexts[11], kTexts[12],
         FWTMoviePresetMaximumFrameRate, FWTDocumentSettingFrameRateError},
    };
    const Spec& s = specs[int(field)];
    std::optional<platform::Error> found;
    // A missing value is an error only outside edit mode, where fields may stay empty while the
    // user types.
    if (!value || platform::isNil(*value)) {
        if (!isInEditMode()) {
            found = makeError(s.missing, text(s.missingText));
        }
    } else {
        bool ok = false;
        qint64 n = value->toLongLong(&ok);
        // Integer conversion first; a text such as "23.976" fails it, is read as a double and
        // truncated to 23, and "0.5" becomes 0 and is reported as zero or negative.
        if (!ok) {
            n = qint64(value->toDouble());
        }
        if (n <= 0) {
            found = makeError(s.zero, text(s.zeroText));
        }
        // Replaces "%d" in the localized text with the limit, e.g. "Width cannot be greater than
        // 8192."; a translation without "%d" keeps its own wording.
        if (n > s.limit) {
            found = makeError(s.maximum, text(s.maximumText).replace(QStringLiteral("%d"), QString::number(s.limit)));
        }
    }
    report(error, found);
    // Even without an error the field's error key is cleared, so fixing a value removes its old
    // message.
    record(error, s.errorKey);
    return true;
}

bool FWTMoviePreset::validateWidth(QVariant* value, platform::Error* error) {
    return validateNumber(Field::Width, value, error);
}

bool FWTMoviePreset::validateHeight(QVariant* value, platform::Error* error) {
    return validateNumber(Field::Height, value, error);
}

bool FWTMoviePreset::validateFrameRate(QVariant* value, platform::Error* error) {
    return validateNumber(Field::FrameRate, value, error);
}

// Only a custom ratio setting is checked; for a named setting the ratio comes from the setting
// itself. The limit text gets "%1.1f" replaced with "4.0".
bool FWTMoviePreset::validatePixelAspectRatio(QVariant* value, const QString& settingID, platform::Error* error) {
    if (settingID != FWTPASPCustomID) {
        return true;
    }
    std::optional<platform::Error> found;
    if (!value || platform::isNil(*value)) {
        found = makeError(RatioMissing, text(kTexts[8]));
    } else {
        const double ratio = value->toDouble();
        if (ratio <= 0) {
            found = makeError(RatioZero, text(kTexts[6]));
        } else if (ratio > FWTMoviePresetMaximumPixelAspectRatio) {
            found = makeError(RatioMaximum,
                              text(kTexts[7]).replace(QStringLiteral("%1.1f"),
                                                      QString::number(FWTMoviePresetMaximumPixelAspectRatio, 'f', 1)));
        }
    }
    report(error, found);
    return true;
}

// Takes the setting identifier from the dictionary, so the outcome depends on the stored setting,
// not on the value checked.
bool FWTMoviePreset::validatePixelAspectRatio(QVariant* value, platform::Error* error) {
    validatePixelAspectRatio(value, m_moviePresetDict.value(FWTDocumentSettingPixelAspectRatioSettingID).toString(),
                             error);
    record(error, FWTDocumentSettingPixelAspectRatioError);
    return true;
}

bool FWTMoviePreset::validatePixelAspectRatioSettingID(QVariant* value, platform::Error* error) {
    // A missing setting outside edit mode is reported under the ratio's error key with the "choose
    // a setting" text.
    if ((!value || platform::isNil(*value)) && !isInEditMode()) {
        report(error, makeError(RatioMissing, text(kTexts[9])));
        record(error, FWTDocumentSettingPixelAspectRatioError);
        return true;
    }
    // An error the caller already put into the out-parameter is recorded as it stands and no
    // further check runs.
    if (error && !error->isNull()) {
        record(error, FWTDocumentSettingPixelAspectRatioError);
        return true;
    }
    // Switching to the custom setting rechecks the stored ratio, which may be empty or out of
    // range; any other setting clears the ratio error.
    if (value && value->toString() == FWTPASPCustomID) {
        QVariant ratio = m_moviePresetDict.value(FWTDocumentSettingPixelAspectRatio);
        validatePixelAspectRatio(&ratio, value->toString(), error);
        record(error, FWTDocumentSettingPixelAspectRatioError);
    } else {
        removeObjectForKey(FWTDocumentSettingPixelAspectRatioError);
    }
    recalculateMainError();
    return true;
}

// Dispatches on the preset's time unit, so the same "startOffset" text is read as frames or as a
// time code.
bool FWTMoviePreset::validateStartOffset(QVariant* value, platform::Error* error) {
    return isFrameBased() ? validateStartFrameOffset(value, error) : validateStartTimeCode(value, error);
}

bool FWTMoviePreset::validateStartFrameOffset(QVariant* value, platform::Error* error) {
    std::optional<platform::Error> found;
    if (!value || platform::isNil(*value)) {
        if (!isInEditMode()) {
            found = makeError(StartFrameOffsetMissing, text(kTexts[16]));
        }
    } else {
        // A whole number of 0 or more, in the user's or the plain format.
        const QString t = value->toString().trimmed();
        bool ok = false;
        // The user's locale first, then the C locale, so both a grouped local form and plain
        // digits pass; "-3" parses but fails the `n < 0` test, and an empty text fails parsing.
        qint64 n = QLocale().toLongLong(t, &ok);
        if (!ok) {
            n = QLocale::c().toLongLong(t, &ok);
        }
        if (!ok || n < 0) {
            found = makeError(StartUnparsable, text(kTexts[17]));
        }
    }
    report(error, found);
    record(error, FWTDocumentSettingStartOffsetError);
    return true;
}

bool FWTMoviePreset::validateStartTimeCode(QVariant* value, platform::Error* error) {
    std::optional<platform::Error> found;
    if (!value || platform::isNil(*value)) {
        if (!isInEditMode()) {
            found = makeError(StartTimeCodeMissing, text(kTexts[15]));
        }
    } else {
        QString description;
        // The formatter's own description of why parsing failed becomes the message, so this error
        // text is not from kTexts.
        if (!FWTTimeCodeFormatter().getObjectValue(nullptr, value->toString(), &description)) {
            found = makeError(StartUnparsable, description);
        }
    }
    report(error, found);
    record(error, FWTDocumentSettingStartOffsetError);
    return true;
}

// Only absence is checked here; any present identifier passes.
bool FWTMoviePreset::validateExportSettingID(QVariant* value, platform::Error* error) {
    if ((!value || platform::isNil(*value)) && !isInEditMode()) {
        report(error, makeError(ExportMissing, text(kTexts[13])));
    }
    record(error, FWTDocumentSettingExportSettingIDError);
    return true;
}

bool FWTMoviePreset::validatePreviewSettingID(QVariant* value, platform::Error* error) {
    if ((!value || platform::isNil(*value)) && !isInEditMode()) {
        report(error, makeError(PreviewMissing, text(kTexts[14])));
    }
    record(error, FWTDocumentSettingPreviewSettingIDError);
    return true;
}

// Routes a key from key-value validation to its member check; unknown keys pass unchecked.
// qOverload selects the two-argument ratio check that records its error.
bool FWTMoviePreset::validateValue(const QString& key, QVariant& value, platform::Error* error) {
    using Validator = bool (FWTMoviePreset::*)(QVariant*, platform::Error*);
    static const QHash<QString, Validator> validators{
        {FWTDocumentSettingWidth, &FWTMoviePreset::validateWidth},
        {FWTDocumentSettingHeight, &FWTMoviePreset::validateHeight},
        {FWTDocumentSettingFrameRate, &FWTMoviePreset::validateFrameRate},
        {FWTDocumentSettingPixelAspectRatioSettingID, &FWTMoviePreset::validatePixelAspectRatioSettingID},
        {FWTDocumentSettingPixelAspectRatio,
         qOverload<QVariant*, platform::Error*>(&FWTMoviePreset::validatePixelAspectRatio)},
        {QStringLiteral("startOffset"), &FWTMoviePreset::validateStartOffset},
        {FWTDocumentSettingStartFrameOffset, &FWTMoviePreset::validateStartFrameOffset},
        {FWTDocumentSettingStartTimeCode, &FWTMoviePreset::validateStartTimeCode},
        {FWTDocumentSettingExportSettingID, &FWTMoviePreset::validateExportSettingID},
        {FWTDocumentSettingPreviewSettingID, &FWTMoviePreset::validatePreviewSettingID},
    };
    const auto it = validators.constFind(key);
    return it == validators.constEnd() ? true : (this->*(*it))(&value, error);
}
