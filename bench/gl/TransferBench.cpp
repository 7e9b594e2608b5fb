// Texture upload and framebuffer read-back throughput at the movie sizes, with memcpy of the
// same bytes as the floor: the "vsMemcpy" counter is the transfer's time over memcpy's.
#include "BenchContext.h"

#include "Bitmap.h"
#include "Framebuffer.h"
#include "Texture.h"

#include <chrono>
#include <cstring>
#include <vector>

using namespace platform::gl;
using imaging::Bitmap;
using imaging::PixelLayout;

namespace {

// Returns the mean seconds of one memcpy of `bytes`, over 20 rounds.
double memcpySeconds(std::size_t bytes) {
    std::vector<std::uint8_t> from(bytes, 7);
    std::vector<std::uint8_t> to(bytes, 0);
    // The untimed first copy touches the pages of both vectors, so their first-touch cost is kept
    // out of the rounds.
    std::memcpy(to.data(), from.data(), bytes); // touch both once
    constexpr int rounds = 20;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // These keep the compiler from merging or dropping the repeated identical copies.
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// SetBytesProcessed lets the benchmark report throughput. vsMemcpy is seconds over the memcpy
// time, measured afresh after the loop: for 1920×1080×4 = 8 294 400 bytes, a 4 ms upload against a
// 1 ms copy gives 4. The 1e-12 floor keeps a zero memcpy time from dividing by zero.
void reportAgainstMemcpy(benchmark::State& state, std::size_t bytes, double seconds) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["vsMemcpy"] = seconds / std::max(1e-12, memcpySeconds(bytes));
}

// Arguments: width, height, layout.
void BM_TextureUpload(benchmark::State& state) {
    if (!benchContext(state)) {
        return;
    }
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    // The layout comes back from the integer that transferSizes stored.
    const auto layout = PixelLayout(state.range(2));
    Bitmap frame(width, height, layout);
    frame.fill({10, 20, 30, 255});
    Texture texture = Texture::create(QSize(width, height));
    // The first upload is finished before the loop, so texture setup and any first-use cost stay
    // out of the timing.
    texture.upload(frame);
    glFinish();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        texture.upload(frame);
        // glFinish is inside the timed span, so the time covers the completed transfer and not
        // just the queued call.
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetLabel(imaging::layoutName(layout));
    // This is the mean per iteration; max(1, …) guards against zero iterations.
    reportAgainstMemcpy(state, frame.byteCount(), seconds / double(std::max<std::int64_t>(1, state.iterations())));
}

void BM_FramebufferReadback(benchmark::State& state) {
    if (!benchContext(state)) {
        return;
    }
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const auto layout = PixelLayout(state.range(2));
    Framebuffer framebuffer = Framebuffer::create(QSize(width, height));
    // The framebuffer is cleared once, so every read-back copies the same contents.
    framebuffer.clear(0.1f, 0.2f, 0.3f, 1.0f);
    Bitmap into(width, height, layout);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        framebuffer.readInto(into);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetLabel(imaging::layoutName(layout));
    reportAgainstMemcpy(state, into.byteCount(), seconds / double(std::max<std::int64_t>(1, state.iterations())));
}

// Registers six cases per benchmark: three layouts times two sizes.
void transferSizes(benchmark::internal::Benchmark* b) {
    for (auto layout : {PixelLayout::BGRA, PixelLayout::ARGB, PixelLayout::RGBA}) {
        b->Args({1280, 720, std::int64_t(layout)});
        b->Args({1920, 1080, std::int64_t(layout)});
    }
}

// UseRealTime reports wall time, since GPU work is not CPU time of this thread.
BENCHMARK(BM_TextureUpload)->Apply(transferSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramebufferReadback)->Apply(transferSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
