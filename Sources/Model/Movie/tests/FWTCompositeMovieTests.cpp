// The background and foreground media: which track is chosen, which tracks the composite
// movies hold, where the composites stand in time, and the sound shadows of playback copies.
#include "FWTMediaTrackFixtures.h"

#include "FWTRecordingPreviewMovie.h"
#include "FWTSoundTrack.h"

#include "EventLoopSpin.h"
#include "SoundDescription.h"

#include <map>
#include <optional>
#include <string>

using namespace fwtest;
using moviekit::TimeValue;

namespace {

// The layer the capture track has once open() has run, which open() asserts. mediaTrack() makes
// layers above 22 background and the rest foreground, so this layer is the boundary the cases
// test.
constexpr int kCaptureLayer = 22;

// Each test starts with a document from the fixture. Only the tests that call open() give it a
// project movie with captured frames.
class Composite : public ::testing::Test {
protected:
    // Makes a 32 × 24 project at `frameRate` and captures `frames` frames, numbered from 0. A
    // failed ASSERT here returns from open() only, not from the calling test.
    void open(unsigned frameRate, int frames) {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, frameRate), artifacts() + "/c.mov", false), 0);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(doc.capture(i), 0);
        // The layer cases below assume layer 22. If capture landed elsewhere, "neither" and the
        // background/foreground split would mean different tracks.
        ASSERT_EQ(doc.movie.theCaptureTrack()->layer(), kCaptureLayer);
    }

    Document doc;
};

// One track of a case: its name is also its colour.
struct TrackSpec {
    // The track's name. For picture tracks it also picks its colour through colourOfName().
    std::string name;
    // Layer after creation: above 22 is background, 1 to 21 is foreground, and 0 and below are
    // neither, as the cases show.
    int layer;
    // Playback state of a picture track; a sound track ignores it.
    bool enabled;
    // A sound track is made by role instead of from a colour movie. Its name then serves only to
    // look up the selected track.
    bool sound = false;
};

// The map only knows A to D. map::at throws std::out_of_range for any other name.
Colour colourOfName(const std::string& name) {
    static const std::map<std::string, Colour> colours{
        {"A", {200, 10, 10}}, {"B", {10, 200, 10}}, {"C", {10, 10, 200}}, {"D", {200, 200, 10}}};
    return colours.at(name);
}

// Reverse lookup of colourOfName(). "?" marks a picture that is none of the four colours, so a
// wrong sample shows up in the compared names.
std::string nameOfColour(const Colour& colour) {
    for (const char* name : {"A", "B", "C", "D"})
        if (colourOfName(name) == colour)
            return name;
    return "?";
}

// Names of a composite's tracks in track order. A null movie gives an empty list, and tracks
// without a readable sample are skipped by trackColours().
std::vector<std::string> contents(const moviekit::Movie* movie) {
    std::vector<std::string> names;
    if (movie)
        for (const Colour& c : trackColours(*movie))
            names.push_back(nameOfColour(c));
    return names;
}

} // namespace

