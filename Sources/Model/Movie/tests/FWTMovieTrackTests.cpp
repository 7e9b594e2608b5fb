// Track roles, the stored per-track dictionary, media import, removal and their notifications.
#include "FWTMovieTestSupport.h"

#include "FWTImageTrack.h"
#include "FWTMovieConstants.h"
#include "FWTMovieTrack.h"

#include "ImageDescription.h"
#include "NotificationCenter.h"

#include <QImage>

using namespace fwtest;
using moviekit::MediaType::Sound;
using moviekit::MediaType::Video;

// Each row gives, for one role, the expected result of every static role function. The layer
// arguments 1, 2 and 0 map to the background, foreground and none columns, and graphics mode is
// checked for 2 and 0. Roles 3 and 9 have no name and share identical defaults.
TEST(TrackRoles, TheRoleTable) {
    struct Row {
        uint32_t role;
        const char* name;
        int16_t layerBackground, layerForeground, layerNone;
        int16_t modeForeground, modeNone;
        bool enabled, shadowMovie, shadowTrack, visual, child, singleton;
    } rows[] = {
        {1, "Capture Track", 22, 22, 22, 256, 256, true, false, false, true, false, true},
        {2, "Cue Video", 30, 1, 0, 256, 0, false, true, true, true, true, false},
        {3, "", 0, 0, 0, 0, 0, true, true, true, true, false, true},
        {4, "Cue Video Sync", 0, 0, 0, 0, 0, false, true, false, false, true, true},
        {5, "Sound Track", 0, 0, 0, 0, 0, false, true, true, false, false, true},
        {6, "Paint Track", 5, 5, 5, 256, 256, true, false, false, true, false, true},
        {7, "Image Track", 30, 1, 0, 256, 0, false, false, true, true, false, false},
        {8, "Cue Video Sync Sound Track", 0, 0, 0, 0, 0, false, false, true, false, false, false},
        {9, "", 0, 0, 0, 0, 0, true, true, true, true, false, true},
    };
    // Streaming the role into each expectation names the row that failed.
    for (const Row& r : rows) {
        EXPECT_EQ(FWTMovieTrack::stringForRole(r.role), QString::fromLatin1(r.name)) << r.role;
        EXPECT_EQ(FWTMovieTrack::qtLayerForTrackRole(r.role, 1), r.layerBackground) << r.role;
        EXPECT_EQ(FWTMovieTrack::qtLayerForTrackRole(r.role, 2), r.layerForeground) << r.role;
        EXPECT_EQ(FWTMovieTrack::qtLayerForTrackRole(r.role, 0), r.layerNone) << r.role;
        EXPECT_EQ(FWTMovieTrack::graphicsModeForRole(r.role, 2), r.modeForeground) << r.role;
        EXPECT_EQ(FWTMovieTrack::graphicsModeForRole(r.role, 0), r.modeNone) << r.role;
        EXPECT_EQ(FWTMovieTrack::trackEnabledForRole(r.role), r.enabled) << r.role;
        EXPECT_EQ(FWTMovieTrack::hasShadowMovieForRole(r.role), r.shadowMovie) << r.role;
        EXPECT_EQ(FWTMovieTrack::hasShadowTrackForRole(r.role), r.shadowTrack) << r.role;
        EXPECT_EQ(FWTMovieTrack::hasVisualContentForRole(r.role), r.visual) << r.role;
        EXPECT_EQ(FWTMovieTrack::allowChildTrackImportForRole(r.role), r.child) << r.role;
        EXPECT_EQ(FWTMovieTrack::isTrackSingeltonForRole(r.role), r.singleton) << r.role;
    }
}

// A class name comes back only for a role paired with the media type it accepts. Role 1 takes
// video but not sound, and role 5 takes sound but not video. Roles 3, 6, 9 and 0 give no class at
// all.
TEST(TrackRoles, OnlyMatchingRoleAndMediaMakeATrack) {
    struct Case {
        uint32_t role;
        moviekit::FourCC type;
        const char* className;
    } cases[] = {
        {1, Video, "FWTCaptureTrack"},
        {1, Sound, ""},
        {2, Video, "FWTCueVideoTrack"},
        {2, FWTMediaType::Composition, ""},
        {3, Video, ""},
        {4, Video, "FWTCueVideoTrack"},
        {5, Sound, "FWTSoundTrack"},
        {5, Video, ""},
        {6, Video, ""},
        {7, Video, "FWTImageTrack"},
        {8, Sound, "FWTSoundTrack"},
        {9, Video, ""},
        {0, Video, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FWTMovieTrack::classForTrackRole(c.role, c.type), QString::fromLatin1(c.className)) << c.role;
        // Only the cases with an empty name are checked to build nothing. Of the cases that do
        // name a class, only role 7 is built, below.
        if (QString::fromLatin1(c.className).isEmpty()) {
            EXPECT_EQ(FWTMovieTrack::movieTrackForRole(c.role, c.type), nullptr) << c.role;
        }
    }
    // Role 7 with video gives an FWTImageTrack that reports role 7.
    const auto image = FWTMovieTrack::movieTrackForRole(7, Video);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(dynamic_cast<FWTImageTrack*>(image.get()), nullptr);
    EXPECT_EQ(image->trackRole(), 7u);
}

