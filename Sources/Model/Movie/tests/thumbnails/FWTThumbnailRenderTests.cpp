// The render thread of a video track: thumbnails rendered from the track's own copy of the
// movie and announced on the main thread, idle while the preview movie plays, paused around a
// movie replacement, and a track destroyed in the middle of a render.
#include "FWTThumbnailTestSupport.h"

#include "FWTCueVideoTrack.h"
#include "FWTRecordingPreviewMovie.h"

#include "DXBitmapImageRep.h"
#include "DXUQuickTimeMovie.h"
#include "Storage.h"

#include <algorithm>

using namespace fwtest;
using Thread = FWTThumbnailRenderThread;

namespace {

TEST(FWTThumbnailRender, CapturedFramesGetThumbnailsAnnouncedOnTheMainThread) {
    ThumbnailProject project(3);
    ASSERT_TRUE(project.ok);
    FWTVideoTrack* track = project.capture();
    RenderedLog log;
    ASSERT_TRUE(log.waitFor(3));
    // A thumbnail finished while a later capture edited the table is announced but not entered;
    // the timeline asks for it again when it redraws, as here.
    ASSERT_TRUE(platform::testing::spinUntil(
        [&] {
            bool all = true;
            for (int frame = 1; frame <= 3; ++frame)
                all = track->thumbnailAtFrame(frame, true) != nullptr && all;
            return all;
        },
        std::chrono::seconds(20)));

    std::vector<int> indexes;
    for (const auto& e : log.entries) {
        EXPECT_EQ(e.track, track);
        EXPECT_TRUE(e.onMainThread) << "receivers touch widgets: the notification must arrive on the main thread";
        indexes.push_back(e.index);
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));

    EXPECT_EQ(track->thumbnailPixelSize(), QSizeF(96, 72));
    for (int frame = 1; frame <= 3; ++frame) {
        const auto image = track->thumbnailAtFrame(frame, false);
        ASSERT_NE(image, nullptr) << frame;
        EXPECT_TRUE(showsColour(image, colourFor(frame - 1))) << "frame " << frame;
        EXPECT_EQ(image->size(), QSizeF(96, 72));
        ASSERT_EQ(image->representations().size(), 2u) << "one at the thumbnail size, one at twice that";
        EXPECT_EQ(image->representations()[0]->pixelsWide(), 96);
        EXPECT_EQ(image->representations()[0]->pixelsHigh(), 72);
        EXPECT_EQ(image->representations()[1]->pixelsWide(), 192);
        EXPECT_EQ(image->representations()[1]->pixelsHigh(), 144);
    }
    EXPECT_TRUE(pendingRequests(track).empty());
}

// Frames captured at the start and the end while the thread renders (it reads the samples
// the main thread keeps appending): every thumbnail that ends up in the table shows its frame.
TEST(FWTThumbnailRender, CapturingWhileRenderingKeepsEveryThumbnailOnItsFrame) {
    ThumbnailProject project(0);
    ASSERT_TRUE(project.ok);
    FWTVideoTrack* track = project.capture();
    std::vector<int> colours; // the colour number of each frame, in order
    for (int n = 0; n < 8; ++n) {
        const int at = n % 2 ? 0 : int(project.doc.movie.frameCount());
        project.doc.movie.setFrameView(at);
        ASSERT_EQ(project.doc.capture(n), 0);
        colours.insert(colours.begin() + at, n);
        platform::testing::spinFor(std::chrono::milliseconds(15));
    }
    // The timeline asks again for what is still missing each time it draws.
    const auto allThere = [&] {
        bool all = true;
        for (int frame = 1; frame <= 8; ++frame)
            all &= track->thumbnailAtFrame(frame, true) != nullptr;
        return all;
    };
    ASSERT_TRUE(platform::testing::spinUntil(allThere, std::chrono::seconds(30)));
    for (int frame = 1; frame <= 8; ++frame)
        EXPECT_TRUE(showsColour(track->thumbnailAtFrame(frame, false), colourFor(colours[size_t(frame - 1)])))
            << "frame " << frame;
}