// Table-driven: every case adds its tracks to the one project, updates once, checks both
// selections and both composites, then disposes the tracks so the next case starts empty.
TEST_F(Composite, ChoiceAndContentsOfTheBackgroundAndForeground) {
    using Names = std::vector<std::string>;
    // One scenario: the tracks to add, which track each side should select, and the expected
    // composite contents.
    struct Case {
        const char* what;
        std::vector<TrackSpec> tracks;
        // Compared with nameOf(), which gives "" for a null selection.
        const char* background; // selected track, "" for none
        const char* foreground;
        // Track names in composite track order. A selection can exist without a composite, as in
        // the sixth case.
        std::optional<Names> backgroundMovie; // nullopt: no composite movie
        std::optional<Names> foregroundMovie;
    };
    // Worked reading: in the second case A (30, on) and B (25, off) are both background. B, made
    // later, is selected, yet only A plays, so the composite holds A alone. In the last case A and
    // C are background and B and D foreground, and the later of each side is chosen.
    const Case cases[] = {
        {"behind and in front of the frames", {{"A", 30, true}, {"B", 1, true}}, "A", "B", Names{"A"}, Names{"B"}},
        {"the later qualifying track is chosen, even with playback off",
         {{"A", 30, true}, {"B", 25, false}},
         "B",
         "",
         Names{"A"},
         std::nullopt},
        {"every enabled qualifying track is in the composite",
         {{"A", 1, true}, {"B", 5, true}, {"C", 21, false}},
         "",
         "C",
         std::nullopt,
         Names{"A", "B"}},
        {"layers 0 and below are neither", {{"A", 0, true}, {"B", -3, true}}, "", "", std::nullopt, std::nullopt},
        {"the capture track's own layer is neither", {{"A", kCaptureLayer, true}}, "", "", std::nullopt, std::nullopt},
        {"selected while playback is off, without a composite",
         {{"A", 30, false}},
         "A",
         "",
         std::nullopt,
         std::nullopt},
        {"sound never counts, whatever its layer",
         {{"D", 30, true, true}, {"A", 40, true}},
         "A",
         "",
         Names{"A"},
         std::nullopt},
        {"both sides at once, in array order",
         {{"A", 23, true}, {"B", 2, true}, {"C", 50, true}, {"D", 21, true}},
         "C",
         "D",
         Names{"A", "C"},
         Names{"B", "D"}},
    };
    // One project serves all cases, which is why every case must leave no tracks behind.
    open(12, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Maps each created track back to its spec name, so selections can be compared as strings.
        std::map<FWTMovieTrack*, std::string> names;
        for (const TrackSpec& spec : c.tracks) {
            FWTMovieTrack* track = nullptr;
            // Sound tracks skip mediaTrack(). They are made silent before setLayer() so the movie
            // only looks when the test calls the update.
            if (spec.sound) {
                track = doc.movie.createTrackForRole(FWTMovieTrack::SoundTrackRole, moviekit::MediaType::Sound, true);
                ASSERT_NE(track, nullptr);
                track->setSendingNotificationAndUpdateShadowTracksEnabeld(false);
                track->setLayer(spec.layer);
            } else {
                track = mediaTrack(doc.movie, {colourOfName(spec.name)}, spec.layer, spec.enabled);
                ASSERT_NE(track, nullptr);
            }
            // names.at() in nameOf() fails for any selected track not made by this case.
            names[track] = spec.name;
        }
        // The one explicit update. The tracks were silent, so selections and composites are built
        // here from the full set.
        doc.movie.updateBackgroundForegroundTracksMovies();

        // A null selection maps to "", the table's spelling of none.
        const auto nameOf = [&](FWTMovieTrack* t) { return t ? names.at(t) : std::string(); };
        EXPECT_EQ(nameOf(doc.movie.selectedBackgroundTrack()), c.background);
        EXPECT_EQ(nameOf(doc.movie.selectedForegroundTrack()), c.foreground);
        // The first character tells an empty name from a set one. The `has…Tracks` queries follow
        // the selection, not the composite, as the sixth case (selected, no composite) requires.
        EXPECT_EQ(doc.movie.hasBackgroundTracks(), *c.background != 0);
        EXPECT_EQ(doc.movie.hasForegroundTracks(), *c.foreground != 0);
        // Order 0 is the background side and order 1 the foreground side, matching the two queries
        // above.
        EXPECT_EQ(doc.movie.hasTracksInLayerOrder(0), *c.background != 0);
        EXPECT_EQ(doc.movie.hasTracksInLayerOrder(1), *c.foreground != 0);
        // A composite exists exactly when the case lists contents for it.
        EXPECT_EQ(doc.movie.backgroundTracksMovie() != nullptr, c.backgroundMovie.has_value());
        EXPECT_EQ(doc.movie.foregroundTracksMovie() != nullptr, c.foregroundMovie.has_value());
        if (c.backgroundMovie) {
            EXPECT_EQ(contents(doc.movie.backgroundTracksMovie()), *c.backgroundMovie);
        }
        if (c.foregroundMovie) {
            EXPECT_EQ(contents(doc.movie.foregroundTracksMovie()), *c.foregroundMovie);
        }

        // Removing every track of the case and updating again must clear both composites and the
        // selection, or the next case would inherit them.
        for (const auto& [track, name] : names)
            doc.movie.disposeTrack(track);
        doc.movie.updateBackgroundForegroundTracksMovies();
        EXPECT_EQ(doc.movie.backgroundTracksMovie(), nullptr);
        EXPECT_EQ(doc.movie.foregroundTracksMovie(), nullptr);
        EXPECT_EQ(doc.movie.selectedBackgroundTrack(), nullptr);
        EXPECT_FALSE(doc.movie.hasBackgroundTracks());
    }
}

