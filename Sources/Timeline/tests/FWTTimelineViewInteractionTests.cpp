// The timeline's hands: hit testing, click zones, the cut-point handle, context menus,
// marker and track drags with their undo points, frame drops, and pointer tracking.
#include "FWTTimelineViewTestSupport.h"

#include "FWTMarkerController.h"
#include "FWTSoundTrack.h"

#include "Menu.h"
#include "MenuItem.h"
#include "MovieTypes.h"

#include <QBuffer>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include <map>

using namespace fwtimelinetest;

namespace {

// A mono 16-bit WAV of `seconds` of a tone.
QByteArray toneWav(double seconds) {
    // 8000 samples per second of a 220 Hz sine at amplitude 9000, which fits in a signed 16-bit
    // sample. For example, 2 s gives 16000 samples, which is 32000 bytes of data.
    const int rate = 8000;
    QByteArray pcm;
    for (int i = 0; i < int(seconds * rate); ++i) {
        const auto v = int16_t(9000 * std::sin(2 * M_PI * 220 * i / rate));
        // Each sample is stored as two bytes, low byte first, as WAV expects.
        pcm.append(char(v & 0xff));
        pcm.append(char((v >> 8) & 0xff));
    }
    QByteArray wav("RIFF");
    const auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    const auto le16 = [&](uint16_t v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    // The RIFF size counts everything after this field: 36 header bytes plus the data, so 32036
    // for 2 s.
    le32(uint32_t(36 + pcm.size()));
    wav.append("WAVEfmt ");
    // The fmt chunk is 16 bytes: format 1 (PCM), 1 channel, the sample rate, 2 bytes per sample
    // per second, block align 2 and 16 bits per sample.
    le32(16);
    le16(1);
    le16(1);
    le32(rate);
    le32(rate * 2);
    le16(2);
    le16(16);
    wav.append("data");
    // The data chunk's size is the PCM byte count, followed by the samples themselves.
    le32(uint32_t(pcm.size()));
    wav.append(pcm);
    return wav;
}

// Each test gets a 1000×160 timeline over a 20-frame movie with no selection and a marker
// controller attached. The view is shown but kept off screen, so it has real geometry. The
// context-menu hook records each item's enabled state and counts the menus opened.
class TimelineInteraction : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(1000, 160);
        view.setKeyWindowOverride(true);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        doc.capture(20);
        doc.movie.deselect();
        doc.movie.setMarkerController(&markers);
        view.setStopMotionMovie(&doc.movie);
        view.windowHooks().popUpContextMenu = [this](QMenu* menu, QPoint) {
            menuStates.clear();
            for (QAction* action : menu->actions())
                if (auto* item = qobject_cast<platform::MenuItem*>(action))
                    menuStates[item->tag() ? QString::number(item->tag()) : item->actionName()] = item->isEnabled();
            ++menus;
        };
    }
    // The middle of a frame's cell, of a slot in the ruler and in the marker strip.
    QPointF frameCell(int frame) const {
        // Frames are numbered from 1 and slots from the origin, so frame f sits in slot
        // originIndex + f − 1. The point is 2 below the capture row's top, so it lies inside the
        // cell.
        return view.frameSlots()
            .rect(view.originIndex() + frame - 1)
            .translated(0, view.rectForCaptureTrack().y() + 2)
            .center();
    }
    // A point 6 below the top of the ruler, at the centre of the given slot.
    QPointF inRuler(int slot) const { return {view.frameSlots().rect(slot).center().x(), view.rectForRuler().y() + 6}; }
    QPointF inMarkers(double x) const { return {x, view.rectForMarkers().y() + 6}; }
    // One gesture, one undo group (the program groups by event).
    template <typename F>
    void gesture(F&& f) {
        // The undo group wraps the whole gesture, so the undo counts below show one entry per
        // gesture or none.
        doc.undo.beginUndoGrouping();
        f();
        doc.undo.endUndoGrouping();
    }
    int marker(int index, const QString& key) const {
        return doc.movie.markersArray().at(index).toMap().value(key).toInt();
    }
    // Writes the tone into the artifacts folder, imports it as the soundtrack at 0 and returns the
    // first sound track. It returns null if that track is not a FWTSoundTrack.
    FWTSoundTrack* importSound(double seconds) {
        const QString path = artifacts() + "/tone.wav";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toneWav(seconds));
        file.close();
        EXPECT_EQ(doc.movie.importMediaFromFilePath(path, FWTMovieTrack::SoundTrackRole, 0, false, false), 0);
        return dynamic_cast<FWTSoundTrack*>(doc.movie.firstTrackForRole(FWTMovieTrack::SoundTrackRole));
    }

    // The members are built in declaration order. The marker controller needs doc's movie, so doc
    // comes first. The view comes last, after everything it is given in SetUp.
    MagnificationDefaults defaults{false, 1.0};
    // 25 is the rate the time checks below divide by.
    Document doc{25};
    FWTMarkerController markers{&doc.movie};
    FWTTimelineView view;
    std::map<QString, bool> menuStates;
    int menus = 0;
};

} // namespace