TEST(FWTThumbnailRender, TheRenderFunctionFitsTheFrameAndRefusesOversizedThumbnails) {
    ThumbnailProject project(2, 1280, 720, 25, false);
    ASSERT_TRUE(project.ok);
    const auto copy = project.doc.movie.createCloneMovie();
    const moviekit::Track* track = copy->trackByID(project.capture()->theTrack()->id());
    ASSERT_NE(track, nullptr);
    const QSizeF size = project.capture()->thumbnailPixelSize();
    EXPECT_EQ(size, QSizeF(96, 54));
    const QRectF rect = project.doc.movie.getMovieNSRect();

    const auto second = Thread::renderThumbnail(*copy, *track, 1, 1, size, rect);
    EXPECT_TRUE(showsColour(second, colourFor(1)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pixelSize(), QSize(192, 108));

    // Ten thumbnails per frame: index 10 shows movie time 100, the second frame.
    EXPECT_TRUE(showsColour(Thread::renderThumbnail(*copy, *track, 10, 10, size, rect), colourFor(1)));
    EXPECT_TRUE(showsColour(Thread::renderThumbnail(*copy, *track, 9, 10, size, rect), colourFor(0)));

    EXPECT_EQ(Thread::renderThumbnail(*copy, *track, 0, 1, QSizeF(97, 40), rect), nullptr);
    EXPECT_EQ(Thread::renderThumbnail(*copy, *track, 0, 1, QSizeF(40, 96.5), rect), nullptr);
    EXPECT_EQ(Thread::renderThumbnail(*copy, *track, 0, 1, QSizeF(), rect), nullptr);
}

TEST(FWTThumbnailRender, NothingIsTakenWhileThePreviewMoviePlays) {
    RecordingPreviewMovie preview;
    ThumbnailProject project(0);
    ASSERT_TRUE(project.ok);
    FWTVideoTrack* track = project.capture();
    project.doc.movie.setTheDXPreviewMovie(&preview);
    preview.setPreviewMovieRunning(true);
    EXPECT_TRUE(track->thumbnailRenderThread()->isPreviewMovieRunning());

    RenderedLog log;
    project.doc.capture(0);
    project.doc.capture(1);
    EXPECT_EQ(pendingRequests(track), (std::vector<int>{0, 1}));
    // Fifteen polls of the thread: it must leave the queue alone.
    platform::testing::spinFor(std::chrono::milliseconds(150));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(pendingRequests(track), (std::vector<int>{0, 1})) << "requests stay queued while the preview plays";
    EXPECT_EQ(track->thumbnailRenderThread()->threadState(), Thread::CheckForRequests);

    preview.setPreviewMovieRunning(false);
    EXPECT_TRUE(log.waitFor(2));
    EXPECT_NE(track->thumbnailAtFrame(2, false), nullptr);

    // A preview movie that goes away stops nothing.
    preview.setPreviewMovieRunning(true);
    project.doc.movie.setTheDXPreviewMovie(nullptr);
    EXPECT_FALSE(track->thumbnailRenderThread()->isPreviewMovieRunning());
}

TEST(FWTThumbnailRender, ReplacingTheMoviePausesTheThreadUntilItIsBack) {
    ThumbnailProject project(1);
    ASSERT_TRUE(project.ok);
    FWTVideoTrack* track = project.capture();
    RenderedLog log;
    ASSERT_TRUE(log.waitFor(1));

    track->willChangeQTMovie();
    EXPECT_EQ(track->thumbnailRenderThread()->threadCommand(), Thread::NoCommand) << "the pause was taken";
    EXPECT_EQ(track->thumbnailRenderThread()->threadState(), Thread::Idle);
    track->thumbnailRenderThread()->withTable([](FWTThumbnailTable& t) { t.schedule(0); });
    platform::testing::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(log.entries.size(), 1u) << "paused: nothing rendered";
    EXPECT_EQ(pendingRequests(track), (std::vector<int>{0}));

    track->didChangeQTMovie();
    EXPECT_TRUE(log.waitFor(2));
}

// The thread sleeps while there is nothing to do: it makes no pass through its loop while the
// track is idle, paused, or has requests it will never render, and a request wakes it.
TEST(FWTThumbnailRender, AnIdleTrackLeavesItsThreadAsleep) {
    ThumbnailProject project(1);
    ASSERT_TRUE(project.ok);
    FWTVideoTrack* track = project.capture();
    Thread* thread = track->thumbnailRenderThread();
    RenderedLog log;
    ASSERT_TRUE(log.waitFor(1));
    ASSERT_TRUE(waitWithoutEvents([&] { return thread->threadState() == Thread::CheckForRequests; }));
    platform::testing::spinFor(std::chrono::milliseconds(20)); // the pass that found nothing ends
    uint64_t passes = thread->passes();
    platform::testing::spinFor(std::chrono::milliseconds(100)); // ten polls of a polling thread
    EXPECT_EQ(thread->passes(), passes) << "idle";

    track->doThreadCommand(Thread::Pause, true, 2.0f);
    EXPECT_EQ(thread->threadState(), Thread::Idle);
    passes = thread->passes();
    platform::testing::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(thread->passes(), passes) << "paused";
    track->doThreadCommand(Thread::Resume, true, 2.0f);

    track->thumbnailRenderThread()->withTable([](FWTThumbnailTable& t) { t.schedule(0); });
    EXPECT_TRUE(log.waitFor(2)) << "a request wakes it";

    // Thumbnails off: requests pile up for the timeline, the thread never looks at them.
    setDisplayThumbnails(false);
    ThumbnailProject dark(0, 64, 48, 12, false);
    ASSERT_TRUE(dark.ok);
    Thread* darkThread = dark.capture()->thumbnailRenderThread();
    ASSERT_TRUE(waitWithoutEvents([&] { return darkThread->passes() > 0; }));
    platform::testing::spinFor(std::chrono::milliseconds(20));
    passes = darkThread->passes();
    darkThread->withTable([](FWTThumbnailTable& t) {
        for (int n = 0; n < 3; ++n)
            t.schedule(n);
    });
    platform::testing::spinFor(std::chrono::milliseconds(50));
    EXPECT_EQ(darkThread->passes(), passes) << "requests it will never take do not wake it";
    EXPECT_EQ(pendingRequests(dark.capture()).size(), 3u);
}

TEST(FWTThumbnailRender, ACopyThatComesTooLateDropsTheRequestAndIsDisposedOf) {
    ThumbnailProject project(1, 64, 48, 12, false);
    ASSERT_TRUE(project.ok);
    setDisplayThumbnails(true);
    auto made = FWTMovieTrack::movieTrackForRole(FWTMovieTrack::CaptureRole, moviekit::MediaType::Video);
    auto* track = dynamic_cast<FWTVideoTrack*>(made.get());
    ASSERT_NE(track, nullptr);
    track->setTheStopMotionMovie(&project.doc.movie);
    track->setTheTrack(project.doc.movie.videoTrack());
    Thread* thread = track->thumbnailRenderThread();
    thread->setCopyDeadline(std::chrono::milliseconds(30));
    RenderedLog log;

    EXPECT_EQ(track->thumbnailAtFrame(1, true), nullptr);
    // The main thread does not answer (no event is run): the thread gives up at the deadline.
    ASSERT_TRUE(waitWithoutEvents([&] { return thread->threadState() == Thread::WaitForCopy; }));
    ASSERT_TRUE(waitWithoutEvents([&] { return thread->threadState() == Thread::CheckForRequests; }));
    EXPECT_EQ(thread->thumbnailToCreate(), -1);
    EXPECT_TRUE(pendingRequests(track).empty()) << "the request is dropped, to be asked again on the next draw";

    platform::testing::spinFor(std::chrono::milliseconds(30)); // the copy is made now, too late
    EXPECT_FALSE(thread->hasMovieCopyWaiting()) << "a copy nobody waits for is disposed of";
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(indexTable(track), (std::vector<int>{-1}));
}

// The track is destroyed while its thread renders: the destruction waits for the thread, the
// copy it rendered from is released, and the announcement it no longer makes is not missed.
TEST(FWTThumbnailRender, DestroyingTheTrackInTheMiddleOfARenderJoinsItsThread) {
    ThumbnailProject project(1, 64, 48, 12, false);
    ASSERT_TRUE(project.ok);
    setDisplayThumbnails(true);
    const std::shared_ptr<moviekit::Storage> storage = project.doc.movie.theMovie()->homeStorage();
    const long usersBefore = storage.use_count();

    auto made = FWTMovieTrack::movieTrackForRole(FWTMovieTrack::CaptureRole, moviekit::MediaType::Video);
    auto* track = dynamic_cast<FWTVideoTrack*>(made.get());
    ASSERT_NE(track, nullptr);
    track->setTheStopMotionMovie(&project.doc.movie);
    track->setTheTrack(project.doc.movie.videoTrack());
    Thread* thread = track->thumbnailRenderThread();

    std::atomic<bool> rendering{false};
    std::atomic<bool> hookLeft{false};
    thread->setStepHook([&, thread](int state, int) {
        if (state != Thread::Render)
            return;
        rendering = true;
        // Holds the render until the owner asks the thread to end, then lingers a little: a
        // destruction that did not wait would return before this.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (thread->threadCommand() != Thread::Quit && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hookLeft = true;
    });
    RenderedLog log;
    track->thumbnailAtFrame(1, true);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return rendering.load(); }, std::chrono::seconds(10)));
    EXPECT_GT(storage.use_count(), usersBefore) << "the thread's copy shares the project's samples";

    const auto started = std::chrono::steady_clock::now();
    made.reset();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(hookLeft) << "the destruction returned while the thread still ran";
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(storage.use_count(), usersBefore) << "the copy went with the thread";

    platform::testing::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(log.entries.empty());
}

