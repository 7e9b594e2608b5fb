/*
 * Queries the FFmpeg libraries linked into the program. It walks the registered muxers, keeps
 * those that isMovieFormat() accepts, and turns each into an ExportComponent, a list of encoders,
 * or the dictionary an export setting stores. Muxers are looked up by exact short name.
 */
#include "ExportComponents.h"

#include "ExportSetting.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>

namespace moviekit {

namespace {

const AVOutputFormat* muxerNamed(const QString& muxer) {
    if (muxer.isEmpty()) {
        return nullptr;
    }
    const QByteArray name = muxer.toUtf8();
    void* state = nullptr;
    // Linear scan over every registered muxer; an unknown or empty name gives nullptr.
    while (const AVOutputFormat* format = av_muxer_iterate(&state)) {
        if (name == format->name) {
            return format;
        }
    }
    return nullptr;
}

// A format the user can export a movie into: one file, with video, its encoder present.
bool isMovieFormat(const AVOutputFormat* format) {
    // Rejects muxers that write no file of their own, have no default video codec or list no
    // extension; the default encoder must also exist and must not be marked experimental.
    if ((format->flags & AVFMT_NOFILE) || format->video_codec == AV_CODEC_ID_NONE || !format->extensions
        || !*format->extensions) {
        return false;
    }
    const AVCodec* encoder = avcodec_find_encoder(format->video_codec);
    return encoder && !(encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL);
}

QString firstExtension(const AVOutputFormat* format) {
    // Extensions are a comma-separated list, so "abc, def" gives "abc".
    return QString::fromLatin1(format->extensions).section(QLatin1Char(','), 0, 0).trimmed();
}

} // namespace

std::vector<ExportComponent> availableExportComponents() {
    std::vector<ExportComponent> components;
    void* state = nullptr;
    while (const AVOutputFormat* format = av_muxer_iterate(&state)) {
        if (!isMovieFormat(format)) {
            continue;
        }
        // long_name may be null, so the short name stands in for it; the encoder lookup cannot be
        // null because isMovieFormat() has just found that encoder.
        components.push_back({QString::fromUtf8(format->long_name ? format->long_name : format->name),
                              QString::fromLatin1(format->name), QStringLiteral("FFmpeg"), firstExtension(format),
                              QString::fromLatin1(avcodec_find_encoder(format->video_codec)->name)});
    }
    std::sort(components.begin(), components.end(), [](const ExportComponent& a, const ExportComponent& b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        // Equal names are ordered by muxer, so the result depends only on names and muxers.
        return order != 0 ? order < 0 : a.subType < b.subType;
    });
    return components;
}

QStringList videoEncodersForMuxer(const QString& muxer) {
    const AVOutputFormat* format = muxerNamed(muxer);
    if (!format) {
        return {};
    }
    QStringList encoders;
    if (const AVCodec* preferred = avcodec_find_encoder(format->video_codec)) {
        encoders << QString::fromLatin1(preferred->name);
    }
    void* state = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&state)) {
        if (!av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO
            || (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL)) {
            continue;
        }
        const QString name = QString::fromLatin1(codec->name);
        // Only encoders whose codec the muxer reports as supported, a result of exactly 1, are
        // added; contains() keeps the default from being listed twice.
        if (!encoders.contains(name) && avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 1) {
            encoders << name;
        }
    }
    return encoders;
}

QVariantMap exportComponentFFmpegDictionary(const QString& muxer) {
    const AVOutputFormat* format = muxerNamed(muxer);
    // isMovieFormat() is checked here as well, so the encoder lookup below always finds one.
    if (!format || !isMovieFormat(format)) {
        return {};
    }
    using namespace ExportSettingKey;
    return {{Muxer, QString::fromLatin1(format->name)},
            {Extension, firstExtension(format)},
            {Encoder, QString::fromLatin1(avcodec_find_encoder(format->video_codec)->name)},
            {SizePolicy, QStringLiteral("Source")}};
}

} // namespace moviekit