// createNewTracksMovie() returns a separate movie owned by the caller. The checks below compare it
// with the project movie.
TEST_F(Composite, TheCompositeIsAMovieOfItsOwnWithoutThePlaceholder) {
    open(12, 3);
    mediaTrack(doc.movie, {colourOfName("A")}, 30, true);
    mediaTrack(doc.movie, {colourOfName("B")}, 40, true);
    // Taken before the composite is built, to show building leaves the project movie's track count
    // alone.
    const int projectTracks = doc.movie.theMovie()->trackCount();
    // Order 0 is the background side, where both tracks at layers 30 and 40 belong.
    std::unique_ptr<moviekit::Movie> composite = doc.movie.createNewTracksMovie(0);
    ASSERT_NE(composite, nullptr);
    EXPECT_TRUE(composite->isActive());
    // Two tracks for the two background tracks A and B.
    EXPECT_EQ(composite->trackCount(), 2) << "only the shadows stay";
    for (int i = 1; i <= composite->trackCount(); ++i) {
        const moviekit::Track* track = composite->track(i);
        EXPECT_EQ(track->layer(), 0);
        EXPECT_EQ(track->dimensions(), QSizeF(32, 24)) << "the frame's size";
        // At 12 fps one frame is 1/12 s, which at the composite's time scale of 600 is 600 / 12 =
        // 50.
        EXPECT_EQ(track->duration(), 50) << "one frame at 12 fps in 600ths of a second";
    }
    EXPECT_EQ(doc.movie.theMovie()->trackCount(), projectTracks) << "the project movie is not touched";
    // Both tracks are background, so asking for the foreground side (order 1) yields no movie.
    EXPECT_EQ(doc.movie.createNewTracksMovie(1), nullptr) << "nothing in front";
}

// Worked rule: the composite stands at frameView frames in 600ths, that is frameView × 600 / rate.
// For 12 fps and frameView 3 this is 3 × 600 / 12 = 150. For 25 fps and frameView 5 it is 5 × 600
// / 25 = 120.
TEST_F(Composite, StandsOneFrameAfterTheProjectAcrossTimeScales) {
    // The composite keeps the toolbox's time scale of a new movie; the project's is the
    // frame rate × 100. Times are converted through seconds in single precision, truncated.
    struct Case {
        unsigned frameRate;
        int frameView;
        TimeValue afterBuild; // (project time + 100) in the composite's units
        int nextView;
        TimeValue afterMove; // nextView frames in the composite's units
    } cases[] = {
        {12, 3, 150, 4, 200},
        {25, 5, 120, 6, 144},
        {30, 7, 140, 2, 40},
        {7, 1, 85, 3, 257}, // 600 / 7 = 85.7, 1800 / 7 = 257.1
    };
    // Each case gets its own Document at its own frame rate rather than the fixture's.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameRate << " fps");
        Document d;
        ASSERT_EQ(d.movie.createQTMovieWithSettings(preset(32, 24, c.frameRate), artifacts() + "/t.mov", false), 0);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(d.capture(i), 0);
        // Frame views count from 1. Frame view n sets the project time to (n − 1) × 100, as the
        // next assertion checks.
        d.movie.setFrameView(c.frameView);
        ASSERT_EQ(d.movie.theMovie()->currentTime(), TimeValue(c.frameView - 1) * 100);
        // A two-frame background track and a one-frame foreground track, so both composites exist.
        mediaTrack(d.movie, {colourOfName("A"), colourOfName("B")}, 30, true);
        mediaTrack(d.movie, {colourOfName("C")}, 2, true);
        d.movie.updateBackgroundForegroundTracksMovies();
        for (moviekit::Movie* composite : {d.movie.backgroundTracksMovie(), d.movie.foregroundTracksMovie()}) {
            ASSERT_NE(composite, nullptr);
            // The composite's time scale stays 600 whatever the project's frame rate.
            EXPECT_EQ(composite->timeScale(), 600);
            EXPECT_EQ(composite->currentTime(), c.afterBuild);
        }
        // A new frame view repositions both composites as well as the project movie. For 30 fps
        // and frameView 2 that is 2 × 600 / 30 = 40.
        d.movie.setFrameView(c.nextView);
        EXPECT_EQ(d.movie.theMovie()->currentTime(), TimeValue(c.nextView - 1) * 100);
        EXPECT_EQ(d.movie.backgroundTracksMovie()->currentTime(), c.afterMove);
        EXPECT_EQ(d.movie.foregroundTracksMovie()->currentTime(), c.afterMove);
    }
}