TEST_F(TimelineInteraction, HitTestingFindsSlotsBoundariesAndTheCapturedFallBacks) {
    struct Case {
        double x;
        bool dragging;
        bool captured;
        int expected;
    };
    // 20 frames, no origin: slot i spans 40 + 8i … 48 + 8i; frame 20 ends at 200.
    const Case cases[] = {
        {44, false, false, 1},  {48, false, false, 1},  {52, false, false, 2},  {10, false, false, -1},
        {43, true, false, 0},   {44, true, false, 1},   {47, true, false, 1},   {52, true, false, 2},
        {10, false, true, 0},   {10, true, true, 0},    {300, false, true, 20}, {300, true, true, 20},
        {204, false, true, -1}, {196, false, true, 20}, {199, true, true, 20},
    };
    // Without dragging, a point names the frame whose slot holds it; 48, the edge shared by slots
    // 0 and 1, still names frame 1. While dragging, it names the nearest boundary: 43 gives 0, and
    // 44, the middle of slot 0, already gives 1. With the captured flag, points off the left or
    // right fall back to 0 or 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " dragging " << c.dragging << " captured " << c.captured);
        EXPECT_EQ(view.indexOfFrameAtPoint(QPointF(c.x, 20), c.dragging, c.captured), c.expected);
    }
    double inset = -1;
    // At x = 44 the point is half a frame into slot 0, and the inset reports that half frame as
    // time: 0.5 / 25 = 0.02 s.
    EXPECT_EQ(view.indexOfFrameAtPoint(QPointF(44, 20), false, false, &inset), 1);
    EXPECT_DOUBLE_EQ(inset, 0.5 / 25);
    // Time under the pointer: half way into frame 3 is 2.5 frames.
    EXPECT_DOUBLE_EQ(view.movieTimeAtMouseLocation(QPointF(60, 20)), 2.5 / 25);
}

TEST_F(TimelineInteraction, ClicksShowAndSelectFramesAndTheRulerMovesTheCutPoint) {
    // Through real mouse events on the viewport.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.viewportPoint(frameCell(5)).toPoint());
    // A plain click on a frame shows it and makes it the whole selection.
    EXPECT_EQ(doc.movie.frameView(), 5);
    EXPECT_EQ(doc.movie.selectionStart(), 5);
    EXPECT_EQ(doc.movie.selectionEnd(), 5);
    // Shift-click extends the selection from 5 to the clicked frame 9.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, view.viewportPoint(frameCell(9)).toPoint());
    EXPECT_EQ(doc.movie.selectionStart(), 5);
    EXPECT_EQ(doc.movie.selectionEnd(), 9);
    // Inside the selection: shows the frame, keeps the selection.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.viewportPoint(frameCell(7)).toPoint());
    EXPECT_EQ(doc.movie.frameView(), 7);
    EXPECT_EQ(doc.movie.selectionStart(), 5);
    EXPECT_EQ(doc.movie.selectionEnd(), 9);
    // The ruler moves the cut point.
    view.mouseDownAt(inRuler(11), Qt::NoModifier, 1); // slot 11 is frame 12
    view.mouseUpAt(inRuler(11));
    EXPECT_EQ(doc.movie.frameView(), 12);
}

