/*
 * Converts one export setting between its property-list dictionary and the struct, with the
 * encoding keys nested in the FFmpeg sub-dictionary. It also checks the setting against the linked
 * FFmpeg libraries: whether its encoders, muxer and pixel format exist, which sound encoder an
 * export uses, and what frame size a movie gets, every size rounded through even().
 */
#include "ExportSetting.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>

namespace moviekit {

namespace {

// Nearest even number, never below 2: 719 gives 720 (359.5 rounds to 360), 1 gives 2, and 0 or
// less gives 2.
int even(double value) { return std::max(2, int(std::lround(value / 2.0)) * 2); }

} // namespace

std::optional<ExportSetting> ExportSetting::fromDictionary(const QVariantMap& d) {
    using namespace ExportSettingKey;
    ExportSetting s;
    s.settingID = d.value(SettingID).toString();
    s.name = d.value(SettingName).toString();
    s.comment = d.value(SettingComment).toString();
    s.componentType = d.value(ComponentType).toString();
    s.componentSubType = d.value(ComponentSubType).toString();
    s.componentManufacturer = d.value(ComponentManufacturer).toString();
    const QVariantMap f = d.value(FFmpeg).toMap();
    s.muxer = f.value(Muxer).toString();
    s.muxerOptions = f.value(MuxerOptions).toMap();
    s.extension = f.value(Extension).toString();
    s.encoder = f.value(Encoder).toString();
    s.encoderOptions = f.value(EncoderOptions).toMap();
    s.pixelFormat = f.value(PixelFormat).toString();
    s.sizePolicy = f.value(SizePolicy, QStringLiteral("Source")).toString();
    s.size = QSize(f.value(Width).toInt(), f.value(Height).toInt());
    s.movieTimeScale = f.value(MovieTimeScale).toBool();
    s.audioEncoder = f.value(AudioEncoder).toString();
    s.audioEncoderOptions = f.value(AudioEncoderOptions).toMap();
    // A negative rate is stored as 0, the same as an absent one.
    s.audioSampleRate = std::max(0, f.value(AudioSampleRate).toInt());
    // Checked only after every field is read; a dictionary missing any of these four gives
    // nothing, while other empty fields are kept empty.
    if (s.settingID.isEmpty() || s.name.isEmpty() || s.muxer.isEmpty() || s.encoder.isEmpty()) {
        return std::nullopt;
    }
    return s;
}

QVariantMap ExportSetting::toDictionary() const {
    using namespace ExportSettingKey;
    QVariantMap f{{Muxer, muxer},
                  {MuxerOptions, muxerOptions},
                  {Extension, extension},
                  {Encoder, encoder},
                  {EncoderOptions, encoderOptions},
                  {PixelFormat, pixelFormat},
                  {SizePolicy, sizePolicy},
                  {Width, size.width()},
                  {Height, size.height()},
                  {MovieTimeScale, movieTimeScale}};
    // Sound keys are written only when set, so an unset value reads back through fromDictionary as
    // the same default; Width and Height are always written, even as 0.
    if (!audioEncoder.isEmpty()) {
        f.insert(AudioEncoder, audioEncoder);
    }
    if (!audioEncoderOptions.isEmpty()) {
        f.insert(AudioEncoderOptions, audioEncoderOptions);
    }
    if (audioSampleRate > 0) {
        f.insert(AudioSampleRate, audioSampleRate);
    }
    return {{SettingID, settingID},
            {SettingName, name},
            {SettingComment, comment},
            {ComponentType, componentType},
            {ComponentSubType, componentSubType},
            {ComponentManufacturer, componentManufacturer},
            {FFmpeg, f}};
}

bool ExportSetting::isInstalled() const {
    // Each lookup is by FFmpeg name: the video encoder and the muxer's short name are required,
    // the sound encoder only when one is named.
    if (!avcodec_find_encoder_by_name(encoder.toUtf8().constData())) {
        return false;
    }
    if (!av_guess_format(muxer.toUtf8().constData(), nullptr, nullptr)) {
        return false;
    }
    if (!audioEncoder.isEmpty() && !avcodec_find_encoder_by_name(audioEncoder.toUtf8().constData())) {
        return false;
    }
    // An empty pixel format passes; a named one must be known to libavutil.
    return pixelFormat.isEmpty() || av_get_pix_fmt(pixelFormat.toUtf8().constData()) != AV_PIX_FMT_NONE;
}

QString ExportSetting::effectiveAudioEncoder() const {
    if (!audioEncoder.isEmpty()) {
        return audioEncoder;
    }
    // With no named encoder, the muxer's default sound codec decides; an unknown muxer, or one
    // without a sound codec, gives an empty string.
    const AVOutputFormat* format = av_guess_format(muxer.toUtf8().constData(), nullptr, nullptr);
    if (!format || format->audio_codec == AV_CODEC_ID_NONE) {
        return {};
    }
    const AVCodec* codec = avcodec_find_encoder(format->audio_codec);
    return codec ? QString::fromLatin1(codec->name) : QString();
}

QSize ExportSetting::exportSize(QSize natural) const {
    if (natural.isEmpty()) {
        return {};
    }
    // Fixed or Fit with an empty size falls through to the Source branch.
    if (sizePolicy == QLatin1String("Fixed") && !size.isEmpty()) {
        return QSize(even(size.width()), even(size.height()));
    }
    if (sizePolicy == QLatin1String("Fit") && !size.isEmpty()) {
        // The factor only shrinks: 1920×1080 into 1280×720 gives 2/3 and 1280×720, while 640×480
        // keeps factor 1. Taking the smaller ratio keeps the aspect.
        const double factor =
            std::min({1.0, double(size.width()) / natural.width(), double(size.height()) / natural.height()});
        return QSize(even(natural.width() * factor), even(natural.height() * factor));
    }
    return QSize(even(natural.width()), even(natural.height()));
}

bool ExportSetting::nameLess(const ExportSetting& a, const ExportSetting& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
}

} // namespace moviekit
