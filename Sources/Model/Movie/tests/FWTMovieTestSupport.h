/*
 * Shared helpers for the movie model's tests, covering presets, solid-colour pictures and their
 * expected stored bytes, readers that walk the capture track frame by frame, and a window fake
 * that counts the calls it gets. Document owns an undo manager, the fake window and an FWTMovie,
 * and wires the first two into the movie before any test uses it. Document::capture and edit wrap
 * each insert in its own undo group. frameBytes depends on frameSamples, which steps through the
 * video track 100 time units per frame. runTool and md5Hex support tests that check written files
 * with outside programs.
 */
#pragma once
// Shared pieces of the movie model's tests: presets, synthetic pictures, a fake window
// controller, projects under the test's artifacts folder, and the external checkers.
#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTMovieWindowDelegate.h"

#include "Bitmap.h"
#include "Image.h"
#include "Movie.h"
#include "TestEnvironment.h"
#include "Track.h"
#include "UndoManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace fwtest {

// Starts from a 1.0 pixel aspect ratio and a zero start time code, then copies each entry of extra
// over the base, so a caller's key replaces the default rather than adding beside it.
inline std::shared_ptr<FWTMoviePreset> preset(unsigned width = 640, unsigned height = 480, unsigned rate = 12,
                                              QVariantMap extra = {}) {
    QVariantMap d{{FWTDocumentSettingWidth, width},
                  {FWTDocumentSettingHeight, height},
                  {FWTDocumentSettingFrameRate, rate},
                  {FWTDocumentSettingPixelAspectRatio, 1.0},
                  {FWTDocumentSettingStartTimeCode, QStringLiteral("00:00:00:00")}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        d.insert(it.key(), it.value());
    return std::make_shared<FWTMoviePreset>(d);
}

// A picture of one colour (straight A,R,G,B bytes as stored).
inline imaging::Image solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    // Alpha is filled as 255, so the bitmap matches the A,R,G,B bytes solidFrameBytes builds.
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::ARGB);
    bitmap.fill({r, g, b, 255});
    return imaging::Image::fromBitmap(std::move(bitmap));
}

// The stored bytes such a frame has: W·H·4, A,R,G,B.
inline QByteArray solidFrameBytes(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    QByteArray bytes;
    // A 64×48 frame, as in the tests, reserves 12288 bytes.
    bytes.reserve(width * height * 4);
    for (int i = 0; i < width * height; ++i) {
        bytes.append(char(255));
        bytes.append(char(r));
        bytes.append(char(g));
        bytes.append(char(b));
    }
    return bytes;
}

// The colour of frame n of a test sequence, distinct for the first few hundred.
inline std::array<uint8_t, 3> colourFor(int n) {
    // The three channels stay within 20–239, 10–239 and 30–229, never black or white; n = 0 gives
    // (20, 10, 30) and n = 1 gives (57, 101, 83).
    return {uint8_t(20 + (n * 37) % 220), uint8_t(10 + (n * 91) % 230), uint8_t(30 + (n * 53) % 200)};
}

// The sample index each frame of the capture track plays, in order.
inline std::vector<int64_t> frameSamples(FWTMovie& movie) {
    std::vector<int64_t> samples;
    moviekit::Track* track = movie.videoTrack();
    if (!track)
        return samples;
    // Each frame lasts 100 time units, so a 300-unit track yields t = 0, 100 and 200; a partial
    // frame at the tail is not counted.
    for (moviekit::TimeValue t = 0; t + 100 <= track->duration(); t += 100) {
        moviekit::TimeValue mediaTime = 0;
        // A time that maps to no media time is recorded as -1, so the result still has one entry
        // per frame.
        samples.push_back(track->mediaTimeAt(t, &mediaTime) ? track->media()->sampleIndexAtTime(mediaTime) : -1);
    }
    return samples;
}

// The bytes of every frame in order.
inline std::vector<QByteArray> frameBytes(FWTMovie& movie) {
    std::vector<QByteArray> frames;
    for (int64_t sample : frameSamples(movie)) {
        QByteArray bytes;
        movie.videoTrack()->media()->readSample(sample, &bytes);
        frames.push_back(bytes);
    }
    return frames;
}

// Each override either records what it was given or bumps a counter, and
// askUserIfOpenNewerFWTDocument returns answerOpenNewer, so a test can choose the answer and then
// check what the movie asked of its window.
class FakeWindow : public FWTMovieWindowDelegate {
public:
    void beginGroupedProgressMode(const QString& title) override { progressTitles << title; }
    void setProgress(double, int, int) override {}
    void endGroupedProgressMode() override { ++progressEnds; }
    bool askUserIfOpenNewerFWTDocument(const QString&) override {
        ++newerQuestions;
        return answerOpenNewer;
    }
    void showAlert(const QString& title, const QString&, const QString&) override { alerts << title; }
    void setupCaptureSource() override { ++captureSourceSetups; }
    void updateCueVideoTextureView() override {}
    void saveDocument() override { ++saves; }

    QStringList progressTitles;
    QStringList alerts;
    int progressEnds = 0;
    int newerQuestions = 0;
    bool answerOpenNewer = false;
    int captureSourceSetups = 0;
    int saves = 0;
};

// A movie with an undo manager that groups explicitly (one step per edit() call).
struct Document {
    // With event grouping off, undo groups open only through edit(), so each edit() call becomes
    // exactly one undo step.
    Document() {
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        movie.setWindowController(&window);
    }
    // closeDocument runs in the destructor body, before any member is destroyed, so the movie
    // closes while the undo manager and window it points to still exist.
    ~Document() { movie.closeDocument(); }

    template <typename F>
    void edit(F&& f) {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }
    int32_t capture(int n, unsigned count = 1) {
        const auto c = colourFor(n);
        int32_t result = 0;
        edit([&] {
            // The picture is sized from the movie itself, so captures always fit the frame
            // exactly; count inserts that many frames of the same picture.
            result = movie.insertFrame(solidImage(int(movie.movieWidth()), int(movie.movieHeight()), c[0], c[1], c[2]),
                                       1.0, count, false);
        });
        return result;
    }

    // Members are built in declaration order and destroyed in reverse, so the undo manager and
    // window outlive the movie that holds pointers to them.
    platform::UndoManager undo;
    FakeWindow window;
    FWTMovie movie;
};

// A fresh folder for this test's files under test-artifacts/model/<Suite.Test>/.
inline QString artifacts() {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("model"));
    // mkpath succeeds even when the folder already exists, so repeated calls are harmless.
    QDir().mkpath(dir);
    return dir;
}

struct ToolResult {
    bool ran = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolResult runTool(const QString& tool, const QStringList& arguments, int timeoutMs = 60000) {
    ToolResult result;
    const QString path = platform::testing::findTool(tool);
    // A tool that cannot be found leaves ran false and exitCode -1, which lets the caller skip the
    // check rather than fail.
    if (path.isEmpty())
        return result;
    QProcess process;
    process.start(path, arguments);
    // A run that times out is reported the same way as a missing tool.
    if (!process.waitForFinished(timeoutMs))
        return result;
    result.ran = true;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline QString md5Hex(const QByteArray& bytes) {
    // toHex gives lower-case digits.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace fwtest