namespace {

// The fixture is a 64 × 48 movie at 10 frames per second with four captured frames, lasting 0.4 s,
// plus a 16 × 12 red PNG to import.
class Tracks : public ::testing::Test {
protected:
    void SetUp() override {
        // The third preset argument is the frame rate; the undo tests read it back through
        // movieFrameRate.
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(64, 48, 10), artifacts() + "/t.mov", false), 0);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(doc.capture(i), 0);
        png = artifacts() + "/picture.png";
        QImage picture(16, 12, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(png));
    }

    // A movie in memory with one raw video track lasting `seconds`.
    static std::unique_ptr<moviekit::Movie> videoMovie(double seconds) {
        // One sample covers the whole length at timescale 600. For example, 3.7 s becomes 2220
        // units; TimeValue truncates any fraction of a unit.
        auto movie = moviekit::Movie::newMovie(600);
        moviekit::Track* track = movie->newTrack(QSizeF(4, 4), 0);
        moviekit::Media* media = track->newMedia(Video, 600);
        moviekit::TimeValue t = 0;
        media->addSample(solidFrameBytes(4, 4, 1, 2, 3), moviekit::TimeValue(seconds * 600),
                         moviekit::ImageDescription::rawARGB(4, 4).toSampleDescription(), 0, &t);
        track->insertMedia(0, t, moviekit::TimeValue(seconds * 600));
        return movie;
    }

    Document doc;
    QString png;
};

} // namespace

TEST_F(Tracks, ImportChoosesTheRoleByExtension) {
    FWTMovie& m = doc.movie;
    // A picture as background media: an image track behind the frames.
    ASSERT_EQ(m.importMediaFromFilePath(png, 1, false, true), 0);
    ASSERT_EQ(m.trackArray().size(), 2u);
    FWTMovieTrack* image = m.trackArray().back().get();
    EXPECT_EQ(image->trackRole(), 7u);
    EXPECT_EQ(image->mediaType(), Video);
    // Layer 30 is the background layer that the role table gives role 7.
    EXPECT_EQ(image->layer(), 30);
    EXPECT_FALSE(image->theTrack()->isEnabled());
    EXPECT_EQ(image->originalMediaFilePath(), png);
    EXPECT_EQ(m.selectedBackgroundTrack(), image);
    EXPECT_TRUE(m.hasBackgroundTracks());
    EXPECT_FALSE(m.hasForegroundTracks());
    EXPECT_GE(doc.window.captureSourceSetups, 1);
    // Four frames at 10 fps make 0.4 s, and the image track takes that length.
    EXPECT_DOUBLE_EQ(image->duration(), 0.4); // an image lasts as long as the movie

    // A composition makes no track and reports nothing.
    EXPECT_EQ(m.importMediaFromFilePath(artifacts() + "/scene.qtz", 1, false, true), 0);
    // Case matters for the image types: "PNG" is not "png".
    const QString upper = artifacts() + "/upper.PNG";
    QFile::copy(png, upper);
    // The uppercase extension is not taken as an image, so with layer type 2 the file becomes a
    // role-2 cue video track.
    EXPECT_EQ(m.importMediaFromFilePath(upper, 2, false, true), 0);
    ASSERT_EQ(m.trackArray().size(), 3u);
    EXPECT_EQ(m.trackArray().back()->trackRole(), 2u) << "read as a cue video";
    // An empty path returns -50 and a missing file returns 1000. Neither adds a track, so the
    // count stays at 3.
    EXPECT_EQ(m.importMediaFromFilePath(QString(), 1, false, true), -50);
    EXPECT_EQ(m.importMediaFromFilePath(artifacts() + "/missing.png", 1, false, true), 1000);
    EXPECT_EQ(m.trackArray().size(), 3u);
}