TEST(FWTThumbnailRender, AnAnnouncementArrivingAfterTheTrackDiedIsDropped) {
    ThumbnailProject project(1, 64, 48, 12, false);
    ASSERT_TRUE(project.ok);
    setDisplayThumbnails(true);
    auto made = FWTMovieTrack::movieTrackForRole(FWTMovieTrack::CaptureRole, moviekit::MediaType::Video);
    auto* track = dynamic_cast<FWTVideoTrack*>(made.get());
    ASSERT_NE(track, nullptr);
    track->setTheStopMotionMovie(&project.doc.movie);
    track->setTheTrack(project.doc.movie.videoTrack());
    Thread* thread = track->thumbnailRenderThread();

    std::atomic<bool> storing{false};
    std::atomic<bool> release{false};
    thread->setStepHook([&](int state, int) {
        if (state != Thread::Store)
            return;
        storing = true;
        waitWithoutEvents([&] { return release.load(); });
    });
    RenderedLog log;
    track->thumbnailAtFrame(1, true);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return storing.load(); }, std::chrono::seconds(10)));
    // From here on no event runs until the track is gone: the announcement stays queued.
    release = true;
    ASSERT_TRUE(waitWithoutEvents([&] { return thread->threadState() == Thread::CheckForRequests; }));
    EXPECT_NE(track->thumbnailAtFrame(1, false), nullptr);
    made.reset();

    platform::testing::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(log.entries.empty()) << "the queued announcement of a destroyed track is dropped";
}