TEST_F(TimelineInteraction, ThePlayheadDraggedBeforeTheFirstAndPastTheLastFrame) {
    // Starting from frame 10, the drags test both ends: left of the first slot and right of frame
    // 20's end at 200.
    doc.movie.setFrameView(10);
    const QPointF handle = view.rectForPlayhead().center();
    view.mouseDownAt(handle, Qt::NoModifier, 1);
    EXPECT_TRUE(view.isMouseDownInPlayhead());
    // x = 12 lies before the first slot, so the playhead clamps to 0 and the cut point follows it.
    view.mouseDraggedTo(QPointF(12, handle.y()), Qt::NoModifier);
    EXPECT_EQ(doc.movie.frameView(), 0);
    EXPECT_EQ(doc.movie.cutPoint(), 0);
    // x = 600 is well past 200, so both values clamp to the last frame, 20.
    view.mouseDraggedTo(QPointF(600, handle.y()), Qt::NoModifier);
    EXPECT_EQ(doc.movie.frameView(), 20);
    EXPECT_EQ(doc.movie.cutPoint(), 20);
    view.mouseUpAt(QPointF(600, handle.y()));
    EXPECT_FALSE(view.isMouseDownInPlayhead());
}

TEST_F(TimelineInteraction, ContextMenusEnableTheMarkerItemsByWhatIsUnderThePointer) {
    doc.addMarker(4, 8, QStringLiteral("Walk"), 2);
    // On the marker in the ruler (frame 6).
    view.rightMouseDownAt(inRuler(5), Qt::NoModifier);
    ASSERT_EQ(menus, 1);
    EXPECT_FALSE(menuStates["4501"]);
    EXPECT_TRUE(menuStates["4502"]);
    EXPECT_TRUE(menuStates["4503"]);
    // Beside it in the marker strip.
    view.rightMouseDownAt(inMarkers(view.frameSlots().rect(14).center().x()), Qt::NoModifier);
    ASSERT_EQ(menus, 2);
    EXPECT_TRUE(menuStates["4501"]);
    EXPECT_FALSE(menuStates["4502"]);
    // Control-click acts as a right click; on a frame it opens the frame menu.
    view.mouseDownAt(frameCell(3), Qt::ControlModifier, 1);
    ASSERT_EQ(menus, 3);
    EXPECT_TRUE(menuStates.count(QStringLiteral("deleteSelection:")));
    EXPECT_EQ(doc.movie.frameView(), 3);
}

TEST_F(TimelineInteraction, DoubleClicksOnTheMarkerStripAddOrEditMarkers) {
    // Time units are set to frames so the sheet shows frame numbers, which the "11" below relies
    // on.
    doc.movie.setIsTimeUnitFrames(true);
    doc.addMarker(4, 8, QStringLiteral("Walk"), 2);
    // A double click on empty strip at slot 11 (frame 12) opens a new-marker sheet (index −1)
    // whose fields include 11.
    view.mouseDownAt(inMarkers(view.frameSlots().rect(11).center().x()), Qt::NoModifier, 2);
    EXPECT_TRUE(markers.isSheetOpen());
    EXPECT_EQ(markers.currentMarkerIndex(), -1);
    bool startsBeforeFrame12 = false;
    for (const QVariant& v : markers.sheetContent())
        startsBeforeFrame12 |= v.toString() == QLatin1String("11");
    EXPECT_TRUE(startsBeforeFrame12);
    markers.cancelEditMarkerSheet();
    // Slot 6 is frame 7, inside the marker, so the double click edits marker 0. Afterwards no
    // marker is left selected.
    view.mouseDownAt(inMarkers(view.frameSlots().rect(6).center().x()), Qt::NoModifier, 2);
    EXPECT_TRUE(markers.isSheetOpen());
    EXPECT_EQ(markers.currentMarkerIndex(), 0);
    EXPECT_EQ(view.indexOfSelectedMarker(), -1);
}

