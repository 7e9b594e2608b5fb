// The capture track's onion skins: which skins are made, where they lie, how they blend, and
// that they never reach the file or make the document look edited.
#include "FWTMovieTestSupport.h"

#include "FWTMovieConstants.h"

#include "Media.h"
#include "NotificationCenter.h"

#include <QFileInfo>

using namespace fwtest;
using moviekit::TimeValue;

namespace {

class OnionSkins : public ::testing::Test {
protected:
    void open(int frames) {
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/skins.mov", false), 0);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(doc.capture(i), 0);
        capture = doc.movie.theCaptureTrack();
        ASSERT_NE(capture, nullptr);
    }

    // The sample each 100-unit step of a track plays (-1 where it plays nothing).
    static std::vector<int64_t> samplesOf(const moviekit::Track& track, TimeValue length) {
        std::vector<int64_t> samples;
        for (TimeValue t = 0; t < length; t += 100) {
            TimeValue mediaTime = 0;
            samples.push_back(track.mediaTimeAt(t, &mediaTime) ? track.media()->sampleIndexAtTime(mediaTime) : -1);
        }
        return samples;
    }

    std::vector<int> skinSlots() const {
        std::vector<int> occupied;
        for (int i = 0; i < 6; ++i)
            if (capture->onionSkinTrack(i))
                occupied.push_back(i);
        return occupied;
    }

    Document doc;
    FWTCaptureTrack* capture = nullptr;
};

} // namespace

TEST_F(OnionSkins, SkinsAreDelayedCopiesInTheirLayers) {
    struct Case {
        int frames;
        int skinCount;
        bool on;
        std::vector<int> delays; // in frames, one per skin, slot = delay
    };
    const std::vector<Case> cases{
        {10, 2, true, {0, 1, 2}}, {10, 5, true, {0, 1, 2, 3, 4}},
        {10, 0, true, {0}},       {3, 5, true, {0, 1, 2}}, // delays reaching the length are skipped
        {1, 3, true, {0}},                                 // one frame: only the skin without delay
        {10, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.skinCount << " skins, "
                                        << (c.on ? "on" : "off"));
        Document fresh;
        ASSERT_EQ(fresh.movie.createQTMovieWithSettings(preset(32, 24, 6), artifacts() + "/case.mov", false), 0);
        for (int i = 0; i < c.frames; ++i)
            ASSERT_EQ(fresh.capture(i), 0);
        FWTCaptureTrack* track = fresh.movie.theCaptureTrack();
        const qint64 fileSize = QFileInfo(fresh.movie.movieFilePath()).size();
        track->setSkinCount(c.skinCount);
        track->setIsOnionSkinning(c.on);
        // Skins refer to the stored frames: not a byte is copied into the file.
        EXPECT_EQ(QFileInfo(fresh.movie.movieFilePath()).size(), fileSize);

        const moviekit::Track* frames = track->theTrack();
        const TimeValue length = frames->duration();
        ASSERT_EQ(length, TimeValue(c.frames) * 100);
        const std::vector<int64_t> shown = samplesOf(*frames, length);
        std::vector<int> made;
        for (int slot = 0; slot < 6; ++slot) {
            moviekit::Track* skin = track->onionSkinTrack(slot);
            if (!skin)
                continue;
            made.push_back(slot);
            EXPECT_EQ(skin->layer(), 11 + 2 * slot);
            EXPECT_EQ(skin->media()->graphicsMode(), 260);
            EXPECT_EQ(skin->media()->opColor(), (moviekit::RGBColor{32767, 32767, 32767}));
            EXPECT_EQ(skin->duration(), length);
            EXPECT_EQ(skin->dimensions(), QSizeF(32, 24));
            // At every frame the skin shows the frame shown `slot` frames earlier.
            const std::vector<int64_t> skinShows = samplesOf(*skin, length);
            for (int f = 0; f < c.frames; ++f)
                EXPECT_EQ(skinShows[size_t(f)], f >= slot ? shown[size_t(f - slot)] : -1) << "frame " << f + 1;
        }
        EXPECT_EQ(made, c.delays);
    }
}

