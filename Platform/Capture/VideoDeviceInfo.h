#pragma once
// One video device as the system offers it: the name the desktop shows for it, how FFmpeg
// opens it (the input format and the URL: "v4l2" and a /dev/video node, or "lavfi" and a
// filter graph for a test device), and the model identifier that usage statistics carry.
#include <QString>

namespace platform::capture {

struct VideoDeviceInfo {
    QString name;
    QString format; // "v4l2" or "lavfi"
    QString url;
    QString model;
    // Test devices only: an FFmpeg error (AVERROR(EBUSY), ...) that opening reports, as a
    // device held by another program or gone does; 0 opens normally.
    int simulatedOpenError = 0;

    bool isTestDevice() const { return format == QLatin1String("lavfi"); }
    bool operator==(const VideoDeviceInfo&) const = default;
};

} // namespace platform::capture
