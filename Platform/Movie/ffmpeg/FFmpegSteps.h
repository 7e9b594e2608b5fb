#pragma once

// The steps of FFmpeg work that several callers share, written once.

#include "FFmpegPointers.h"

#include <QVariantMap>

namespace platform::ffmpeg {

// A scaler between two picture sizes and formats with `flags` (SWS_*), working on as many
// threads as the machine has (up to eight) when used through sws_scale_frame(); null when
// FFmpeg cannot convert between the formats.
ScalePtr makeScaler(int sourceWidth, int sourceHeight, int sourceFormat, int width, int height, int format, int flags);

// Options as text values, for avcodec_open2(), avformat_write_header() and the like.
Dictionary toDictionary(const QVariantMap& options);

// Writes every packet the encoder has ready to `stream` of `format` (in the stream's time
// base, interleaved). 0 once the encoder wants more input or is drained, else the first
// error.
int writeEncodedPackets(AVCodecContext* encoder, AVPacket* packet, AVFormatContext* format, AVStream* stream);

} // namespace platform::ffmpeg