// While the preview movie runs, setFrameView() only records the frame view. Afterwards positioning
// and update flags resume.
TEST_F(Composite, WhileThePreviewPlaysNoMovieIsPositioned) {
    open(12, 6);
    // A local preview dies before the fixture's document, so the document's pointer to it is
    // cleared at the end of the test.
    RecordingPreviewMovie preview;
    doc.movie.setTheDXPreviewMovie(&preview);
    mediaTrack(doc.movie, {colourOfName("A")}, 30, true);
    doc.movie.updateBackgroundForegroundTracksMovies();
    // Frame 2: the project is at 100 and the composite at 2 × 50 = 100.
    doc.movie.setFrameView(2);
    // Processing queued work and clearing the flags means later flag checks see only what follows.
    platform::testing::spinOnce();
    doc.movie.clearNeedsUpdateFlags();

    // From here the frame view changes but no movie is moved and no update is asked for.
    preview.setPreviewMovieRunning(true);
    doc.movie.setFrameView(5);
    EXPECT_EQ(doc.movie.frameView(), 5);
    EXPECT_EQ(doc.movie.theMovie()->currentTime(), 100) << "still at frame 2";
    EXPECT_EQ(doc.movie.backgroundTracksMovie()->currentTime(), 100) << "frame 2 in 600ths at 12 fps";
    EXPECT_FALSE(doc.movie.movieNeedsUpdate());

    preview.setPreviewMovieRunning(false);
    // With the preview stopped, frame 4 puts the project at 3 × 100 = 300 and the composite at 4 ×
    // 50 = 200, and it flags both pictures.
    doc.movie.setFrameView(4);
    EXPECT_EQ(doc.movie.theMovie()->currentTime(), 300);
    EXPECT_EQ(doc.movie.backgroundTracksMovie()->currentTime(), 200);
    EXPECT_TRUE(doc.movie.movieNeedsUpdate());
    EXPECT_TRUE(doc.movie.backgroundNeedsUpdate());
    doc.movie.setTheDXPreviewMovie(nullptr);
}

