#pragma once
// A document for the timeline's tests: a project of small frames with an undo manager, a
// stand-in preview movie with a dirty range, and a timeline on Qt's offscreen platform that
// is painted into QImages and probed pixel by pixel in the content's unflipped points.
#include "FWTTimelineView.h"

#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMoviePreset.h"
#include "FWTMovieWindowDelegate.h"

#include "Bitmap.h"
#include "EventLoopSpin.h"
#include "Image.h"
#include "NotificationCenter.h"
#include "Object.h"
#include "TestEnvironment.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace fwtimelinetest {

class QuietWindow : public FWTMovieWindowDelegate {
public:
    void beginGroupedProgressMode(const QString&) override {}
    void setProgress(double, int, int) override {}
    void endGroupedProgressMode() override {}
    bool askUserIfOpenNewerFWTDocument(const QString&) override { return false; }
    void showAlert(const QString& title, const QString&, const QString&) override { alerts << title; }
    void setupCaptureSource() override {}
    void updateCueVideoTextureView() override {}
    void saveDocument() override {}
    QStringList alerts;
};

// What the timeline reads of the preview movie: its dirty range.
class DirtyRange : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(bool previewIsDirty READ previewIsDirty)
    Q_PROPERTY(int previewDirtyStart READ previewDirtyStart)
    Q_PROPERTY(int previewDirtyEnd READ previewDirtyEnd)
public:
    bool previewIsDirty() const { return m_end > m_start; }
    int previewDirtyStart() const { return m_start; }
    int previewDirtyEnd() const { return m_end; }
    void setRange(int start, int end) {
        willChange(QStringLiteral("previewDirtyStart"));
        willChange(QStringLiteral("previewDirtyEnd"));
        m_start = start;
        m_end = end;
        didChange(QStringLiteral("previewDirtyEnd"));
        didChange(QStringLiteral("previewDirtyStart"));
    }

private:
    int m_start = 0;
    int m_end = 0;
};

inline imaging::Image solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::ARGB);
    bitmap.fill({r, g, b, 255});
    return imaging::Image::fromBitmap(std::move(bitmap));
}

inline QString artifacts() {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("timeline"));
    QDir().mkpath(dir);
    return dir;
}

struct Document {
    explicit Document(unsigned frameRate = 25, unsigned width = 64, unsigned height = 48) {
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        movie.setWindowController(&window);
        QVariantMap settings{{FWTDocumentSettingWidth, width},
                             {FWTDocumentSettingHeight, height},
                             {FWTDocumentSettingFrameRate, frameRate},
                             {FWTDocumentSettingPixelAspectRatio, 1.0},
                             {FWTDocumentSettingStartTimeCode, QStringLiteral("00:00:00:00")}};
        EXPECT_EQ(movie.createQTMovieWithSettings(std::make_shared<FWTMoviePreset>(settings),
                                                  artifacts() + "/timeline.mov", false),
                  0);
    }
    ~Document() { movie.closeDocument(); }

    // `count` frames of one colour at the cut point.
    void capture(unsigned count, uint8_t r = 120, uint8_t g = 140, uint8_t b = 160) {
        undo.beginUndoGrouping();
        EXPECT_EQ(
            movie.insertFrame(solid(int(movie.movieWidth()), int(movie.movieHeight()), r, g, b), 1.0, count, false), 0);
        undo.endUndoGrouping();
    }

    void addMarker(int start, int end, const QString& text, int colour, const QString& description = {}) {
        QVariantList markers = movie.markersArray();
        QVariantMap m{{FWTMarkerFrameStartKey, start},
                      {FWTMarkerFrameEndKey, end},
                      {FWTMarkerTextKey, text},
                      {FWTMarkerColorKey, colour},
                      {FWTMarkerVisibleInTimelineKey, true}};
        if (!description.isEmpty())
            m.insert(FWTMarkerDescriptionKey, description);
        markers << m;
        movie.setMarkersArray(markers);
        platform::NotificationCenter::defaultCenter().postNotificationName(FWTMarkersDidChangeNotification);
    }

    platform::UndoManager undo;
    QuietWindow window;
    FWTMovie movie;
};

// The user defaults the bands depend on, set for one test and put back after it.
struct MagnificationDefaults {
    MagnificationDefaults(bool on, double zoom) {
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setBool(on, FWTTimelineMagnificationDefaultsKey);
        d.setDouble(zoom, FWTTimelineZoomFactorDefaultsKey);
    }
    ~MagnificationDefaults() {
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.removeObjectForKey(FWTTimelineMagnificationDefaultsKey);
        d.removeObjectForKey(FWTTimelineZoomFactorDefaultsKey);
    }
};

// The timeline painted into an image of its viewport; pixels addressed in content points
// with y upwards.
struct Picture {
    Picture(FWTTimelineView& view) : view(view), image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied) {
        image.fill(Qt::black);
        QPainter p(&image);
        view.drawRect(p, view.visibleRect());
    }
    // Kept under build/test-artifacts/timeline/<test>/ for a look.
    void save(const QString& name) const { image.save(artifacts() + "/" + name + ".png"); }
    QColor at(double x, double y) const {
        const int column = int(std::floor(x - view.scrollX()));
        const int row = int(std::floor(view.contentSize().height() - y - 1e-9));
        return image.pixelColor(column, row);
    }
    FWTTimelineView& view;
    QImage image;
};

} // namespace fwtimelinetest
