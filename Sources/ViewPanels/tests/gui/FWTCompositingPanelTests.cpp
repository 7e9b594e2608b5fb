// The compositing panel against a real movie with undo and a fake live-picture key: choosing,
// replacing, choosing again and removing media each make one undo step; the key colour is
// detected once per window from the first background; keying is on exactly while background
// tracks exist; a file that cannot be imported is reported and leaves nothing behind.
#include "FWTSidebarCompositingController.h"

#include "FWTPanelUsage.h"

#include "FWTMovieTestSupport.h"

#include "FWTCaptureParts.h"

#include "DXImageBrowserView.h"
#include "FWTMovieTrack.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fwtest;

namespace {

// Stands in for the live-picture key. It counts detection calls and returns a preset colour or
// none. It also keeps the last colour, range, feather and keying switch the panel set. Range 150
// and feather 30 are starting values that show whether the panel overwrote them.
struct FakeKey : FWTChromaKeyTexture {
    std::optional<imaging::Color> calculateBestChromaKeyColor() const override {
        ++detections;
        return best;
    }
    void setChromaKeyColor(const imaging::Color& c) override { color = c; }
    void setChromaKeyingRange(int r) override { range = r; }
    void setChromaKeyingFeather(int f) override { feather = f; }
    void setDoChromaKeying(bool on) override { keying = on; }

    std::optional<imaging::Color> best;
    mutable int detections = 0;
    std::optional<imaging::Color> color;
    int range = 150;
    int feather = 30;
    std::optional<bool> keying;
};

class CompositingPanel : public ::testing::Test {
protected:
    // Turns on once-per-window autodetection in the user defaults and creates a movie with one
    // frame inserted inside doc.edit. It then writes three files to a temporary folder: a green
    // a.png, a blue b.png and a c.png that cannot be imported.
    void SetUp() override {
        FWTPanelUsage::setRecorder([this](const QString& c, const QString& l) { events << c + ":" + l; });
        platform::UserDefaults::standardUserDefaults().setBool(true, FWTAutodetectChromakeyColorOnceKey);
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/compositing.mov", false), 0);
        doc.edit([&] { ASSERT_EQ(doc.movie.insertFrame(solidImage(32, 24, 1, 2, 3), 1.0, 1, false), 0); });
        for (const char* name : {"a.png", "b.png"}) {
            QImage image(32, 24, QImage::Format_ARGB32);
            image.fill(name[0] == 'a' ? Qt::green : Qt::blue);
            ASSERT_TRUE(image.save(media.filePath(name)));
        }
        // c.png holds eight header bytes followed by 64 'x' bytes. The import test below expects
        // exactly one error for it.
        QFile broken(media.filePath("c.png"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
        broken.close();

        // Detection will report a colour with green 0.8, which the key-colour test reads back.
        key.best = imaging::Color{0.1f, 0.8f, 0.2f, 1.0f};
        panel.setTheStopMotionMovie(&doc.movie);
        panel.setKeyTexture(&key);
        // Errors and beeps go to counters instead of the screen, so a failed import and a failed
        // detection can be counted.
        panel.presentError = [this](const platform::Error& error) { errors.push_back(error.code()); };
        panel.beep = [this] { ++beeps; };
        // Each side gets its own browser inside a scroll area parented to the window, and each
        // lists the temporary folder, so choose() can select files by title.
        for (FWTMediaSource* source : {panel.backgroundMediaSource(), panel.foregroundMediaSource()}) {
            auto* area = new QScrollArea(&window);
            auto* browser = new DXImageBrowserView;
            area->setWidget(browser);
            source->setImageBrowser(browser);
            source->setImageSource(media.path(), FWTMediaSource::FavoriteFolderSource);
        }
        // Binding and notification registration come last, once the movie, key and sources are in
        // place. The device-change check relies on the registration.
        panel.bindValues();
        panel.registerForNotifications();
    }
    void TearDown() override { FWTPanelUsage::setRecorder(nullptr); }

    // Selects the file in that side's browser and presses its button.
    void choose(bool foreground, const QString& name) {
        // Clears the selection first, so only the named file is selected when the button is
        // pressed. A name that is not listed leaves nothing selected.
        FWTMediaSource* source = foreground ? panel.foregroundMediaSource() : panel.backgroundMediaSource();
        source->imageBrowser()->deselectAll();
        for (unsigned i = 0; i < source->imageItems().size(); ++i)
            if (source->imageItems()[i]->imageTitle() == name)
                source->imageBrowser()->selectItemAtIndex(i);
        panel.chooseMedia(&window, foreground);
    }
    // Empty when no background track is selected; otherwise the file name of the media the track
    // came from.
    QString backgroundPath() const {
        FWTMovieTrack* track = doc.movie.selectedBackgroundTrack();
        return track ? QFileInfo(track->originalMediaFilePath()).fileName() : QString();
    }

    Document doc;
    QTemporaryDir media;
    QWidget window;
    FakeKey key;
    FWTSidebarCompositingController panel;
    QStringList events;
    std::vector<int> errors;
    int beeps = 0;
};

} // namespace

// Undo counts are taken relative to the count after SetUp, so the frame inserted there does not
// affect them.
TEST_F(CompositingPanel, ChooseReplaceAndChooseAgainAreOneUndoStepEach) {
    const int start = doc.undo.undoCount();
    choose(false, "a.png");
    EXPECT_EQ(doc.undo.undoCount(), start + 1);
    EXPECT_EQ(backgroundPath(), "a.png");
    EXPECT_TRUE(panel.backgroundMediaSource()->mediaItemForPath(media.filePath("a.png"))->isUsedInDocument().value());
    EXPECT_EQ(panel.backgroundMediaSource()->automaticButtonTitle(), "Remove Background");

    // Replacing: one step, whose undo brings the first picture back.
    choose(false, "b.png");
    EXPECT_EQ(doc.undo.undoCount(), start + 2);
    EXPECT_EQ(backgroundPath(), "b.png");
    EXPECT_EQ(doc.movie.tracksForRole(FWTMovieTrack::ImageTrackRole).size(), 1u);
    EXPECT_FALSE(panel.backgroundMediaSource()->mediaItemForPath(media.filePath("a.png"))->isUsedInDocument().value());
    doc.undo.undo();
    EXPECT_EQ(backgroundPath(), "a.png");
    doc.undo.redo();
    EXPECT_EQ(backgroundPath(), "b.png");

    // The picture in use chosen again: removed, nothing imported, one step.
    choose(false, "b.png");
    EXPECT_EQ(doc.undo.undoCount(), start + 3);
    EXPECT_FALSE(doc.movie.hasBackgroundTracks());
    EXPECT_EQ(panel.backgroundTrack(), nullptr);
    doc.undo.undo();
    EXPECT_TRUE(doc.movie.hasBackgroundTracks());
    EXPECT_EQ(backgroundPath(), "b.png");
    doc.undo.undo();
    EXPECT_EQ(backgroundPath(), "a.png");

    // Choosing a adds, choosing b removes then adds, and choosing b again removes. The undo and
    // redo calls record no events.
    EXPECT_EQ(events,
              (QStringList{"Added:Background", "Removed:Background", "Added:Background", "Removed:Background"}));
}

// Before any background exists, updateColorPicker sets keying to false explicitly, so the field is
// false rather than unset.
TEST_F(CompositingPanel, KeyColourIsDetectedOnceAndKeyingFollowsTheBackground) {
    panel.updateColorPicker();
    EXPECT_EQ(key.keying, false);
    choose(true, "a.png"); // a foreground neither detects nor keys
    EXPECT_EQ(key.detections, 0);
    EXPECT_EQ(key.keying, false);
    EXPECT_TRUE(doc.movie.hasForegroundTracks());

    choose(false, "a.png");
    EXPECT_EQ(key.detections, 1);
    ASSERT_TRUE(key.color.has_value());
    EXPECT_FLOAT_EQ(key.color->g, 0.8f);
    // Autodetection also sets range 90 and feather 50, replacing the starting 150 and 30.
    EXPECT_EQ(key.range, 90);
    EXPECT_EQ(key.feather, 50);
    EXPECT_TRUE(panel.didChromaKeyAutodetect());
    EXPECT_EQ(key.keying, true);

    // A range the user changed stays at 120 after the second background, because detection, and
    // with it the reset of range and feather, does not run again in this window.
    key.range = 120;
    choose(false, "b.png");
    EXPECT_EQ(key.detections, 1); // once per window
    EXPECT_EQ(key.range, 120);

    // Removing the background and undoing that switch keying off and back on with the background
    // tracks.
    panel.removeBackgroundMedia();
    EXPECT_EQ(key.keying, false);
    doc.undo.undo();
    EXPECT_EQ(key.keying, true);
    // A device change sets keying from the tracks too.
    key.keying.reset();
    // The flag was cleared just before, so true here can only come from the notification handler.
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTSelectedDeviceDidChange);
    EXPECT_EQ(key.keying, true);

