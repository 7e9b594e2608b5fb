// Reads arbitrary bytes as a property list and, when it is a dictionary, makes a preset of
// it and runs every check, the derived values and both time units over it: nothing may
// crash or hang. The bytes are also typed into the time-code formatter, whose normalised
// text must be accepted again unchanged.
#include "FWTMoviePreset.h"
#include "FWTTimeCodeFormatter.h"
#include "PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using Validator = bool (FWTMoviePreset::*)(QVariant*, platform::Error*);

void checkEveryField(FWTMoviePreset& preset) {
    static const std::pair<const char*, Validator> validators[] = {
        {"Width", &FWTMoviePreset::validateWidth},
        {"Height", &FWTMoviePreset::validateHeight},
        {"FrameRate", &FWTMoviePreset::validateFrameRate},
        {"PixelAspectRatioSettingID", &FWTMoviePreset::validatePixelAspectRatioSettingID},
        {"PixelAspectRatio", qOverload<QVariant*, platform::Error*>(&FWTMoviePreset::validatePixelAspectRatio)},
        {"StartFrameOffset", &FWTMoviePreset::validateStartFrameOffset},
        {"StartTimeCode", &FWTMoviePreset::validateStartTimeCode},
        {"ExportSettingID", &FWTMoviePreset::validateExportSettingID},
        {"PreviewSettingID", &FWTMoviePreset::validatePreviewSettingID},
    };
    for (const auto& [key, validator] : validators) {
        QVariant value = preset.objectForKey(QString::fromLatin1(key));
        platform::Error error;
        (preset.*validator)(&value, &error);
        (preset.*validator)(&value, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    const FWTTimeCodeFormatter formatter;
    QVariant normalised;
    QString error;
    if (formatter.getObjectValue(&normalised, QString::fromUtf8(bytes), &error)) {
        QVariant again;
        if (!formatter.getObjectValue(&again, normalised.toString(), &error) || again != normalised) {
            std::abort();
        }
    }

    const auto plist = platform::PropertyList::fromData(bytes);
    if (!plist) {
        return 0;
    }
    const auto preset = FWTMoviePreset::moviePresetWithDictionary(*plist);
    if (!preset) {
        return 0;
    }
    (void)preset->objectForKey(FWTDocumentSettingPixelAspectRatio);
    checkEveryField(*preset);
    preset->setStartOffset(preset->startOffset());
    preset->setIsFrameBased(!preset->isFrameBased());
    preset->setFrameRate(preset->objectForKey(FWTDocumentSettingFrameRate));
    checkEveryField(*preset);
    (void)preset->description();
    return 0;
}