TEST_F(TimelineInteraction, MarkerHandlesStopAtTheirLimitsWithOneUndoPoint) {
    doc.addMarker(4, 8, QStringLiteral("A"), 1);
    doc.addMarker(12, 15, QStringLiteral("B"), 3);
    const double y = view.rectForMarkers().y() + 6;
    // boundaryX(b) is one point inside slot b's left edge, so a drop there lands on boundary b.
    const auto boundaryX = [&](int b) { return view.frameSlots().rect(b).x() + 1; };
    const int undoBefore = doc.undo.undoCount();

    // Every drag is down, halfway, target, up, inside one undo group.
    const auto drag = [&](QPointF from, QPointF to) {
        gesture([&] {
            view.mouseDownAt(from, Qt::NoModifier, 1);
            view.mouseDraggedTo((from + to) / 2, Qt::NoModifier);
            view.mouseDraggedTo(to, Qt::NoModifier);
            view.mouseUpAt(to);
        });
    };
    // The end handle sits 2 points inside the marker's last slot, and the start handle 2 points
    // inside its first.
    const auto endHandle = [&](int end) { return QPointF(view.frameSlots().rect(end - 1).right() - 2, y); };
    const auto startHandle = [&](int start) { return QPointF(view.frameSlots().rect(start).x() + 2, y); };

    // A's end handle right into B stops at B's start; one undo point for the gesture.
    drag(endHandle(8), QPointF(boundaryX(18), y));
    EXPECT_EQ(marker(0, FWTMarkerFrameEndKey), 12);
    EXPECT_EQ(doc.undo.undoCount(), undoBefore + 1);
    EXPECT_EQ(view.markerSelection(), 0);
    EXPECT_EQ(view.indexOfSelectedMarker(), -1);
    // Its start handle right past the end stops one frame before the end.
    drag(startHandle(4), QPointF(boundaryX(19), y));
    EXPECT_EQ(marker(0, FWTMarkerFrameStartKey), 11);
    EXPECT_EQ(marker(0, FWTMarkerFrameEndKey), 12);
    doc.undo.undo();
    EXPECT_EQ(marker(0, FWTMarkerFrameStartKey), 4);
    // Its end handle left past the start stops one frame after the start.
    drag(endHandle(12), QPointF(boundaryX(1), y));
    EXPECT_EQ(marker(0, FWTMarkerFrameEndKey), 5);
    // B dragged whole into A stops at A's end and keeps its length; then right by three.
    drag(QPointF(view.frameSlots().rect(13).center().x(), y), QPointF(view.frameSlots().rect(1).center().x(), y));
    EXPECT_EQ(marker(1, FWTMarkerFrameStartKey), 5);
    EXPECT_EQ(marker(1, FWTMarkerFrameEndKey), 8);
    drag(QPointF(view.frameSlots().rect(6).center().x(), y), QPointF(view.frameSlots().rect(9).center().x(), y));
    EXPECT_EQ(marker(1, FWTMarkerFrameStartKey), 8);
    EXPECT_EQ(marker(1, FWTMarkerFrameEndKey), 11);
    // Five gestures were made and one was undone, leaving four undo points.
    EXPECT_EQ(doc.undo.undoCount(), undoBefore + 4);

    // Undo takes the gestures back one by one.
    doc.undo.undo();
    EXPECT_EQ(marker(1, FWTMarkerFrameStartKey), 5);
    doc.undo.undo();
    EXPECT_EQ(marker(1, FWTMarkerFrameStartKey), 12);
    doc.undo.undo();
    EXPECT_EQ(marker(0, FWTMarkerFrameEndKey), 12);
}