// A thumbnail finished while the table was edited under it: stored, but not entered where the
// index may now name another frame; still announced.
TEST(FWTThumbnailRender, AThumbnailFinishedDuringATableEditIsStoredButNotEntered) {
    for (const int command : {int(Thread::RestartKeepingRequest), int(Thread::RestartDroppingRequest)}) {
        SCOPED_TRACE(command);
        ThumbnailProject project(2, 64, 48, 12, false);
        ASSERT_TRUE(project.ok);
        setDisplayThumbnails(true);
        auto made = FWTMovieTrack::movieTrackForRole(FWTMovieTrack::CaptureRole, moviekit::MediaType::Video);
        auto* track = dynamic_cast<FWTVideoTrack*>(made.get());
        track->setTheStopMotionMovie(&project.doc.movie);
        track->setTheTrack(project.doc.movie.videoTrack());
        Thread* thread = track->thumbnailRenderThread();

        std::atomic<bool> storing{false};
        std::atomic<bool> release{false};
        std::atomic<bool> checked{false};
        thread->setStepHook([&](int state, int) {
            if (state != Thread::Store)
                return;
            if (!storing.exchange(true))
                waitWithoutEvents([&] { return release.load(); });
            else // the thumbnails the edit asked for wait until the table has been looked at
                waitWithoutEvents([&] { return checked.load(); });
        });
        RenderedLog log;
        track->thumbnailAtFrame(2, true);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return storing.load(); }, std::chrono::seconds(10)));
        if (command == Thread::RestartKeepingRequest)
            track->insertThumbnailsStarting(0, 1);
        else
            track->removeThumbnailsStarting(0, 1);
        release = true;
        ASSERT_TRUE(log.waitFor(1));
        EXPECT_EQ(log.entries[0].index, 1);
        track->thumbnailRenderThread()->withTable([&](FWTThumbnailTable& t) {
            EXPECT_EQ(t.imageCount(), 1) << "stored";
            for (int entry : t.entries())
                EXPECT_EQ(entry, -1) << "but entered nowhere";
        });
        checked = true;
    }
}