TEST_F(OnionSkins, SettingsClampRebuildAndTell) {
    open(4);
    QStringList posted;
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        QString(), capture, [&](const platform::Notification& n) { posted << n.name; });

    capture->setIsOnionSkinning(true);
    EXPECT_EQ(posted, (QStringList{"Capture Track edited", "Capture Track finished editing"}));
    EXPECT_EQ(skinSlots(), (std::vector<int>{0}));

    struct Step {
        int asked;
        int kept;
        std::vector<int> occupied;
    };
    for (const Step& s : std::vector<Step>{{9, 5, {0, 1, 2, 3}}, {-2, 0, {0}}, {2, 2, {0, 1, 2}}, {2, 2, {0, 1, 2}}}) {
        posted.clear();
        const int before = capture->skinCount();
        capture->setSkinCount(s.asked);
        EXPECT_EQ(capture->skinCount(), s.kept) << s.asked;
        EXPECT_EQ(skinSlots(), s.occupied) << s.asked;
        // Only a change rebuilds and tells.
        EXPECT_EQ(posted.size(), before == s.kept ? 0 : 2) << s.asked;
    }

    capture->setOnionSkinningGraphicsMode(64);
    for (int slot : skinSlots())
        EXPECT_EQ(capture->onionSkinTrack(slot)->media()->graphicsMode(), 64);

    capture->setIsOnionSkinning(false);
    EXPECT_TRUE(skinSlots().empty());
    // The skins' settings are observable for the panel and the compositor.
    EXPECT_EQ(capture->value(QStringLiteral("skinCount")).toInt(), 2);
    EXPECT_EQ(capture->value(QStringLiteral("isOnionSkinning")).toBool(), false);
}

TEST_F(OnionSkins, AnEmptyCaptureTrackHasNoSkinsAndTellsNothing) {
    open(0);
    QStringList posted;
    auto observation = platform::NotificationCenter::defaultCenter().addObserverForName(
        QString(), capture, [&](const platform::Notification& n) { posted << n.name; });
    capture->setIsOnionSkinning(true);
    capture->setSkinCount(3);
    EXPECT_TRUE(skinSlots().empty());
    EXPECT_TRUE(posted.isEmpty());
    // The first frame brings the skin without delay.
    ASSERT_EQ(doc.capture(0), 0);
    EXPECT_EQ(skinSlots(), (std::vector<int>{0}));
    ASSERT_EQ(doc.capture(1), 0);
    EXPECT_EQ(skinSlots(), (std::vector<int>{0, 1}));
}

TEST_F(OnionSkins, SkinsNeverMakeTheDocumentLookEdited) {
    open(6);
    ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
    ASSERT_FALSE(doc.movie.hasMovieChanged());

    capture->setIsOnionSkinning(true);
    capture->setSkinCount(3);
    EXPECT_EQ(skinSlots().size(), 4u);
    EXPECT_FALSE(doc.movie.hasMovieChanged()) << "building skins";
    capture->setSkinCount(1);
    EXPECT_FALSE(doc.movie.hasMovieChanged()) << "rebuilding skins";
    capture->removeOnionSkinningTracks();
    EXPECT_FALSE(doc.movie.hasMovieChanged()) << "removing skins";

    // An edited document stays edited.
    capture->setSkinCount(2);
    ASSERT_EQ(doc.capture(7), 0);
    EXPECT_TRUE(doc.movie.hasMovieChanged());
    capture->setSkinCount(4);
    EXPECT_TRUE(doc.movie.hasMovieChanged());
}

TEST_F(OnionSkins, SkinsLeaveTheMovieForASaveAndComeBack) {
    open(5);
    capture->setIsOnionSkinning(true);
    capture->setSkinCount(2);
    ASSERT_EQ(doc.movie.updateMovieStorage(), 0);
    EXPECT_EQ(skinSlots(), (std::vector<int>{0, 1, 2}));

    // The file holds every track of the movie but the three skins.
    moviekit::ResultCode error = 0;
    auto stored = moviekit::Movie::openFile(doc.movie.movieFilePath(), moviekit::Movie::Permission::ReadOnly, &error);
    ASSERT_NE(stored, nullptr) << error;
    EXPECT_EQ(stored->trackCount(), doc.movie.theMovie()->trackCount() - 3);
    for (int i = 1; i <= stored->trackCount(); ++i)
        EXPECT_TRUE(stored->track(i)->layer() < 11 || stored->track(i)->layer() > 19)
            << "track " << stored->track(i)->id() << " at layer " << stored->track(i)->layer();

    // Save As moves the document to a new movie: the skins come back in it.
    ASSERT_EQ(doc.movie.saveMovieFileAtPath(artifacts() + "/saved-as.mov"), 0);
    EXPECT_EQ(skinSlots(), (std::vector<int>{0, 1, 2}));
    for (int slot : skinSlots())
        EXPECT_EQ(capture->onionSkinTrack(slot)->movie(), doc.movie.theMovie());
    EXPECT_FALSE(doc.movie.hasMovieChanged());
}