TEST_F(Tracks, ForegroundAndBackgroundChoice) {
    FWTMovie& m = doc.movie;
    // Both imports use layer type 2, so both are foreground candidates and the selection must
    // choose between them.
    ASSERT_EQ(m.importMediaFromFilePath(png, 2, false, false), 0);
    FWTMovieTrack* first = m.trackArray().back().get();
    ASSERT_EQ(m.importMediaFromFilePath(png, 2, false, false), 0);
    FWTMovieTrack* second = m.trackArray().back().get();
    second->setPlaybackEnabled(false);
    m.updateBackgroundForegroundTracksMovies();
    EXPECT_EQ(m.selectedForegroundTrack(), second) << "the later one wins, enabled or not";
    EXPECT_EQ(m.getFirstTrackInLayerOrder(0), nullptr);
    // Layers 0 and -2 put both tracks out of the foreground choice, so nothing is selected.
    first->setLayer(0);
    second->setLayer(-2);
    m.updateBackgroundForegroundTracksMovies();
    EXPECT_EQ(m.selectedForegroundTrack(), nullptr) << "layers at or below 0 qualify for neither";
    EXPECT_FALSE(m.hasForegroundTracks());
}

// The movie lasts 0.4 s. The first two cases differ only in source length: at -1.5 s a 3.7 s
// source runs to 2.2 s and keeps its offset, while a 1.2 s source would end at -0.3 s and is reset
// to 0. A positive 2.0 is kept.
TEST_F(Tracks, OffsetRulesOfAReimport) {
    ASSERT_EQ(doc.movie.importMediaFromFilePath(png, 1, false, false), 0);
    FWTMovieTrack* image = doc.movie.trackArray().back().get();
    struct Case {
        double offset;
        double seconds;
        double after;
    } cases[] = {{-1.5, 3.7, -1.5}, {-1.5, 1.2, 0.0}, {2.0, 1.0, 2.0}};
    for (const Case& c : cases) {
        image->setOffset(c.offset);
        auto source = videoMovie(c.seconds);
        ASSERT_EQ(image->importFromMovie(source.get(), false), 0);
        EXPECT_DOUBLE_EQ(image->offset(), c.after) << c.offset << " with " << c.seconds << " s";
    }
    // The last offset, 2.0 s, formats as "00:00:02:00".
    EXPECT_EQ(image->offsetString(), QStringLiteral("00:00:02:00"));
    // A first import always starts at 0.
    FWTMovieTrack* fresh = doc.movie.createTrackForRole(7, Video, true);
    fresh->setOffset(-3);
    auto source = videoMovie(5);
    ASSERT_EQ(fresh->importFromMovie(source.get(), false), 0);
    EXPECT_DOUBLE_EQ(fresh->offset(), 0);
    // No video in the source: nothing changes.
    auto empty = moviekit::Movie::newMovie();
    EXPECT_EQ(fresh->importFromMovie(empty.get(), false), 1006);
    EXPECT_NE(fresh->theTrack(), nullptr);
}

TEST_F(Tracks, TheStoredDictionary) {
    // Layer type 2 is the foreground; the role table gives role 7 layer 1 there, which the
    // dictionary stores below.
    ASSERT_EQ(doc.movie.importMediaFromFilePath(png, 2, false, true), 0);
    FWTMovieTrack* image = doc.movie.trackArray().back().get();
    image->setOffset(1.25);
    image->setTrackLoops(true);
    const QVariantMap d = image->trackUserDataDictionary();
    EXPECT_EQ(d.value(FWTTrackRoleKey).toInt(), 7);
    EXPECT_EQ(d.value(FWTTrackIDKey).toInt(), image->trackId());
    EXPECT_EQ(d.value(FWTTrackLayerKey).toInt(), 1);
    EXPECT_EQ(d.value(FWTTrackLayerTypeKey).toInt(), 2);
    EXPECT_DOUBLE_EQ(d.value(FWTTrackOffsetKey).toDouble(), 1.25);
    EXPECT_TRUE(d.value(FWTTrackLoopsKey).toBool());
    EXPECT_TRUE(d.value(FWTTrackEnabledKey).toBool());
    EXPECT_EQ(d.value(FWTTrackOriginalMediaFilePathKey).toString(), png);
    // The picture plays, so its copy in the project movie is stored by ID.
    ASSERT_NE(image->shadowTrack(), nullptr);
    // The shadow track is stored by its moviekit ID, which is a separate number from the object's
    // trackId.
    EXPECT_EQ(d.value(FWTShadowTrackIDKey).toInt(), int(image->shadowTrack()->id()));
    // Keys that do not apply to this track are left out instead of being stored empty.
    EXPECT_FALSE(d.contains(FWTChildTrackObjectKey));
    EXPECT_FALSE(d.contains(FWTTrackVirtualBlendAlphaKey));

    // Reading back: missing booleans are NO, a missing offset 0, the shadow track untouched.
    FWTMovieTrack* other = doc.movie.createTrackForRole(7, Video, true);
    // The dictionary holds only an ID and a layer type. The ID binds `other` to the same moviekit
    // track as `image`, and every other field falls back to its default.
    other->setupWithUserDataDictionary({{FWTTrackIDKey, image->trackId()}, {FWTTrackLayerTypeKey, 1}},
                                       doc.movie.theMovie());
    EXPECT_EQ(other->theTrack(), image->theTrack());
    EXPECT_FALSE(other->playbackEnabled());
    EXPECT_FALSE(other->trackLoops());
    EXPECT_DOUBLE_EQ(other->offset(), 0);
    EXPECT_EQ(other->shadowTrack(), nullptr);
}

