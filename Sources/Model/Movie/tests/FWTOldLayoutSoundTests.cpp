// A project of the older layout ('DX..' items, no settings archive) that carries a sound
// track opens with the sound's waveform, as a project of the current layout does.
#include "FWTMovieTestSupport.h"

#include "FWTMovieConstants.h"
#include "FWTSoundTrack.h"

#include "ImageDescription.h"
#include "Media.h"
#include "SoundDescription.h"

#include <QtEndian>

#include <cmath>

using namespace fwtest;

namespace {

// Signed 16-bit little-endian mono: a sine of `amplitude` (0..1) at `frequency`.
QByteArray sine(int rate, double seconds, double amplitude, double frequency) {
    const int count = int(std::lround(rate * seconds));
    QByteArray bytes(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const auto v = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        qToLittleEndian(v, bytes.data() + 2 * i);
    }
    return bytes;
}

QByteArray int32Item(int32_t value, bool littleEndian) {
    QByteArray bytes(4, 0);
    if (littleEndian)
        qToLittleEndian(value, bytes.data());
    else
        qToBigEndian(value, bytes.data());
    return bytes;
}

// Writes a project of the older layout at 25 fps: three raw 32 × 16 frames and a sound track
// of `seconds` of a steady tone, named by 'DXvo' (stored in the wrong byte order, as older
// builds did on little-endian machines), 'DXso' and 'DXps'.
void writeOlderProjectWithSound(const QString& path, double seconds, bool playback) {
    moviekit::ResultCode error = 0;
    auto movie = moviekit::Movie::createFile(path, &error);
    ASSERT_TRUE(movie) << error;
    movie->setTimeScale(2500);
    moviekit::Track* video = movie->newTrack(QSizeF(32, 16), 0);
    moviekit::Media* frames = video->newMedia(moviekit::MediaType::Video, 2500);
    const auto picture = moviekit::ImageDescription::rawARGB(32, 16).toSampleDescription();
    for (int i = 0; i < 3; ++i) {
        moviekit::TimeValue at = 0;
        ASSERT_EQ(frames->addSample(solidFrameBytes(32, 16, uint8_t(40 * i), 0, 0), 100, picture, 0, &at), 0);
        ASSERT_EQ(video->insertMedia(-1, at, 100), 0);
    }

    const int rate = 44100;
    moviekit::Track* sound = movie->newTrack(QSizeF(), 1.0);
    moviekit::Media* media = sound->newMedia(moviekit::MediaType::Sound, rate);
    // 2 500 Hz: every waveform point's stretch of samples holds whole periods.
    const QByteArray bytes = sine(rate, seconds, 0.8, 2500.0);
    const int64_t count = bytes.size() / 2;
    moviekit::TimeValue at = 0;
    ASSERT_EQ(media->addSample(bytes.constData(), bytes.size(), 1, count,
                               moviekit::SoundDescription::pcm16LittleEndian(1, rate).toSampleDescription(), 0, &at),
              0);
    ASSERT_EQ(sound->insertMedia(0, at, count), 0);

    movie->userData().setItem(FWTUserDataType::OldVideoTrack, 1, int32Item(int32_t(video->id()), true));
    movie->userData().setItem(FWTUserDataType::OldSoundTrack, 1, int32Item(int32_t(sound->id()), false));
    movie->userData().setItem(FWTUserDataType::OldSoundPlayback, 1, int32Item(playback ? 1 : 0, false));
    ASSERT_EQ(movie->save(), 0);
}

} // namespace

TEST(OlderLayout, ASoundTrackOpensWithItsWaveform) {
    const QString path = artifacts() + "/older-with-sound.mov";
    writeOlderProjectWithSound(path, 1.0, true);

    Document doc;
    ASSERT_EQ(doc.movie.openDocumentAtFilePath(path), 0);
    EXPECT_EQ(doc.movie.movieFrameRate(), 25u);
    EXPECT_EQ(doc.movie.frameCount(), 3u);
    EXPECT_TRUE(doc.movie.hasSoundTrack());
    auto* sound = dynamic_cast<FWTSoundTrack*>(doc.movie.firstTrackForRole(FWTMovieTrack::SoundTrackRole));
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->theTrack(), nullptr);
    EXPECT_EQ(sound->theTrack()->mediaType(), moviekit::MediaType::Sound);
    EXPECT_TRUE(sound->playbackEnabled());
    EXPECT_FALSE(sound->isExtractingSoundWave());

    // One second at 25 fps: 50 points per frame. A steady tone: once the smoothing has caught
    // up every point stands at the peak, 19 either side of the middle.
    ASSERT_EQ(sound->getSoundDataSize(), 1250);
    const QByteArray& lo = sound->getSoundDataMin();
    const QByteArray& hi = sound->getSoundDataMax();
    ASSERT_EQ(lo.size(), 1250);
    ASSERT_EQ(hi.size(), 1250);
    for (int p = 10; p < 1250; ++p) {
        ASSERT_EQ(uint8_t(lo[p]), 128 - 19) << p;
        ASSERT_EQ(uint8_t(hi[p]), 128 + 19) << p;
    }
}

TEST(OlderLayout, ASoundTrackWithPlaybackOffStillHasItsWaveform) {
    const QString path = artifacts() + "/older-silent-playback.mov";
    writeOlderProjectWithSound(path, 0.4, false);

    Document doc;
    ASSERT_EQ(doc.movie.openDocumentAtFilePath(path), 0);
    auto* sound = dynamic_cast<FWTSoundTrack*>(doc.movie.firstTrackForRole(FWTMovieTrack::SoundTrackRole));
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->playbackEnabled());
    EXPECT_EQ(sound->getSoundDataSize(), 500) << "0.4 s at 25 fps, 50 points per frame";
}
