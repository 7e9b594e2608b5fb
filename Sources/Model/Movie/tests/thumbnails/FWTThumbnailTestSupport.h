#pragma once
// Shared pieces of the thumbnail tests: a project with captured frames, a log of the rendered
// notifications, and the colour a thumbnail shows.
#include "FWTMovieTestSupport.h"
#include "FWTVideoTrack.h"

#include "DXImage.h"
#include "EventLoopSpin.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace fwtest {

// Thumbnails are rendered only where the user default says so; it is read when a track is made.
inline void setDisplayThumbnails(bool on) {
    platform::UserDefaults::standardUserDefaults().setBool(on, FWTDisplayThumbnailsDefaultKey);
}

// Every "thumbnail rendered" notification, with the thread it arrived on.
struct RenderedLog {
    struct Entry {
        QObject* track = nullptr;
        int index = -1;
        bool onMainThread = false;
    };

    RenderedLog() {
        observation = platform::NotificationCenter::defaultCenter().addObserverForName(
            FWTThumbnailRenderedNotification, nullptr, [this](const platform::Notification& n) {
                entries.push_back({n.object, n.userInfo.value(FWTThumbnailIndex, -1).toInt(),
                                   QThread::currentThread() == QCoreApplication::instance()->thread()});
            });
    }
    bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return platform::testing::spinUntil([&] { return entries.size() >= count; }, timeout);
    }

    std::vector<Entry> entries;
    platform::Observation observation;
};

// A project of `frames` captured frames of distinct colours (colourFor(0), colourFor(1), ...).
struct ThumbnailProject {
    explicit ThumbnailProject(int frames, unsigned width = 64, unsigned height = 48, unsigned rate = 12,
                              bool display = true) {
        setDisplayThumbnails(display);
        ok = doc.movie.createQTMovieWithSettings(preset(width, height, rate), artifacts() + "/project.mov", false) == 0;
        for (int n = 0; ok && n < frames; ++n)
            ok = doc.capture(n) == 0;
    }
    FWTVideoTrack* capture() { return doc.movie.theCaptureTrack(); }

    Document doc;
    bool ok = false;
};

// The colour at the middle of the image's biggest representation.
inline QColor centreColour(const DXImage& image) {
    const QImage picture = image.toQImage();
    return picture.isNull() ? QColor() : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

inline ::testing::AssertionResult showsColour(const std::shared_ptr<DXImage>& image, std::array<uint8_t, 3> rgb) {
    if (!image)
        return ::testing::AssertionFailure() << "no image";
    const QColor c = centreColour(*image);
    const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
    if (near(c.red(), rgb[0]) && near(c.green(), rgb[1]) && near(c.blue(), rgb[2]))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << c.red() << "," << c.green() << "," << c.blue() << " instead of "
                                         << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
}

// Waits without running the event loop (so that nothing queued for the main thread runs).
inline bool waitWithoutEvents(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::vector<int> pendingRequests(FWTVideoTrack* track) {
    return track->thumbnailRenderThread()->withTable([](FWTThumbnailTable& t) { return t.requests(); });
}

inline std::vector<int> indexTable(FWTVideoTrack* track) {
    return track->thumbnailRenderThread()->withTable([](FWTThumbnailTable& t) { return t.entries(); });
}

} // namespace fwtest
