/*
 * Builds the localised description and recovery suggestion for each capture error code and packs
 * them, with a critical flag and an optional underlying error, into a platform::Error of the
 * capture-source domain. The texts come from one table of rows, which is turned into two hashes on
 * first use. Codes without a row fall back to a default description and the S3 suggestion.
 * isCritical reads back the flag that captureErrorWithCode stores.
 */
#include "FWTCaptureSourceError.h"

#include "LocalizedString.h"

#include <QHash>
#include <QVariant>

namespace {

// The English texts, which are also the keys of the strings table.
const char* const kDefaultDescription = "Framewright was unable to capture an image with this device.";
const char* const kInternal = "You cannot capture images, because an internal inconsistency occurred.";
const char* const kTimedOut = "Capturing an image failed because the operation timed out.";
const char* const kCannotRecord = "Cannot record continuously.";
const char* const kAlreadyRecording = "Recording failed because the device is already recording.";
const char* const kDeviceGone =
    "Recording failed because the device is no longer available. Maybe it is in use by another application.";
const char* const kCaptureWhileRecording = "Capturing failed because the device is already recording.";
const char* const kDiskNearlyFull =
    "Only very little disk space is left. Capturing will be disabled until more space is available again. Please "
    "remove some unneeded files before continuing.";

// S1 to S4 are suggestion texts shared by several rows. Like the constants above, each doubles as
// its own lookup key, so changing the wording changes which translation is found.
const char* const S1 = "Please contact Draxo Software Support and describe what led to this error.";
const char* const S2 = "Please choose a different device in the Recording sidebar.";
const char* const S3 =
    "Please check your device and it's connection to your Mac. If this doesn't help, try with a different one.";
const char* const S4 = "Please increase the time interval or choose a different device.";

// Both hashes are keyed by error code and hold strings that are already localised; the two
// defaults answer every code that has no row.
struct Texts {
    QHash<int, QString> descriptions;
    QHash<int, QString> suggestions;
    QString defaultDescription;
    QString defaultSuggestion;
};

// Looks the English text up in the FWTSource table and falls back to the English text itself, so a
// missing translation still yields readable English.
QString localized(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(FWTSourceStringsTable, key, key);
}

Texts loadTexts() {
    Texts t;
    // Several codes share texts (1000 and 1001 share both), but each code should appear once: a
    // repeated code would keep only its later row, because insert replaces.
    const struct {
        int code;
        const char* description; // null: the default description
        const char* suggestion;
    } rows[] = {
        {1000, kInternal, S1},
        {1001, kInternal, S1},
        {1002, kInternal, S3},
        {1003, "There is no need to capture a preview image, because this device supports live video previewing.", S1},
        {1004, "You have not selected a device for capturing.", S2},
        {1005, "You have selected a device that does not support continuous recording.", S2},
        {1006, "You have selected a device that does not support time-lapse recording.", S2},
        {1007, kTimedOut, S3},
        {1008, kTimedOut, S3},
        {1009, "Continuous recording failed because the operation timed out.", S3},
        {1010, "Can't start time-lapse recording with an interval shorter than %@ seconds for the selected device.",
         S4},
        {1011, "Unable to decompress selected camera's image format because a suitable Codec is missing.",
         "A proper Codec is included in Apple's Pro applications such as Final Cut Studio Pro or Logic Studio."},
        {1012, "Unable to get frames from the selected camera.",
         "Perhaps there are too many devices connected to your computer. Please unplug some devices or try to use a "
         "different jack on your system to connect the camera."},
        {8000, kCannotRecord, "A temporary recording file could not be created. Restart Framewright and try again."},
        {8001, kCannotRecord, kDiskNearlyFull},
        {8002, kCannotRecord,
         "A temporary recording file could not be deleted. Save your project and restart Framewright."},
        {8003, "Live Recording was stopped because your hard disk is nearly full.", kDiskNearlyFull},
        {8004, kAlreadyRecording, S2},
        {8005, kAlreadyRecording, S2},
        {8006, kDeviceGone, S2},
        {8007, kCaptureWhileRecording, S2},
        {8008, kCaptureWhileRecording, S2},
        {8009, kDeviceGone, S2},
        {8010, "Live Recording failed due to an unknown error.", S1},
        {8011, "Capturing an image failed because the video data could not be decompressed.", "Please try again."},
        {9000, kTimedOut, S3},
        {9001, "The camera was removed while capturing an image with it.", S3},
        {9002, "The camera storage is full.", "Please delete some images from your camera."},
        {9003, "The selected camera is no longer available.", S3},
        {9004, "Capturing images in your camera's RAW format is not supported.",
         "Please set your camera to capture JPEG or TIFF images."},
        {9006, "The calibration failed due to an communication error.",
         "Please turn off your camera, disconnect and reconnect it. After turning your camera on start the calibration "
         "process again."},
        {9202, "The captured image cannot be downloaded from the camera.", S3},
        {9300, "The image you tried to import is in an unsupported format.",
         "Please convert the image file into a different file format."},
    };
    // Every row inserts both a description and a suggestion, so the two hashes always hold the
    // same set of codes.
    for (const auto& row : rows) {
        t.descriptions.insert(row.code, localized(row.description));
        t.suggestions.insert(row.code, localized(row.suggestion));
    }
    t.defaultDescription = localized(kDefaultDescription);
    t.defaultSuggestion = localized(S3);
    return t;
}

// Loaded once; a function-local static is the once-only guard, so two first uses on two
// threads neither load twice nor read half-loaded texts.
const Texts& texts() {
    // The static is built only once, so the texts are localised at first use and never refreshed
    // for the rest of the process.
    static const Texts loaded = loadTexts();
    return loaded;
}

} // namespace

namespace FWTCaptureSourceError {

// Example: code 1004 finds its own row, while 4242 has no row and gets defaultDescription.
QString captureErrorDescriptionWithCode(int code) {
    const Texts& t = texts();
    return t.descriptions.value(code, t.defaultDescription);
}

// This is the same lookup as the description, so an unknown code gets the S3 suggestion through
// defaultSuggestion.
QString captureErrorRecoverySuggestionWithCode(int code) {
    const Texts& t = texts();
    return t.suggestions.value(code, t.defaultSuggestion);
}

// Passes a null Error, for which the two-argument form stores no underlying error.
platform::Error captureErrorWithCode(int code) { return captureErrorWithCode(code, platform::Error()); }

platform::Error captureErrorWithCode(int code, const platform::Error& underlyingError) {
    QVariantMap info;
    info.insert(platform::LocalizedDescriptionKey, captureErrorDescriptionWithCode(code));
    info.insert(platform::LocalizedRecoverySuggestionErrorKey, captureErrorRecoverySuggestionWithCode(code));
    // Only code 1003 is marked non-critical; every other code, including codes without a row, is
    // critical.
    info.insert(FWTCaptureSourceErrorIsCriticalKey, code != 1003);
    if (!underlyingError.isNull()) {
        info.insert(platform::UnderlyingErrorKey, QVariant::fromValue(underlyingError));
    }
    return platform::Error(FWTCaptureSourceErrorDomain, code, info);
}

bool isCritical(const platform::Error& error) {
    const QVariant flag = error.userInfo().value(FWTCaptureSourceErrorIsCriticalKey);
    // A missing flag counts as critical, so errors that lack the key, such as those from other
    // domains, are treated as alerts. An error made here for 1003 yields false.
    return !flag.isValid() || flag.toBool();
}

} // namespace FWTCaptureSourceError