TEST(FWTThumbnailRender, CueVideoThumbnailsAreTenPerFrame) {
    // The cue video: a project of ten frames at 10 fps, imported into a second project.
    const QString source = artifacts() + "/cue.mov";
    {
        Document cue;
        ASSERT_EQ(cue.movie.createQTMovieWithSettings(preset(64, 48, 10), source, false), 0);
        for (int n = 0; n < 10; ++n)
            ASSERT_EQ(cue.capture(100 + n), 0);
        ASSERT_EQ(cue.movie.saveMovieFileAtPath(source), 0);
    }
    ThumbnailProject project(0, 64, 48, 10);
    ASSERT_TRUE(project.ok);
    ASSERT_EQ(project.doc.movie.importMediaFromFilePath(source, 1, false, false), 0);
    auto* cue = dynamic_cast<FWTCueVideoTrack*>(project.doc.movie.firstTrackForRole(FWTMovieTrack::CueVideoRole));
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->thumbnailCount(), 100);

    RenderedLog log;
    // 0.5 s at 10 fps with ten per frame is index 50: movie time 500, the sixth frame. The
    // thread is paused while the request is looked at: awake, it would take it at once.
    cue->doThreadCommand(Thread::Pause, true, 2.0f);
    EXPECT_EQ(cue->thumbnailAtTime(0.5, true), nullptr);
    ASSERT_FALSE(pendingRequests(cue).empty());
    EXPECT_EQ(pendingRequests(cue).front(), 50);
    // The announcement names the movie frame: the index divided by ten. It reaches the main
    // thread after the thumbnail is stored, so the wait is for both.
    const auto announced = [&] {
        return std::any_of(log.entries.begin(), log.entries.end(),
                           [&](const auto& e) { return e.track == cue && e.index == 5; });
    };
    cue->doThreadCommand(Thread::Resume, false, 0);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return cue->thumbnailAtTime(0.5, false) != nullptr && announced(); },
                                             std::chrono::seconds(20)));
    EXPECT_TRUE(showsColour(cue->thumbnailAtTime(0.5, false), colourFor(105)));
}

} // namespace
