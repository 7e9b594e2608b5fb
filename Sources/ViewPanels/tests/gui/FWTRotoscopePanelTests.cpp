// The rotoscope panel against a real movie, an ffmpeg-made reference movie and recorded
// places: where a loaded cue video shows, what the separate window's close box and the stored
// flag do, removing with undo, the load/remove menu items, and a file that does not load.
#include "FWTRotoscopeController.h"

#include "FWTPanelCompositor.h"
#include "FWTPanelUsage.h"

#include "FWTMovieTestSupport.h"

#include "FWTMovieTrack.h"
#include "MenuItem.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fwtest;

namespace {

struct Compositor : FWTPanelCompositor {
    void setBlinkingRunning(bool) override {}
    void setBlinkingInterval(double) override {}
    void setMarkPreviewWhenBlinking(bool) override {}
    bool isCueVideoTrackVisible() const override { return cueVisible; }
    bool cueVisible = false;
};

class RotoscopePanel : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder turns each usage event into "category:label", for example "Added:Video",
        // and TearDown clears it so no later event reaches a finished fixture's list.
        FWTPanelUsage::setRecorder([this](const QString& c, const QString& l) { events << c + ":" + l; });
        // Each test gets a new project movie in the artifacts folder, and
        // createQTMovieWithSettings returns 0 when it succeeds.
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/rotoscope.mov", false), 0);
        reference = dir.filePath("reference.mov");
        const QString ffmpeg = platform::testing::findTool(QStringLiteral("ffmpeg"));
        ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is needed";
        // ffmpeg's lavfi test pattern at 64x48, 6 frames a second for 1 second, gives a six-frame
        // movie; -y overwrites any earlier file of that name.
        ASSERT_EQ(QProcess::execute(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=6",
                                             "-t", "1", "-pix_fmt", "yuv420p", reference}),
                  0);
        // The places only set or read viewOpen and windowOpen, so the tests see where the panel
        // put the cue video without real windows; cueVideoWindowController hands out cueWindow,
        // the object a close notification has to come from.
        FWTRotoscopeController::Places places;
        places.isCueVideoTextureViewOpen = [this] { return viewOpen; };
        places.showCueVideoTextureView = [this] { viewOpen = true; };
        places.hideCueVideoTextureView = [this] { viewOpen = false; };
        places.isCueVideoWindowOpen = [this] { return windowOpen; };
        places.openCueVideoWindow = [this] { windowOpen = true; };
        places.closeCueVideoWindow = [this] { windowOpen = false; };
        places.cueVideoWindowController = [this]() -> QObject* { return &cueWindow; };
        panel.setPlaces(places);
        panel.setTheStopMotionMovie(&doc.movie);
        panel.setCompositor(&compositor);
        // Each presented error is kept by its code, so a test can count failed loads.
        panel.presentError = [this](const platform::Error& error) { errors.push_back(error.code()); };
        panel.registerForNotifications();
    }
    void TearDown() override { FWTPanelUsage::setRecorder(nullptr); }

    // Builds a menu item for the tag, lets the panel validate it, and returns the enabled state
    // with the title the panel gave it, such as {true, "Replace…"} once a cue video is loaded.
    std::pair<bool, QString> validate(int tag) {
        platform::MenuItem item;
        item.setTag(tag);
        const bool enabled = panel.validateMenuItem(&item);
        return {enabled, item.title()};
    }

    Document doc;
    QTemporaryDir dir;
    QString reference;
    QObject cueWindow;
    Compositor compositor;
    FWTRotoscopeController panel;
    // These mirror the two places: the texture view beside the picture and the separate window.
    bool viewOpen = false;
    bool windowOpen = false;
    QStringList events;
    std::vector<int> errors;
};

} // namespace

// With the compositor not showing the layer, a first load puts the cue video in the main window's
// view, and records one "Added:Video" event.
TEST_F(RotoscopePanel, AFirstCueVideoShowsBesideThePicture) {
    EXPECT_EQ(panel.loadButtonTitle(), "Load…");
    EXPECT_EQ(validate(FWTRotoscopeController::LoadTag), std::make_pair(true, QString("Load Movie…")));
    EXPECT_FALSE(validate(FWTRotoscopeController::RemoveTag).first);

    panel.loadMovieFromPath(reference);
    ASSERT_TRUE(errors.empty());
    EXPECT_TRUE(panel.hasSyncVideoTrack());
    EXPECT_EQ(panel.cueVideoTrack(), doc.movie.trackForRoleCueVideoTrack());
    EXPECT_TRUE(panel.showInMainWindow());
    EXPECT_TRUE(viewOpen);
    EXPECT_FALSE(windowOpen);
    EXPECT_EQ(panel.loadButtonTitle(), "Replace…");
    EXPECT_EQ(validate(FWTRotoscopeController::LoadTag), std::make_pair(true, QString("Replace…")));
    EXPECT_TRUE(validate(FWTRotoscopeController::RemoveTag).first);
    EXPECT_EQ(events, QStringList{"Added:Video"});

    // Replacing keeps the one track.
    panel.loadMovieFromPath(reference);
    // A second load of the same file replaces the track, so one track with the cue-video role
    // remains.
    EXPECT_EQ(doc.movie.tracksForRole(FWTMovieTrack::CueVideoSyncRole).size(), 1u);

    // Removing closes both places; undo brings the track back.
    panel.setShowInSeperateWindow(true);
    // Turning on the separate window opens it through the places while the view stays open, so the
    // removal below has to close both.
    EXPECT_TRUE(windowOpen);
    // The removal runs inside doc.edit so that it becomes one undoable step, which doc.undo.undo()
    // reverses below.
    doc.edit([&] { panel.removeSyncVideoTrack(nullptr); });
    EXPECT_FALSE(viewOpen);
    EXPECT_FALSE(windowOpen);
    EXPECT_EQ(panel.cueVideoTrack(), nullptr);
    EXPECT_FALSE(validate(FWTRotoscopeController::RemoveTag).first);
    EXPECT_TRUE(events.contains("Removed:Video"));
    doc.undo.undo();
    // After the undo, the test refreshes the panel's record of the sync tracks before it reads
    // cueVideoTrack again.
    panel.updateHasSyncVideoTracks();
    EXPECT_NE(panel.cueVideoTrack(), nullptr);
}

