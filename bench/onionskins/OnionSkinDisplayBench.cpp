// The display of a 1920×1080 project with onion skins: the frame and up to five delayed
// skins composed into the "Movie" texture (a processor-side B,G,R,A buffer), as each display
// update draws it. The figure is milliseconds per drawn picture with 0 and 5 skins; each run
// also copies the same number of 1080p pictures with memcpy, the memory's own limit, and
// reports the ratio.
#include "FWTBufferTexture.h"
#include "FWTCaptureTrack.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"

#include "Bitmap.h"
#include "Image.h"
#include "Movie.h"
#include "UndoManager.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 10;

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-onion-bench-XXXXXX");
    return dir;
}

// A 1080p project of ten frames with onion skinning on and `skins` skins.
struct Project {
    explicit Project(int skins) {
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        const auto preset = std::make_shared<FWTMoviePreset>(
            QVariantMap{{"Width", kWidth}, {"Height", kHeight}, {"FrameRate", 12}, {"PixelAspectRatio", 1.0}});
        ok = movie.createQTMovieWithSettings(preset, scratch().path() + QStringLiteral("/skins-%1.mov").arg(skins),
                                             false)
             == 0;
        for (int i = 0; ok && i < kFrames; ++i) {
            imaging::Bitmap bitmap(kWidth, kHeight, imaging::PixelLayout::ARGB);
            bitmap.fill({uint8_t(20 * i), uint8_t(200 - 15 * i), 90, 255});
            undo.beginUndoGrouping();
            ok = movie.insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, 1, false) == 0;
            undo.endUndoGrouping();
        }
        FWTCaptureTrack* capture = movie.theCaptureTrack();
        // Skin count k gives k + 1 skins up to five; 0 skins means skinning off.
        capture->setSkinCount(skins > 0 ? skins - 1 : 0);
        capture->setIsOnionSkinning(skins > 0);
        ok = ok
             && texture.createTextureWithSize(QSizeF(kWidth, kHeight), moviekit::fourCC("BGRA"),
                                              QStringLiteral("Movie"), 1.0)
                    == 0;
        texture.installMovieDrawing(movie.theMovie(), false);
    }
    ~Project() { movie.closeDocument(); }

    platform::UndoManager undo;
    FWTMovie movie;
    FWTBufferTexture texture{QStringLiteral("Movie")};
    bool ok = false;
};

void BM_DisplayWithOnionSkins(benchmark::State& state) {
    const int skins = int(state.range(0));
    Project project(skins);
    if (!project.ok) {
        state.SkipWithError("the project could not be made");
        return;
    }
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 7);
    std::vector<uint8_t> to(from.size());
    double copySeconds = 0;
    double drawSeconds = 0;
    int frame = kFrames - 1;
    for (auto _ : state) {
        // The last frames, where every skin has something to show.
        const auto drawStart = std::chrono::steady_clock::now();
        project.movie.theMovie()->setCurrentTime(moviekit::TimeValue(frame) * 100);
        frame = frame == kFrames - 1 ? kFrames - 2 : kFrames - 1;
        project.texture.moviesTask();
        benchmark::DoNotOptimize(project.texture.pixels().data());
        drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - drawStart).count();

        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int layer = 0; layer <= skins; ++layer) {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::ClobberMemory();
        }
        copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["layers"] = skins + 1;
    state.counters["memcpy_ms"] = benchmark::Counter(copySeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio_to_memcpy"] = copySeconds > 0 ? drawSeconds / copySeconds : 0.0;
}
BENCHMARK(BM_DisplayWithOnionSkins)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