TEST_F(TimelineInteraction, APressWithoutMovementChangesNothingAndMakesNoUndoPoint) {
    doc.addMarker(4, 8, QStringLiteral("A"), 1);
    doc.movie.setFrameView(15);
    const int undoBefore = doc.undo.undoCount();
    // The press lands on A's start handle at slot 4, and the drag is to the same point.
    const QPointF p(view.frameSlots().rect(4).x() + 2, view.rectForMarkers().y() + 6);
    gesture([&] {
        view.mouseDownAt(p, Qt::NoModifier, 1);
        view.mouseDraggedTo(p, Qt::NoModifier);
        view.mouseUpAt(p);
    });
    EXPECT_EQ(doc.undo.undoCount(), undoBefore);
    EXPECT_EQ(marker(0, FWTMarkerFrameStartKey), 4);
    // A press in the marker strip leaves the movie frame at 15.
    EXPECT_EQ(doc.movie.movieFrame(), 15);
}

TEST_F(TimelineInteraction, TheFirstMarkerReachesTheMovieStartWhenATrackStartsEarlier) {
    FWTSoundTrack* sound = importSound(4);
    ASSERT_NE(sound, nullptr);
    // A −1 s offset makes the sound start 25 frames before the movie, so the origin becomes 25 and
    // frame 1 moves to slot 25.
    sound->setTrackOffset(-1, true);
    view.updateView();
    ASSERT_EQ(view.originIndex(), 25);
    doc.addMarker(3, 6, QStringLiteral("A"), 1);
    const double y = view.rectForMarkers().y() + 6;
    const int o = view.originIndex();
    view.mouseDownAt(QPointF(view.frameSlots().rect(o + 3).x() + 2, y), Qt::NoModifier, 1);
    ASSERT_EQ(view.markerSelection(), 1);
    // Slot o − 10 lies before the movie's first frame. The marker stops at boundary 0, ten slots
    // short of where it was dragged.
    view.mouseDraggedTo(QPointF(view.frameSlots().rect(o - 10).x() + 1, y), Qt::NoModifier);
    view.mouseUpAt(QPointF(view.frameSlots().rect(o - 10).x() + 1, y));
    // Frame positions count from the first frame: boundary 0, not the origin's 25.
    EXPECT_EQ(marker(0, FWTMarkerFrameStartKey), 0);
}

TEST_F(TimelineInteraction, OptionDraggingTheSoundtrackSlidesItWithOneUndoPoint) {
    FWTSoundTrack* sound = importSound(2);
    ASSERT_NE(sound, nullptr);
    const QRectF row = view.rectForSoundTrack();
    // The press is 6 points above the bottom of the sound row, at slot 10.
    const QPointF p(view.frameSlots().rect(10).center().x(), row.y() + row.height() - 6);
    const int undoBefore = doc.undo.undoCount();

    // Pressed with Option and released within 2 points: nothing changes.
    gesture([&] {
        // With Option held, the press starts a soundtrack drag at once. A move of 1 point stays
        // under the 2-point threshold, so the release changes nothing and adds no undo point.
        view.mouseDownAt(p, Qt::AltModifier, 1);
        EXPECT_TRUE(view.isDraggingSoundtrack());
        view.mouseDraggedTo(p + QPointF(1, 0), Qt::AltModifier);
        view.mouseUpAt(p + QPointF(1, 0));
    });
    EXPECT_FALSE(view.isDraggingSoundtrack());
    EXPECT_EQ(doc.undo.undoCount(), undoBefore);
    EXPECT_DOUBLE_EQ(sound->offset(), 0);

    // Forty points right: five frames, 0.2 s at 25 fps.
    gesture([&] {
        view.mouseDownAt(p, Qt::AltModifier, 1);
        view.mouseDraggedTo(p + QPointF(20, 0), Qt::AltModifier);
        view.mouseDraggedTo(p + QPointF(40, 0), Qt::AltModifier);
        view.mouseUpAt(p + QPointF(40, 0));
    });
    EXPECT_NEAR(sound->offset(), 0.2, 1e-9);
    EXPECT_EQ(doc.undo.undoCount(), undoBefore + 1);
    doc.undo.undo();
    // After undo the offset is read from the movie's current sound track.
    EXPECT_NEAR(doc.movie.firstTrackForRole(FWTMovieTrack::SoundTrackRole)->offset(), 0, 1e-9);
}

