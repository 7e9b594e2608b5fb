/*
 * Turns an FFmpeg error number into readable text for messages.
 */
#include "FFmpegPointers.h"

extern "C" {
#include <libavutil/error.h>
}

namespace platform::ffmpeg {

QString errorText(int errnum) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(errnum, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace platform::ffmpeg
