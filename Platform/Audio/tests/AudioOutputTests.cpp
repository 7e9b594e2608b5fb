// The audio outputs: formats refused with a clear error, the null output's clock, the WAV
// file read back by independent readers, and the choice of output.
#include "AudioOutputFactory.h"
#include "NullAudioOutput.h"
#include "WavFileAudioOutput.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using platform::AudioFormat;
using platform::AudioOutput;
using Type = platform::AudioFormat::SampleType;

namespace {

// Called by each test, so every test can write its files there whichever test runs first; mkpath
// also succeeds when the folder already exists.
QString artifacts() {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("audio"));
    QDir().mkpath(dir);
    return dir;
}

// Interleaved frame by frame, with every channel carrying the same value and the phase starting at
// 0; for 1.5 s of stereo at 44100 Hz that is 66150 frames and 132300 floats.
std::vector<float> sine(double frequency, int rate, int channels, int64_t frames, float amplitude = 0.5f) {
    std::vector<float> out(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[size_t(i * channels + c)] = amplitude * float(std::sin(2 * M_PI * frequency * double(i) / rate));
    return out;
}

// A fake time line the clocked outputs read, stepped by hand.
struct FakeClock {
    // Counted in nanoseconds, as the null output test shows: adding 250'000'000 makes 12000 frames
    // at 48000 Hz, a quarter second.
    int64_t now = 1'000'000'000;
    AudioOutput::Clock clock() {
        // The lambda captures this, so the FakeClock must outlive every output it is handed to;
        // each test keeps both in one scope.
        return [this] { return now; };
    }
};

// The system's own interpreter (its wave module is the independent reader), or none.
QString python() {
    // The fixed system path is preferred and findTool is asked only after it; an empty answer
    // makes the tests that need it stop at their ASSERT.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3");
    return platform::testing::findTool(QStringLiteral("python3"));
}

// python3's wave module reads the file and reports its layout and the tone's frequency from
// the rising zero crossings of the first channel.
QJsonObject readWithPython(const QString& path) {
    // Samples are unpacked little-endian, as unsigned bytes re-centred by subtracting 128 or as
    // signed 16 or 32-bit integers. The frequency is the number of crossings minus one, times the
    // rate, over the frames they span, so 440 Hz at 44100 Hz over 1.5 s counts about 660
    // crossings. The peak is the largest magnitude on the first channel.
    const QString script = QStringLiteral(R"(
import json, sys, wave, struct
w = wave.open(sys.argv[1], 'rb')
ch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
data = w.readframes(n)
fmt = {1: 'B', 2: 'h', 4: 'i'}[width]
vals = struct.unpack('<%d%s' % (n * ch, fmt), data)
first = [v - 128 if width == 1 else v for v in vals[0::ch]]
ups = [i for i in range(1, len(first)) if first[i - 1] < 0 <= first[i]]
freq = (len(ups) - 1) * rate / (ups[-1] - ups[0]) if len(ups) > 1 else 0
print(json.dumps({'channels': ch, 'width': width, 'rate': rate, 'frames': n, 'frequency': freq,
                  'peak': max(abs(v) for v in first) if first else 0}))
)");
    QProcess process;
    // The script goes in with -c and the WAV path becomes sys.argv[1].
    process.start(python(), {QStringLiteral("-c"), script, path});
    // A 30 s real-time timeout or a nonzero exit records a failure but returns an empty object,
    // whose values then read as 0 and fail each expectation of the caller.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "python3 could not read " << path.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace

TEST(AudioFormatTest, BadFormatsAreRefusedWithTheReason) {
    struct Case {
        AudioFormat format;
        const char* mentions;
    };
    // Each case names the word its description must contain; rates of 0, 999 and 400000 Hz and
    // channel counts of 0 and 9 are all refused.
    const std::vector<Case> cases{
        {{0, 2, Type::Int16}, "sample rate"},       {{999, 2, Type::Int16}, "sample rate"},
        {{400000, 2, Type::Int16}, "sample rate"},  {{44100, 0, Type::Int16}, "channel count"},
        {{44100, 9, Type::Int16}, "channel count"}, {{44100, 2, Type::Unknown}, "sample type"},
    };
    for (const Case& c : cases) {
        // A fresh output per case, so one case cannot leave an output open for the next.
        platform::NullAudioOutput output;
        platform::Error error;
        EXPECT_FALSE(output.open(c.format, &error)) << c.mentions;
        EXPECT_FALSE(output.isOpen());
        EXPECT_EQ(error.domain(), platform::AudioOutputErrorDomain);
        EXPECT_EQ(error.code(), AudioOutput::BadFormat);
        EXPECT_TRUE(error.localizedDescription().contains(QLatin1String(c.mentions)))
            << error.localizedDescription().toStdString();
    }
}

TEST(AudioFormatTest, AnOpenOutputStaysOpenWhenABadFormatIsOffered) {
    FakeClock fake;
    platform::NullAudioOutput output(fake.clock());
    ASSERT_TRUE(output.open({8000, 1, Type::Int16}, nullptr));
    const std::vector<float> tone = sine(100, 8000, 1, 800);
    ASSERT_TRUE(output.writeFloat(tone.data(), 800, nullptr));
    // The refused format must neither replace the open format nor reset the count, so the 800
    // frames written before stay counted.
    EXPECT_FALSE(output.open({8000, 1, Type::Unknown}, nullptr));
    EXPECT_TRUE(output.isOpen());
    EXPECT_EQ(output.format(), (AudioFormat{8000, 1, Type::Int16}));
    EXPECT_EQ(output.framesWritten(), 800);
}

TEST(NullAudioOutputTest, PlaysWhatItWasGivenAgainstItsClock) {
    FakeClock fake;
    platform::NullAudioOutput output(fake.clock());
    platform::Error error;
    EXPECT_FALSE(output.write(QByteArray(4, 0), &error));
    EXPECT_EQ(error.code(), AudioOutput::NotOpen);

    // At 48000 Hz stereo Int16 a frame is 4 bytes, so 24000 * 4 bytes below make 24000 frames,
    // half a second.
    ASSERT_TRUE(output.open({48000, 2, Type::Int16}, nullptr));
    // 0.5 s given; the clock decides how much of it has been heard.
    ASSERT_TRUE(output.write(QByteArray(24000 * 4, 0), nullptr));
    EXPECT_EQ(output.framesWritten(), 24000);
    EXPECT_EQ(output.framesPlayed(), 0);
    fake.now += 250'000'000;
    // 0.25 s at 48000 Hz is 12000 frames.
    EXPECT_EQ(output.framesPlayed(), 12000);
    fake.now += 1'000'000'000;
    // 1.25 s have passed by now, which would be 60000 frames, but only 24000 were written.
    EXPECT_EQ(output.framesPlayed(), 24000) << "never more than was written";

    // A partial frame is refused whole.
    EXPECT_FALSE(output.write(QByteArray(6, 0), &error));
    // 6 bytes are one and a half 4-byte frames; none of them is counted.
    EXPECT_EQ(error.code(), AudioOutput::PartialFrame);
    EXPECT_EQ(output.framesWritten(), 24000);

    // After stop, framesPlayed reports all 24000 frames written even though the clock did not move
    // again.
    EXPECT_TRUE(output.stop());
    EXPECT_FALSE(output.isOpen());
    EXPECT_EQ(output.framesPlayed(), 24000);
}

TEST(WavFileAudioOutputTest, AToneReadsBackWithTheSameLayoutFrequencyAndLength) {
    // The widths 1, 2 and 4 bytes go with UInt8, Int16 and Int32.
    ASSERT_FALSE(python().isEmpty());
    struct Case {
        Type type;
        int rate;
        int channels;
        double frequency;
        int width;
    };
    const std::vector<Case> cases{
        {Type::UInt8, 8000, 1, 250.0, 1},
        {Type::Int16, 44100, 2, 440.0, 2},
        {Type::Int32, 22050, 1, 1000.0, 4},
    };
    for (const Case& c : cases) {
        // The name carries the width, so each case writes its own file.
        const QString path = artifacts() + QStringLiteral("/tone-%1.wav").arg(c.width);
        FakeClock fake;
        platform::WavFileAudioOutput output(path, fake.clock());
        platform::Error error;
        ASSERT_TRUE(output.open({c.rate, c.channels, c.type}, &error)) << error.localizedDescription().toStdString();
        // 1.5 s in pieces of odd sizes, as playback feeds it.
        const int64_t frames = c.rate * 3 / 2;
        const std::vector<float> tone = sine(c.frequency, c.rate, c.channels, frames);
        for (int64_t at = 0; at < frames;) {
            // 977 frames a piece: 12000 frames go as 12 full pieces and a last one of 276.
            const int64_t n = std::min<int64_t>(frames - at, 977);
            ASSERT_TRUE(output.writeFloat(tone.data() + at * c.channels, n, &error));
            at += n;
        }
        ASSERT_TRUE(output.stop(&error)) << error.localizedDescription().toStdString();

        const QJsonObject read = readWithPython(path);
        EXPECT_EQ(read.value("channels").toInt(), c.channels);
        EXPECT_EQ(read.value("width").toInt(), c.width);
        EXPECT_EQ(read.value("rate").toInt(), c.rate);
        EXPECT_EQ(read.value("frames").toInt(), frames);
        EXPECT_NEAR(read.value("frequency").toDouble(), c.frequency, c.frequency * 0.01);
        // Full scale per width; 8-bit samples are re-centred around 128 by the script, so 127 is
        // their largest positive magnitude. Amplitude 0.5 must read back as half of it within 2%.
        const double fullScale = c.width == 1 ? 127 : c.width == 2 ? 32767 : 2147483647.0;
        EXPECT_NEAR(read.value("peak").toDouble() / fullScale, 0.5, 0.02);
    }
}

TEST(WavFileAudioOutputTest, FloatSamplesAreReadByFfprobe) {
    const QString ffprobe = platform::testing::findTool(QStringLiteral("ffprobe"));
    ASSERT_FALSE(ffprobe.isEmpty());
    const QString path = artifacts() + QStringLiteral("/float.wav");
    // The default clock is enough, since nothing here checks playback timing.
    platform::WavFileAudioOutput output(path);
    ASSERT_TRUE(output.open({48000, 2, Type::Float32}, nullptr));
    const std::vector<float> tone = sine(440, 48000, 2, 48000);
    ASSERT_TRUE(output.writeFloat(tone.data(), 48000, nullptr));
    ASSERT_TRUE(output.stop(nullptr));

    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-show_streams", "-count_packets", "-of", "json", path});
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QJsonObject stream =
        QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("streams").toArray().at(0).toObject();
    EXPECT_EQ(stream.value("codec_name").toString(), QStringLiteral("pcm_f32le"));
    EXPECT_EQ(stream.value("sample_rate").toString(), QStringLiteral("48000"));
    EXPECT_EQ(stream.value("channels").toInt(), 2);
    // 48000 frames at 48000 Hz is exactly 1 s.
    EXPECT_NEAR(stream.value("duration").toString().toDouble(), 1.0, 0.001);
}

TEST(WavFileAudioOutputTest, AnUnwritablePathIsAClearErrorAndTouchesNothing) {
    const QString folder = artifacts();
    struct Case {
        const char* what;
        QString path;
    };
    const std::vector<Case> cases{
        {"a missing folder", folder + QStringLiteral("/no/such/folder/out.wav")},
        {"a folder", folder},
        {"no path", QString()},
    };
    for (const Case& c : cases) {
        platform::WavFileAudioOutput output(c.path);
        platform::Error error;
        EXPECT_FALSE(output.open({44100, 2, Type::Int16}, &error)) << c.what;
        EXPECT_FALSE(output.isOpen()) << c.what;
        EXPECT_EQ(error.code(), AudioOutput::FileError) << c.what;
        // An empty path cannot be found in a description, so only the other two cases check for
        // it.
        if (!c.path.isEmpty()) {
            EXPECT_TRUE(error.localizedDescription().contains(c.path)) << error.localizedDescription().toStdString();
        }
        // A failed open leaves the output closed, so a write answers NotOpen rather than
        // FileError.
        EXPECT_FALSE(output.write(QByteArray(4, 0), &error)) << c.what;
        EXPECT_EQ(error.code(), AudioOutput::NotOpen);
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The missing parent folders must not have been created by the attempt.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/no")));
}

TEST(WavFileAudioOutputTest, AFileAlreadyThereStaysUntilTheNewOneIsComplete) {
    ASSERT_FALSE(python().isEmpty());
    const QString path = artifacts() + QStringLiteral("/kept.wav");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // 18 bytes that are no WAV file, so reading the final file tells the two apart.
        old.write("an older recording");
    }
    platform::WavFileAudioOutput output(path);
    ASSERT_TRUE(output.open({8000, 1, Type::Int16}, nullptr));
    const std::vector<float> tone = sine(200, 8000, 1, 8000);
    ASSERT_TRUE(output.writeFloat(tone.data(), 8000, nullptr));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("an older recording"));
    }
    ASSERT_TRUE(output.stop(nullptr));
    // 8000 frames at 8000 Hz is one second.
    EXPECT_EQ(readWithPython(path).value("frames").toInt(), 8000);
}

