// The render thread and the preview file, on a real project: the file is checked with ffprobe
// (time base, packet durations, frame count) and ffmpeg (each frame's mean colour against its
// source frame). An edit during a render cancels it and the range is rendered again. This
// program also runs under ThreadSanitizer (make test-tsan).
#include "DXPreviewMovie.h"

#include "FWTFrameEditingTestSupport.h"
#include "FWTMovieTestSupport.h"

#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// Frame size and rate of the test project; the preview time base is Rate × 100 per second.
constexpr int Width = 32;
constexpr int Height = 24;
constexpr int Rate = 12;

// A project of numbered solid frames with the preview movie attached.
struct RenderedProject {
    // The window controller is attached before the movie is created. Background rendering is
    // switched off by the fixture, not here.
    explicit RenderedProject(int frames) {
        folder = fwtest::artifacts();
        DXPreviewMovie::setTemporaryFolder(folder);
        DXPreviewMovie::setScreenSizeProvider([] { return QSize(1920, 1080); });
        doc.movie.setWindowController(&window);
        ok = doc.movie.createQTMovieWithSettings(fwtest::preset(Width, Height, Rate), folder + QStringLiteral("/p.mov"),
                                                 false)
             == 0;
        for (int n = 1; n <= frames && ok; ++n)
            ok = doc.capture(n) == 0;
        preview.setStopMotionMovie(&doc.movie);
        doc.movie.setTheDXPreviewMovie(&preview);
        preview.dirtyAll();
    }
    ~RenderedProject() {
        preview.cleanup();
        doc.movie.setTheDXPreviewMovie(nullptr);
        DXPreviewMovie::setTemporaryFolder({});
        DXPreviewMovie::setScreenSizeProvider({});
    }
    // Dereferences the capture track without a null check; projects made here always have frames.
    FWTCaptureTrack& track() { return *doc.movie.theCaptureTrack(); }

    // The colour numbers of the project's frames, in order.
    std::vector<int> order() {
        std::vector<int> numbers;
        for (const QByteArray& bytes : fwtest::frameBytes(doc.movie)) {
            int number = 0;
            for (int n = 1; n <= 64 && number == 0; ++n) {
                const auto c = fwtest::colourFor(n);
                if (bytes == fwtest::solidFrameBytes(Width, Height, c[0], c[1], c[2]))
                    number = n;
            }
            numbers.push_back(number);
        }
        return numbers;
    }

    QString folder;
    fwtest::FakeWindow window;
    DXPreviewMovie preview;
    fwtest::Document doc;
    bool ok = false;
};

// What probe reads from ffprobe's JSON: stream time base and size, and one duration per packet.
struct Probe {
    QString timeBase;
    std::vector<int> packetDurations;
    int frames = 0;
    int width = 0;
    int height = 0;
};

// Uses EXPECT rather than ASSERT, so a failed run returns the zero defaults and the callers'
// checks fail.
Probe probe(const QString& file) {
    Probe p;
    const fwtest::ToolResult result =
        fwtest::runTool(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                         QStringLiteral("v:0"), QStringLiteral("-show_streams"), QStringLiteral("-show_packets"),
                         QStringLiteral("-of"), QStringLiteral("json"), file});
    EXPECT_TRUE(result.ran) << "ffprobe is missing";
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(result.out).object();
    const QJsonObject stream = root.value(QStringLiteral("streams")).toArray().at(0).toObject();
    p.timeBase = stream.value(QStringLiteral("time_base")).toString();
    p.width = stream.value(QStringLiteral("width")).toInt();
    p.height = stream.value(QStringLiteral("height")).toInt();
    for (const QJsonValue& packet : root.value(QStringLiteral("packets")).toArray()) {
        // Each packet of the first video stream counts as one frame.
        p.packetDurations.push_back(packet.toObject().value(QStringLiteral("duration")).toInt());
        ++p.frames;
    }
    return p;
}

