/*
 * Times three paths against a simulated camera: parsing an event list built in memory, with a
 * plain copy of the same bytes as the floor; one request and its response through a nil sequence;
 * and the processor time a Nikon capture sequence spends polling until its timeout. Each benchmark
 * makes its own simulated camera, and only the parse benchmark builds data ahead of its loop.
 */
#include "DXPTPCanonEventData.h"
#include "DXPTPNilSequence.h"
#include "DXPTPResponse.h"
#include "DXPTPSequenceNikonCapture.h"
#include "PtpDataWriter.h"
#include "SimulatedPtpCamera.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

using platform::PtpDataWriter;
using platform::SimulatedPtpCamera;

namespace {

// A list as a camera sends it after a mode change: many property values and their lists.
QByteArray typicalEventList() {
    // Walks 192 codes (0xD100 up to 0xD1BF), adding two records for each: one whose value is the
    // code's low byte, and one whose list holds two leading words and then 16 values (0, 8, …,
    // 120). That makes 384 records in all.
    QByteArray list;
    for (uint32_t code = 0xD100; code < 0xD1C0; ++code) {
        list += SimulatedPtpCamera::canonEventRecord(0xC189, code, PtpDataWriter().u32(code & 0xFF).data());
        PtpDataWriter available;
        available.u32(3).u32(16);
        for (uint32_t v = 0; v < 16; ++v) {
            available.u32(v * 8);
        }
        list += SimulatedPtpCamera::canonEventRecord(0xC18A, code, available.data());
    }
    // Closes the list with two words, 8 and 0, after the last record.
    return list + PtpDataWriter().u32(8).u32(0).data();
}

void CanonEventListParse(benchmark::State& state) {
    const QByteArray list = typicalEventList();
    for (auto _ : state) {
        auto parsed = DXPTPCanonEventData::eventListWithData(list);
        benchmark::DoNotOptimize(parsed);
    }
    // Bytes per second of parsing, to set beside the copy figure below.
    state.SetBytesProcessed(int64_t(state.iterations()) * list.size());
    // The floor: copying the same bytes once.
    QByteArray copy(list.size(), '\0');
    // Runs once, after the timed loop, so the copy never counts toward the parse time.
    const auto start = std::chrono::steady_clock::now();
    constexpr int kCopies = 2000;
    for (int i = 0; i < kCopies; ++i) {
        std::memcpy(copy.data(), list.constData(), size_t(list.size()));
        // Keeps the compiler from merging or dropping the repeated copies.
        benchmark::ClobberMemory();
    }
    const double copySeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCopies;
    state.counters["memcpy_per_list_ns"] = copySeconds * 1e9;
}
BENCHMARK(CanonEventListParse);

void SimulatedRoundTrip(benchmark::State& state) {
    // The camera, sequence and request are built once, so each iteration times only
    // executeRequest.
    SimulatedPtpCamera camera(1193);
    DXPTPNilSequence sequence;
    const DXPTPRequest request = DXPTPRequest::requestWithOperationCode(0x1001);
    for (auto _ : state) {
        auto response = sequence.executeRequest(request, &camera, nullptr);
        benchmark::DoNotOptimize(response);
    }
}
BENCHMARK(SimulatedRoundTrip)->UseRealTime();

double processSeconds() {
    timespec t{};
    // Process processor time covers every thread of the process, including any the poll starts.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A poll for an event that never comes, 0.5 s long: processor time per wall second.
void NikonPollWhileWaiting(benchmark::State& state) {
    SimulatedPtpCamera camera(1200);
    for (auto _ : state) {
        // A new sequence each iteration, so no state carries over from the previous poll.
        DXPTPSequenceNikonCapture sequence;
        const double cpuStart = processSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        auto event = sequence.pollDevice(&camera, 0xC101, 0.5, nullptr);
        benchmark::DoNotOptimize(event);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        // Overwritten each iteration, so the report shows the second poll. For example, 0.01 s of
        // processor time over 0.5 s of wall time gives 0.02.
        state.counters["cpu_per_wall_second"] = (processSeconds() - cpuStart) / wall;
    }
}
BENCHMARK(NikonPollWhileWaiting)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