    panel.removeForegroundMedia();
    EXPECT_FALSE(doc.movie.hasForegroundTracks());
}

// With no colour detected, each detection command beeps once and leaves the colour and the range
// of 150 untouched. A colour picked by hand is still applied.
TEST_F(CompositingPanel, DetectionFailureBeepsAndKeepsTheColour) {
    key.best.reset();
    panel.calculateBestChromaKeyColorHomeUser();
    panel.calculateBestChromaKeyColorAdvanced();
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(key.color.has_value());
    EXPECT_EQ(key.range, 150);
    panel.userDidPickedColor(imaging::Color{1, 0, 0, 1});
    ASSERT_TRUE(key.color.has_value());
    EXPECT_FLOAT_EQ(key.color->r, 1.0f);
}

// The failed import adds no track, reports one non-zero error code and never runs detection.
TEST_F(CompositingPanel, AFileThatCannotBeImportedIsReportedAndLeavesNothing) {
    const size_t tracks = doc.movie.trackArray().size();
    choose(false, "c.png");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front(), 0);
    EXPECT_EQ(doc.movie.trackArray().size(), tracks);
    EXPECT_FALSE(doc.movie.hasBackgroundTracks());
    EXPECT_EQ(key.detections, 0);
    // Nothing selected and nothing in use: the button does nothing.
    panel.backgroundMediaSource()->imageBrowser()->deselectAll();
    panel.chooseMedia(&window, false);
    EXPECT_EQ(errors.size(), 1u);
}