TEST_F(TimelineInteraction, FrameSelectionsDropWithinTheDocumentAndFromAnother) {
    const QUrl url = QUrl::fromLocalFile(artifacts() + "/timeline.mov");
    Document other(25);
    other.capture(5, 10, 200, 10);
    const QUrl otherUrl = QUrl::fromLocalFile(artifacts() + "/other.mov");
    // The hooks give this view a document URL and resolve both URLs to their movies. Any other URL
    // gives null.
    view.windowHooks().documentUrl = [url] { return url; };
    view.windowHooks().movieForDocumentUrl = [&](const QUrl& u) -> FWTMovie* {
        return u == url ? &doc.movie : u == otherUrl ? &other.movie : nullptr;
    };
    // Each call builds fresh mime data carrying the three keys a frame drag carries, owned by the
    // returned pointer.
    const auto selection = [&](const QUrl& from, int s, int e) {
        auto* data = new QMimeData;
        data->setData(FWTFrameSelectionMimeType,
                      FWTTimelineView::encodeFrameSelection(
                          {{"FileURL", from.toString()}, {"SelectionStart", s}, {"SelectionEnd", e}}));
        return std::unique_ptr<QMimeData>(data);
    };
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;

    // Frames 8–10 moved to cut point 1 become frames 2–4.
    doc.movie.setCutPoint(1);
    auto move = selection(url, 8, 10);
    EXPECT_EQ(view.dropActionFor(move.get(), both, true), Qt::MoveAction);
    ASSERT_TRUE(view.performDrop(move.get(), both, true));
    EXPECT_EQ(doc.movie.frameCount(), 20u);
    EXPECT_EQ(doc.movie.selectionStart(), 2);
    EXPECT_EQ(doc.movie.selectionEnd(), 4);
    // Duplicated to cut point 10 they become 11–13.
    doc.movie.setCutPoint(10);
    // The copy takes whatever frames now sit at 8…10 and inserts them at cut point 10. That gives
    // 23 frames with 11…13 selected.
    auto copy = selection(url, 8, 10);
    ASSERT_TRUE(view.performDrop(copy.get(), Qt::CopyAction, true));
    EXPECT_EQ(doc.movie.frameCount(), 23u);
    EXPECT_EQ(doc.movie.selectionStart(), 11);
    EXPECT_EQ(doc.movie.selectionEnd(), 13);

    // From another document: copied after the cut point, the source deselected and whole.
    other.movie.setSelectionStart(2);
    other.movie.setSelectionEnd(3);
    doc.movie.setCutPoint(5);
    auto foreign = selection(otherUrl, 2, 3);
    EXPECT_EQ(view.dropActionFor(foreign.get(), both, true), Qt::CopyAction);
    ASSERT_TRUE(view.performDrop(foreign.get(), both, true));
    EXPECT_EQ(doc.movie.frameCount(), 25u);
    EXPECT_EQ(doc.movie.selectionStart(), 6);
    EXPECT_EQ(doc.movie.selectionEnd(), 7);
    EXPECT_FALSE(other.movie.hasSelection());
    EXPECT_EQ(other.movie.frameCount(), 5u);
}