TEST_F(Tracks, RemovalAndItsUndoTellInOrder) {
    ASSERT_EQ(doc.movie.importMediaFromFilePath(png, 1, false, false), 0);
    FWTMovieTrack* image = doc.movie.trackArray().back().get();
    const int id = image->trackId();
    QStringList posted;
    // An empty name with `image` as sender records every notification that this track posts, in
    // order.
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        QString(), image, [&](const platform::Notification& n) { posted << n.name; });

    // Both flags true: playback is switched off first, then the track is removed, and each step
    // posts its own notifications.
    doc.edit([&] { image->removeTrackWithNewUndo(true, true); });
    // Switching playback off drops the shadow track first (which tells of the edit); the
    // removal then ends with its own three.
    EXPECT_EQ(posted, (QStringList{"Image Track edited", "Image Track finished editing", "Track disabled",
                                   "Image Track edited", "Image Track finished editing", "Track removed"}));
    EXPECT_TRUE(doc.movie.isTrackObjectInTrash(image));
    EXPECT_EQ(image->theTrack(), nullptr);
    EXPECT_EQ(doc.movie.selectedBackgroundTrack(), nullptr);
    // The track object is emptied and moved to the trash, but its moviekit track stays in the
    // movie under the same ID, so undo can restore it.
    EXPECT_NE(doc.movie.theMovie()->trackByID(uint32_t(id)), nullptr) << "the emptied track stays for undo";

    posted.clear();
    // Undo brings back the same object, ID and media. Its edit notification has to come before
    // "Track imported".
    doc.undo.undo();
    EXPECT_FALSE(doc.movie.isTrackObjectInTrash(image));
    EXPECT_EQ(doc.movie.trackArray().back().get(), image) << "the same object comes back";
    EXPECT_EQ(image->trackId(), id);
    EXPECT_GT(image->theTrack()->duration(), 0);
    ASSERT_GE(posted.size(), 2);
    EXPECT_EQ(posted.indexOf("Image Track edited") < posted.indexOf("Track imported"), true);
    EXPECT_EQ(doc.movie.selectedBackgroundTrack(), image);

    posted.clear();
    // With both flags false, the removal posts nothing to observers.
    image->removeTrackWithNewUndo(false, false);
    EXPECT_TRUE(posted.isEmpty());
}

// The destination timescale is 1000, so at 10 fps a frame is 100 units. Ten frames plus one more
// make 1100, and time 1050 falls inside the extra frame.
TEST_F(Tracks, AnImageShadowCoversTheMovieAndOneFrame) {
    ASSERT_EQ(doc.movie.importMediaFromFilePath(png, 1, false, false), 0);
    auto* image = dynamic_cast<FWTImageTrack*>(doc.movie.trackArray().back().get());
    ASSERT_NE(image, nullptr);
    // Six more captures bring the capture track to ten frames.
    for (int i = 4; i < 10; ++i)
        ASSERT_EQ(doc.capture(i), 0);
    auto destination = moviekit::Movie::newMovie(1000);
    moviekit::Track* shadow = image->addShadowTrackToMovie(destination.get(), true, false, 0, false, true);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->duration(), 1100); // 10 frames and one more
    moviekit::TimeValue mediaTime = -1;
    EXPECT_TRUE(shadow->mediaTimeAt(1050, &mediaTime));
}