TEST(AudioOutputFactoryTest, ChoosesByNameOrEnvironment) {
    EXPECT_EQ(platform::AudioOutputFactory::create(QStringLiteral("null"))->description(), QStringLiteral("null"));
    const QString path = artifacts() + QStringLiteral("/chosen.wav");
    auto wav = platform::AudioOutputFactory::create(QStringLiteral("wav:") + path);
    ASSERT_NE(dynamic_cast<platform::WavFileAudioOutput*>(wav.get()), nullptr);
    EXPECT_EQ(static_cast<platform::WavFileAudioOutput*>(wav.get())->path(), path);
    // A name the factory does not know gives the null output.
    EXPECT_EQ(platform::AudioOutputFactory::create(QStringLiteral("loudspeaker"))->description(),
              QStringLiteral("null"));

    // The value takes the same form as the name given to create above, and create with no argument
    // is expected to pick it up.
    qputenv(platform::AudioOutputFactory::EnvironmentVariable, QByteArray("wav:") + path.toUtf8());
    EXPECT_NE(dynamic_cast<platform::WavFileAudioOutput*>(platform::AudioOutputFactory::create().get()), nullptr);
    // Unset at once, so later tests in the same process see the default choice again.
    qunsetenv(platform::AudioOutputFactory::EnvironmentVariable);
}

TEST(AudioOutputFactoryTest, TheSoundDeviceOrTheNullOutputWhenThereIsNone) {
    auto output = platform::AudioOutputFactory::create(QStringLiteral("qt"));
    ASSERT_NE(output, nullptr);
    platform::Error error;
    const bool opened = output->open({44100, 2, Type::Int16}, &error);
    // The factory may return the null output when there is no device; that one must open any valid
    // format.
    if (output->description() == QStringLiteral("null")) {
        EXPECT_TRUE(opened);
    } else if (!opened) {
        // A device that is listed but cannot start says so.
        EXPECT_TRUE(error.code() == AudioOutput::DeviceUnavailable || error.code() == AudioOutput::BadFormat);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
    // stop must succeed whether or not the open did.
    EXPECT_TRUE(output->stop(&error));
}