TEST_F(TimelineInteraction, ForeignAndForgedSelectionsAreRefused) {
    const QUrl url = QUrl::fromLocalFile(artifacts() + "/timeline.mov");
    view.windowHooks().movieForDocumentUrl = [&](const QUrl& u) -> FWTMovie* {
        return u == url ? &doc.movie : nullptr;
    };
    const auto selection = [&](QVariantMap plist) {
        auto* data = new QMimeData;
        data->setData(FWTFrameSelectionMimeType, FWTTimelineView::encodeFrameSelection(plist));
        return std::unique_ptr<QMimeData>(data);
    };
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    doc.movie.setCutPoint(2);
    // From another process: refused, whatever it names.
    auto fromOutside = selection({{"FileURL", url.toString()}, {"SelectionStart", 3}, {"SelectionEnd", 4}});
    // With the false flag, the drop is refused even though the URL names this document.
    EXPECT_EQ(view.dropActionFor(fromOutside.get(), both, false), Qt::IgnoreAction);
    EXPECT_FALSE(view.performDrop(fromOutside.get(), both, false));
    // Ranges the source does not have, a missing key, an unknown document, no document.
    const QVariantMap bad[] = {
        {{"FileURL", url.toString()}, {"SelectionStart", 15}, {"SelectionEnd", 40}},
        {{"FileURL", url.toString()}, {"SelectionStart", 0}, {"SelectionEnd", 3}},
        {{"FileURL", url.toString()}, {"SelectionStart", 6}, {"SelectionEnd", 5}},
        {{"FileURL", url.toString()}, {"SelectionStart", 3}},
        {{"FileURL", QUrl::fromLocalFile("/nowhere.mov").toString()}, {"SelectionStart", 3}, {"SelectionEnd", 4}},
        {},
    };
    for (const QVariantMap& plist : bad) {
        auto data = selection(plist);
        EXPECT_FALSE(view.performDrop(data.get(), both, true));
    }
    EXPECT_EQ(doc.movie.frameCount(), 20u);
    // Undecodable bytes are no selection either.
    QMimeData junk;
    // The length 9 is passed explicitly because the bytes begin with a NUL.
    junk.setData(FWTFrameSelectionMimeType, QByteArray("\x00\x01garbage", 9));
    EXPECT_FALSE(view.performDrop(&junk, both, true));
}