// The stub compositor reports that the cue layer is already visible, and the panel then turns on
// neither place.
TEST_F(RotoscopePanel, WithTheCompositorShowingTheLayerNothingMoves) {
    compositor.cueVisible = true;
    panel.loadMovieFromPath(reference);
    EXPECT_TRUE(panel.hasSyncVideoTrack());
    EXPECT_FALSE(panel.showInMainWindow());
    EXPECT_FALSE(panel.showInSeperateWindow());
    EXPECT_FALSE(viewOpen);
    EXPECT_FALSE(windowOpen);
}

TEST_F(RotoscopePanel, TheSeparateWindowFollowsTheStoredFlagAndItsCloseBox) {
    panel.loadMovieFromPath(reference);
    // The stored flag lives under "showInMainWindow" and opens the separate window.
    panel.restoreFromDocumentStateDict(
        {{"Controller Status FWTRotoscopeController", QVariantMap{{"showInMainWindow", true}}}});
    EXPECT_TRUE(panel.showInSeperateWindow());
    EXPECT_TRUE(windowOpen);

    // The close box: only the flag changes, and it is stored off.
    windowOpen = false;
    // The sender is cueWindow, the same object the places' cueVideoWindowController returns.
    platform::NotificationCenter::defaultCenter().postNotificationName("CueVideoWindowWillClose", &cueWindow);
    EXPECT_FALSE(panel.showInSeperateWindow());
    QVariantMap state;
    panel.saveToDict(state);
    EXPECT_EQ(state.value("Controller Status FWTRotoscopeController").toMap().value("showInMainWindow"),
              QVariant(false));
    // Another window's close does not reach this panel.
    panel.setShowInSeperateWindow(true);
    // A close sent by any other object leaves the flag on.
    QObject otherWindow;
    platform::NotificationCenter::defaultCenter().postNotificationName("CueVideoWindowWillClose", &otherWindow);
    EXPECT_TRUE(panel.showInSeperateWindow());
}

// A file of plain text bytes fails to load; the panel presents one error, adds no track, keeps
// "Load…" and records no usage event.
TEST_F(RotoscopePanel, AFileThatDoesNotLoadLeavesNoTrack) {
    const QString bad = dir.filePath("bad.mov");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie at all");
    file.close();
    panel.loadMovieFromPath(bad);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(doc.movie.trackForRoleCueVideoTrack(), nullptr);
    EXPECT_EQ(panel.cueVideoTrack(), nullptr);
    EXPECT_EQ(panel.loadButtonTitle(), "Load…");
    EXPECT_FALSE(viewOpen);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(RotoscopePanel, SettingsPopoverOpensAndClosesFromItsButton) {
    QWidget* view = panel.view();
    ASSERT_NE(view, nullptr);
    view->show();
    auto* button = view->findChild<QPushButton*>("rotoscopeSettingsButton");
    ASSERT_NE(button, nullptr);
    panel.viewSettingsButtonPressed(button);
    ASSERT_NE(panel.rotoscopePopOver(), nullptr);
    ASSERT_NE(panel.rotoscopePopOver()->popover(), nullptr);
    EXPECT_TRUE(panel.rotoscopePopOver()->popover()->isVisible());
    panel.viewSettingsButtonPressed(button); // a second press dismisses it
    // Runs any deleteLater queued when the popover was dismissed, before the test checks that the
    // controller no longer holds it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.rotoscopePopOver(), nullptr);
    // It opens again with the same content.
    panel.viewSettingsButtonPressed(button);
    ASSERT_NE(panel.rotoscopePopOver(), nullptr);
    EXPECT_TRUE(panel.rotoscopePopOver()->popover()->isVisible());
    // The popover is dismissed so that the test leaves nothing visible behind.
    panel.rotoscopePopOver()->dismiss();
}
