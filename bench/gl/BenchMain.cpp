#include "BenchContext.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The context goes now, while Qt's per-thread data (asked for the current context) and
    // the GL object collector still exist; among the statics at exit they may be gone.
    benchContextSlot().reset();
    return 0;
}
