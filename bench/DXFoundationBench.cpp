// DXLog costs: a flushed line to the log file, a call site whose domain is off (one memory
// read), and the write(2) of the same bytes for comparison.
#include "DXLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void BM_DXLogLineFlushed(benchmark::State& state) {
    DXLogClose();
    DXLogSetDestination(DXLogDestinationFile);
    DXLogOpen(folder().path() + "/bench.log");
    const QString path = QStringLiteral("/Users/someone/Movies/Stop Motion.fwt");
    long frame = 0;
    for (auto _ : state) {
        DXLog("%s - Inserted frame %ld into %@", "-[FWTCaptureTrack insert]", ++frame, path);
    }
    DXLogClose();
    state.SetItemsProcessed(state.iterations());

    // The physical limit in the same run: one write(2) of a line of the same length.
    const QByteArray raw = QFile::encodeName(folder().path() + "/limit.log");
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const QByteArray line("-[FWTCaptureTrack insert] - Inserted frame 1 into /Users/someone/Movies/Stop Motion.fwt\n");
    const auto n = state.iterations();
    const auto begin = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < n; ++i) {
        benchmark::DoNotOptimize(::write(fd, line.constData(), static_cast<size_t>(line.size())));
    }
    const double writeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ::close(fd);
    state.counters["write_ns_per_line"] = writeSeconds * 1e9 / static_cast<double>(n);
}
BENCHMARK(BM_DXLogLineFlushed)->UseRealTime();

void BM_DisabledDomain(benchmark::State& state) {
    DXLogSetDomainLevel(3, 0);
    long frame = 0;
    for (auto _ : state) {
        if (sDomainLevel[3] >= 3)
            DXLog("%s - frame %ld", "-[x y]", ++frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_DisabledDomain);

// One write(2) of a line, alone: what a flushed DXLog line costs at least.
void BM_WriteSyscall(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(folder().path() + "/raw.log");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const QByteArray line("-[FWTCaptureTrack insert] - Inserted frame 1 into /Users/someone/Movies/Stop Motion.fwt\n");
    for (auto _ : state) {
        benchmark::DoNotOptimize(::write(fd, line.constData(), static_cast<size_t>(line.size())));
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteSyscall);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder().path() + "/config"));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