// Each decoded frame's mean R, G, B, as ffmpeg decodes the file.
std::vector<std::array<double, 3>> meanColours(const QString& file, int width, int height) {
    const fwtest::ToolResult result = fwtest::runTool(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-f"),
         QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    EXPECT_TRUE(result.ran) << "ffmpeg is missing";
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    std::vector<std::array<double, 3>> means;
    const int frameBytes = width * height * 3;
    for (int offset = 0; frameBytes > 0 && offset + frameBytes <= result.out.size(); offset += frameBytes) {
        std::array<double, 3> sum{0, 0, 0};
        for (int i = 0; i < width * height; ++i)
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += uint8_t(result.out[offset + i * 3 + c]);
        for (double& s : sum)
            s /= width * height;
        means.push_back(sum);
    }
    return means;
}

// The preview file's frames show the colours `numbers` (within the lossy codec's error).
void expectFramesShow(const QString& file, const std::vector<int>& numbers) {
    const Probe p = probe(file);
    // Time base 1/1200, with every packet 100 ticks long: exactly one frame at 12 fps each.
    EXPECT_EQ(p.timeBase, QStringLiteral("1/%1").arg(Rate * 100));
    ASSERT_EQ(p.frames, int(numbers.size()));
    for (int d : p.packetDurations)
        EXPECT_EQ(d, 100);
    const auto means = meanColours(file, p.width, p.height);
    ASSERT_EQ(means.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        const auto c = fwtest::colourFor(numbers[i]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(means[i][size_t(k)], c[size_t(k)], 6.0) << "frame " << i << " channel " << k;
    }
}

class PreviewRenderTest : public ::testing::Test {
protected:
    // Runs before each test's RenderedProject, so no render starts on its own.
    void SetUp() override {
        // Renders here start only when asked.
        platform::UserDefaults::standardUserDefaults().setBool(false, DXPreviewRenderingInBackgroundKey);
    }
};

TEST_F(PreviewRenderTest, RendersTheWholeMovieIntoAPreviewFile) {
    RenderedProject project(12);
    ASSERT_TRUE(project.ok);
    project.preview.forceRendering();
    EXPECT_EQ(project.preview.lastRenderResult(), 0);
    EXPECT_FALSE(project.preview.previewIsDirty());
    // The undo ID counts two changes: the preview movie's creation and its reload after rendering.
    EXPECT_EQ(project.preview.previewMovieUndoID(), 2u); // created, then reloaded
    const QString file = project.preview.thePreviewTempFile();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral(".fwtPreview_")));
    expectFramesShow(file, fwtest::range(1, 12));
    // The render's own file is gone; only the preview file stays.
    const QStringList left = QDir(project.folder).entryList({QStringLiteral(".fwtPrev*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QFileInfo(file).fileName()});
}

TEST_F(PreviewRenderTest, RerendersOnlyTheEditedRangeAndSplicesItIn) {
    RenderedProject project(10);
    ASSERT_TRUE(project.ok);
    project.preview.forceRendering();
    ASSERT_EQ(project.preview.lastRenderResult(), 0);

    // Insert two frames at position 3 (cut point 3) and delete frame 8.
    project.doc.movie.setCutPoint(3);
    // Inserting two frames at cut point 3 marks only 3…5 dirty.
    ASSERT_EQ(project.doc.capture(30, 2), 0);
    EXPECT_EQ(project.preview.previewDirtyStart(), 3);
    EXPECT_EQ(project.preview.previewDirtyEnd(), 5);
    project.doc.edit([&] { project.track().removeSelectionAtFrame(8, 1); });
    const std::vector<int> expected = project.order();
    // 10 frames + 2 inserted − 1 deleted.
    ASSERT_EQ(expected.size(), 11u);

    // Atomic because the hook is called from the render thread.
    std::atomic<int> exported{0};
    project.preview.setExportProgressHook([&](double) { ++exported; });
    project.preview.forceRendering();
    EXPECT_EQ(project.preview.lastRenderResult(), 0);
    // Only the inserted frames are exported. The deletion changes the preview without re-exporting
    // anything.
    EXPECT_EQ(exported.load(), 2); // the two inserted frames, nothing else
    expectFramesShow(project.preview.thePreviewTempFile(), expected);
}

TEST_F(PreviewRenderTest, EditDuringRenderCancelsItAndTheEditedRangeIsRenderedAgain) {
    RenderedProject project(8);
    ASSERT_TRUE(project.ok);
    project.preview.forceRendering();
    ASSERT_EQ(project.preview.lastRenderResult(), 0);

    // Frames 2 … 4 reversed: a render starts on that range and is held inside its export
    // until a second reverse (frames 6 … 7) has arrived.
    project.doc.movie.setSelectionStart(2);
    project.doc.movie.setSelectionEnd(4);
    project.doc.edit([&] { project.track().reverseFramesInSelection(); });
    // The hook and the test thread hand over through `gate`. The hook reports `exporting` and then
    // blocks until `edited`, so the second edit lands while the render is mid-export. Both flags
    // are touched only under the mutex.
    std::mutex gate;
    std::condition_variable changed;
    bool exporting = false;
    bool edited = false;
    project.preview.setExportProgressHook([&](double) {
        std::unique_lock<std::mutex> lock(gate);
        exporting = true;
        changed.notify_all();
        changed.wait(lock, [&] { return edited; });
    });
    // Background rendering on, with a 1-frame minimum, so the start command chooses a background
    // render.
    platform::UserDefaults::standardUserDefaults().setBool(true, DXPreviewRenderingInBackgroundKey);
    platform::UserDefaults::standardUserDefaults().setInteger(1, DXPreviewStartRenderingMinFramesKey);
    project.preview.fireStartRenderingCommand();
    ASSERT_EQ(project.preview.renderControlCommand(), DXPreviewMovie::CommandBackground);
    // Starts the render; the test thread then waits until the hook has entered the export.
    project.preview.renderControl();
    {
        std::unique_lock<std::mutex> lock(gate);
        changed.wait(lock, [&] { return exporting; });
    }
    project.doc.movie.setSelectionStart(6);
    project.doc.movie.setSelectionEnd(7);
    project.doc.edit([&] { project.track().reverseFramesInSelection(); });
    {
        std::lock_guard<std::mutex> lock(gate);
        edited = true;
    }
    changed.notify_all();
    project.preview.waitUntilRenderingFinished();
    // The interrupted render renders nothing, and the dirty range 1…7 covers both reverses (2…4
    // and 6…7).
    EXPECT_EQ(project.preview.lastRenderResult(), DXPreviewMovie::NothingToRender);
    // Both reverses are still to be rendered.
    EXPECT_EQ(project.preview.previewDirtyStart(), 1);
    EXPECT_EQ(project.preview.previewDirtyEnd(), 7);

    project.preview.setExportProgressHook({});
    project.preview.forceRendering();
    EXPECT_EQ(project.preview.lastRenderResult(), 0);
    EXPECT_FALSE(project.preview.previewIsDirty());
    // Frames 2…4 and 6…7 appear reversed.
    expectFramesShow(project.preview.thePreviewTempFile(), {1, 4, 3, 2, 5, 7, 6, 8});
}

TEST_F(PreviewRenderTest, UndoAndRedoKeepThePreviewInStep) {
    RenderedProject project(6);
    ASSERT_TRUE(project.ok);
    project.preview.forceRendering();
    ASSERT_EQ(project.preview.lastRenderResult(), 0);
    // Reads the duration under the preview movie's thread lock, since the render thread also uses
    // it. Returns -1 when there is no preview movie.
    auto previewDuration = [&] {
        project.preview.lockPreviewMovieOnThread();
        const moviekit::TimeValue d = project.preview.previewMovie() ? project.preview.previewMovie()->duration() : -1;
        project.preview.unlockPreviewMovieOnThread();
        return d;
    };
    // 6 frames × 100 units.
    ASSERT_EQ(previewDuration(), 600);

    // Two frames inserted at position 2: an empty segment keeps the frames behind in place.
    project.doc.movie.setCutPoint(2);
    ASSERT_EQ(project.doc.capture(20, 2), 0);
    // The preview grows to 800 at once, before any render.
    EXPECT_EQ(previewDuration(), 800);
    EXPECT_EQ(project.preview.previewDirtyStart(), 2);
    EXPECT_EQ(project.preview.previewDirtyEnd(), 4);

    project.doc.undo.undo();
    // Undo restores both the duration and the clean state; redo restores the dirty range 2…4.
    EXPECT_EQ(previewDuration(), 600);
    EXPECT_FALSE(project.preview.previewIsDirty());

    project.doc.undo.redo();
    EXPECT_EQ(previewDuration(), 800);
    EXPECT_TRUE(project.preview.previewIsDirty());
    EXPECT_EQ(project.preview.previewDirtyStart(), 2);
    EXPECT_EQ(project.preview.previewDirtyEnd(), 4);

    // After a new render the old snapshots no longer fit the preview movie: undo marks all.
    project.preview.forceRendering();
    ASSERT_EQ(project.preview.lastRenderResult(), 0);
    project.doc.undo.undo();
    // After the new render, the undo snapshot no longer matches, so the whole range 0…6 is marked
    // dirty.
    EXPECT_TRUE(project.preview.previewIsDirty());
    EXPECT_EQ(project.preview.previewDirtyStart(), 0);
    EXPECT_EQ(project.preview.previewDirtyEnd(), 6);
}

TEST_F(PreviewRenderTest, UnknownSettingEndsEveryRenderWith9002) {
    RenderedProject project(3);
    ASSERT_TRUE(project.ok);
    // A setting ID the preset lookup cannot find.
    project.doc.movie.usedMoviePreset()->setObject(QStringLiteral("com.example.none"), DXPreviewSettingIDKey);
    project.preview.forceRendering();
    EXPECT_EQ(project.preview.lastRenderResult(), DXPreviewMovie::SettingNotFound);
    EXPECT_TRUE(project.preview.previewIsDirty());
    // The movie stays dirty and no preview file is made.
    EXPECT_TRUE(project.preview.thePreviewTempFile().isEmpty());
}

TEST_F(PreviewRenderTest, PreviewSizeFitsTheScreen) {
    RenderedProject project(1);
    ASSERT_TRUE(project.ok);
    DXPreviewMovie::setScreenSizeProvider([] { return QSize(16, 16); });
    // The 32 × 24 movie is scaled down to fit 16 wide while keeping 4:3, giving 16 × 12. A larger
    // screen keeps the native size, with no upscaling.
    EXPECT_EQ(project.preview.getPreviewMovieSize(), QSize(16, 12));
    DXPreviewMovie::setScreenSizeProvider([] { return QSize(100, 100); });
    EXPECT_EQ(project.preview.getPreviewMovieSize(), QSize(Width, Height));
}

} // namespace