// Unlike the other tests, the track here keeps its notifications on, so the movie reacts to the
// edits by itself.
TEST_F(Composite, EditsOfMediaTracksRebuildTheComposite) {
    open(12, 3);
    FWTMovieTrack* a = mediaTrack(doc.movie, {colourOfName("A")}, 30, true);
    doc.movie.updateBackgroundForegroundTracksMovies();
    const moviekit::Movie* first = doc.movie.backgroundTracksMovie();
    ASSERT_NE(first, nullptr);

    // A second background track arrives: its import is what the movie hears of.
    const int setups = doc.window.captureSourceSetups;
    // Made without mediaTrack(), so notifications stay on. The layer type is set before the
    // import, whose notification the movie acts on.
    FWTMovieTrack* b = doc.movie.createTrackForRole(FWTMovieTrack::CueVideoRole, moviekit::MediaType::Video, true);
    b->setTrackLayerType(FWTMovieTrack::BackgroundLayer);
    auto source = colourMovie({colourOfName("B")}, 12);
    ASSERT_EQ(b->importFromMovie(source.get(), false), 0);
    EXPECT_EQ(doc.movie.selectedBackgroundTrack(), b);
    // A and B both play, in creation order.
    EXPECT_EQ(contents(doc.movie.backgroundTracksMovie()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(doc.window.captureSourceSetups, setups + 1) << "the window looks at its capture source again";

    // Playback of the chosen track goes off and the track says it was edited: the choice
    // stays, the composite is made anew.
    b->setSendingNotificationAndUpdateShadowTracksEnabeld(false);
    b->setPlaybackEnabled(false);
    b->setSendingNotificationAndUpdateShadowTracksEnabeld(true);
    b->sendTrackEditedNotification();
    EXPECT_EQ(doc.movie.selectedBackgroundTrack(), b);
    EXPECT_EQ(contents(doc.movie.backgroundTracksMovie()), (std::vector<std::string>{"A"}));
    // The edit also leaves update flags set for the project picture and the foreground picture.
    EXPECT_TRUE(doc.movie.movieNeedsUpdate());
    EXPECT_TRUE(doc.movie.foregroundNeedsUpdate());

    // The capture track's own edits make the media tracks cut their copies in the project
    // movie anew, each saying it was edited: the composite keeps what it shows.
    doc.movie.theCaptureTrack()->sendTrackEditedNotification();
    // Still only A: the re-cut copies change nothing in the composite.
    EXPECT_EQ(contents(doc.movie.backgroundTracksMovie()), (std::vector<std::string>{"A"}));

    // Removing the chosen track hands the choice back to the other one.
    const int setupsBeforeRemoval = doc.window.captureSourceSetups;
    // b moves to the movie's trash rather than going away, so the test can still pass its pointer
    // to the queries below.
    b->removeTrackWithNewUndo(false, true);
    EXPECT_TRUE(doc.movie.isTrackObjectInTrash(b));
    EXPECT_EQ(doc.movie.selectedBackgroundTrack(), a);
    EXPECT_EQ(contents(doc.movie.backgroundTracksMovie()), (std::vector<std::string>{"A"}));
    // The removal set up the capture source once more.
    EXPECT_EQ(doc.window.captureSourceSetups, setupsBeforeRemoval + 1);
}

namespace {

// A movie in memory with one 16-bit mono sound track of `seconds`.
std::unique_ptr<moviekit::Movie> toneMovie(double seconds) {
    // Sample rate in Hz, which is also the time scale of the sound media.
    const int rate = 8000;
    auto movie = moviekit::Movie::newMovie(600);
    moviekit::Track* track = movie->newTrack(QSizeF(), 1.0);
    moviekit::Media* media = track->newMedia(moviekit::MediaType::Sound, rate);
    // 2.0 s at 8000 Hz gives 16000 samples.
    const int count = int(rate * seconds);
    // Two bytes per 16-bit mono sample, all set to one constant byte value.
    const QByteArray bytes(count * 2, char(0x10));
    moviekit::TimeValue at = 0;
    // All samples go in as one call. `at` receives the media time where they were stored, and
    // insertMedia() places that span at track time 0.
    EXPECT_EQ(media->addSample(bytes.constData(), bytes.size(), 1, count,
                               moviekit::SoundDescription::pcm16LittleEndian(1, rate).toSampleDescription(), 0, &at),
              0);
    EXPECT_EQ(track->insertMedia(0, at, count), 0);
    return movie;
}

} // namespace

// The copy must get only sound tracks with playback on, trimmed to the project's length.
TEST_F(Composite, PlaybackCopiesGetTheEnabledSoundTracksCutAtTheLastFrame) {
    // Four frames at 12 fps: 400 units at the project's scale of 1200, i.e. 1/3 s.
    open(12, 4);
    struct Sound {
        uint32_t role;
        bool enabled;
    };
    // One sound track of each sound role. Only the first has playback enabled.
    for (const Sound s :
         {Sound{FWTMovieTrack::SoundTrackRole, true}, Sound{FWTMovieTrack::CueVideoSyncSoundRole, false}}) {
        FWTMovieTrack* track = doc.movie.createTrackForRole(s.role, moviekit::MediaType::Sound, true);
        // A sound role must produce an FWTSoundTrack.
        ASSERT_NE(dynamic_cast<FWTSoundTrack*>(track), nullptr);
        // Silenced so the imports and playback changes do not trigger updates during setup.
        track->setSendingNotificationAndUpdateShadowTracksEnabeld(false);
        auto source = toneMovie(2.0);
        ASSERT_EQ(track->importFromMovie(source.get(), false), 0);
        track->setPlaybackEnabled(s.enabled);
    }
    // A picture track too, to show addSoundTracksToMovie() adds no picture tracks.
    mediaTrack(doc.movie, {colourOfName("A")}, 30, true);

    std::unique_ptr<moviekit::Movie> copy = doc.movie.createCloneMovie();
    ASSERT_NE(copy, nullptr);
    // Counted after cloning, so the expectation below covers only what addSoundTracksToMovie()
    // adds.
    const int before = copy->trackCount();
    doc.movie.addSoundTracksToMovie(copy.get());
    ASSERT_EQ(copy->trackCount(), before + 1) << "only the enabled sound track";
    const moviekit::Track* added = copy->track(copy->trackCount());
    EXPECT_EQ(added->mediaType(), moviekit::MediaType::Sound);
    EXPECT_EQ(added->layer(), 0);
    // The 2 s tone would be 2400 units at 1200, but the added track ends at the last frame: 4 ×
    // 100 = 400.
    EXPECT_EQ(added->duration(), 400) << "four frames of 100 units: the 2 s of sound are cut";
}
