#pragma once

#include "ExportSetting.h"
#include "FFmpegPointers.h"
#include "MovieTypes.h"
#include "ResultCode.h"

#include <QString>

#include <vector>

namespace moviekit {

class Movie;

// The sound stream of an export: the enabled sound tracks of the exported range mixed to
// stereo by the SoundMixer, encoded and handed to the muxer in step with the pictures, so
// the file's packets interleave.
class ExportSoundStream {
public:
    // Whether the movie has an enabled sound track with media, so its export carries sound.
    static bool hasSound(const Movie& movie);

    // Adds the stream to the output (before its header is written) and mixes the range.
    ResultCode open(AVFormatContext* format, const ExportSetting& setting, const Movie& movie, TimeValue start,
                    TimeValue duration, QString* message);
    // Encodes and writes the sound up to `seconds` from the start of the export (all of it at
    // the end with finish()). An FFmpeg error number (negative) on failure.
    int writeUntil(double seconds);
    int finish();

private:
    int encode(const AVFrame* frame);

    AVFormatContext* m_format = nullptr;
    AVStream* m_stream = nullptr;
    platform::ffmpeg::CodecContextPtr m_encoder;
    platform::ffmpeg::ResamplePtr m_convert;
    platform::ffmpeg::FramePtr m_frame;
    platform::ffmpeg::PacketPtr m_packet;
    std::vector<float> m_mix; // interleaved stereo at the encoder's rate
    int64_t m_written = 0;    // sample frames handed to the encoder
    int m_frameSize = 1024;
};

} // namespace moviekit