TEST_F(TimelineInteraction, DroppedPicturesAndFilesGoToTheImporter) {
    QStringList imported;
    std::vector<QSize> sizes;
    // The hook records the paths and reads each picture's size while its file still exists. It
    // then calls done, as the importer would on finishing.
    view.windowHooks().importFiles = [&](const QStringList& paths, std::function<void()> done) {
        imported << paths;
        for (const QString& path : paths)
            sizes.push_back(QImage(path).size());
        done();
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.tif")});
    EXPECT_EQ(view.dropActionFor(&files, Qt::CopyAction, false), Qt::CopyAction);
    EXPECT_TRUE(view.performDrop(&files, Qt::CopyAction, false));
    EXPECT_EQ(imported, (QStringList{"/tmp/a.png", "/tmp/b.tif"}));

    // Picture data becomes one picture file for the importer.
    imported.clear();
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QMimeData image;
    image.setData(QStringLiteral("image/png"), png);
    EXPECT_TRUE(view.performDrop(&image, Qt::CopyAction, false));
    ASSERT_EQ(imported.size(), 1);
    EXPECT_TRUE(imported.first().endsWith(QLatin1String(".png")));
    EXPECT_EQ(sizes.back(), QSize(8, 6));
    // Once imported, the picture's file is gone.
    EXPECT_FALSE(QFile::exists(imported.first()));
    // Empty picture data fails.
    QMimeData empty;
    empty.setData(QStringLiteral("image/png"), QByteArray());
    EXPECT_FALSE(view.performDrop(&empty, Qt::CopyAction, false));
}

// The hook stands in for the system drag. It reads what the drag carries and checks the state
// while the drag runs.
TEST_F(TimelineInteraction, AFramePressStartsADragOnlyBeyondSixPoints) {
    int drags = 0;
    QVariantMap carried;
    view.windowHooks().documentUrl = [] { return QUrl::fromLocalFile("/projects/walk.mov"); };
    view.windowHooks().runDrag = [&](QMimeData* data, const QImage& image, QPoint) {
        ++drags;
        carried = FWTTimelineView::decodeFrameSelection(data->data(FWTFrameSelectionMimeType));
        EXPECT_TRUE(view.isDraggingFrames());
        EXPECT_EQ(image.size(), QSize(36 + 10, 48 + 10)); // the 40 × 40 badge adds a quarter
        return Qt::IgnoreAction;
    };
    doc.movie.setSelectionStart(4);
    doc.movie.setSelectionEnd(6);
    const QPointF p = frameCell(5);
    // The press falls inside the selection 4…6. A 5-point move starts no drag; 7 points exceeds
    // six and starts one.
    view.mouseDownAt(p, Qt::NoModifier, 1);
    view.mouseDraggedTo(p + QPointF(5, 0), Qt::NoModifier);
    EXPECT_EQ(drags, 0);
    view.mouseDraggedTo(p + QPointF(7, 0), Qt::NoModifier);
    EXPECT_EQ(drags, 1);
    // After runDrag returns, the view is no longer dragging frames.
    EXPECT_FALSE(view.isDraggingFrames());
    EXPECT_EQ(carried.value("FileURL").toString(), QStringLiteral("file:///projects/walk.mov"));
    EXPECT_EQ(carried.value("SelectionStart").toInt(), 4);
    EXPECT_EQ(carried.value("SelectionEnd").toInt(), 6);
    view.mouseUpAt(p + QPointF(7, 0));
}

TEST_F(TimelineInteraction, PointerTrackingMagnifiesAndTheWatchdogEndsIt) {
    // This local setting turns magnification on for this test only. The fixture's member keeps it
    // off for the rest.
    MagnificationDefaults on(true, 1.0);
    QPointF pointer(300, 40);
    // The view asks this source for the pointer, so the test can move the pointer without events.
    view.setPointerLocationSource([&] { return pointer; });
    view.mouseEnteredAtPoint(pointer);
    EXPECT_TRUE(view.isMagnifying());
    EXPECT_TRUE(view.isTrackingMouse());
    // Moving the animation to 500 ms gives a factor near 1 at once.
    view.magnificationAnimation()->setCurrentTime(500);
    view.mouseMovedToPoint(pointer);
    EXPECT_GT(view.frameSlots().effectiveFactor(), 0.99);
    // Holding Option turns it off at once.
    view.modifiersChanged(Qt::AltModifier);
    EXPECT_EQ(view.frameSlots().effectiveFactor(), 0);
    view.modifiersChanged(Qt::NoModifier);
    EXPECT_GT(view.frameSlots().effectiveFactor(), 0.99);
    // The pointer left without an exit event: the watchdog ends the tracking.
    pointer = QPointF(300, -50);
    // With the pointer 50 points above the view, one timer tick ends tracking and magnification.
    view.trackMouseTimer();
    EXPECT_FALSE(view.isTrackingMouse());
    EXPECT_FALSE(view.isMagnifying());
}

TEST_F(TimelineInteraction, HoveringNearTheRightEdgeScrollsWithARampingSpeed) {
    // Many frames make the content wider than the view, so there is room to scroll right.
    doc.capture(400);
    view.scrollToX(0);
    const QRectF visible = view.visibleRect();
    ASSERT_LT(visible.right(), view.contentSize().width());
    QPointF pointer;
    view.setPointerLocationSource([&] { return pointer; });
    std::vector<double> steps;
    // In each of 12 ticks the pointer is put 10 points inside the current right edge and the
    // scroll step is recorded.
    for (int tick = 0; tick < 12; ++tick) {
        const QRectF v = view.visibleRect();
        pointer = QPointF(v.right() - 10, 40);
        const double before = view.scrollX();
        view.trackAutoScrolling();
        steps.push_back(view.scrollX() - before);
    }
    // The first tick does not scroll. After that the step grows by 4 per tick and holds at 40;
    // each step may differ by up to 1 point.
    const std::vector<double> expected{0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 40};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(steps[i], expected[i], 1.0) << i;
    // At the left end nothing scrolls further.
    view.scrollToX(0);
    pointer = QPointF(view.visibleRect().x() + 10, 40);
    // At scroll 0, with the pointer near the left edge, there is nothing further left to reach, so
    // scrollX stays 0.
    view.trackAutoScrolling();
    EXPECT_EQ(view.scrollX(), 0);
}
