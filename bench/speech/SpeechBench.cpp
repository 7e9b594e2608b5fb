// How fast spoken phrases are recognised: a phrase of the factory table, spoken by espeak-ng
// and padded to 2 s, goes through the decoder as the microphone would deliver it (100 ms
// pieces) and is decided on at its end. The figure is the real-time factor: decoding time
// divided by the length of the audio (below 1 keeps up with speech). The baseline in the same
// run is a plain copy of the same samples, so that machines can be compared by ratio.

#include "PhraseDecoder.h"
#include "SpokenPhrases.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const QStringList Phrases = {QStringLiteral("capture"),
                             QStringLiteral("capture still preview"),
                             QStringLiteral("time lapse"),
                             QStringLiteral("single frame mode"),
                             QStringLiteral("continuous mode"),
                             QStringLiteral("play"),
                             QStringLiteral("previous frame"),
                             QStringLiteral("next frame"),
                             QStringLiteral("go to beginning"),
                             QStringLiteral("go to end"),
                             QStringLiteral("loop"),
                             QStringLiteral("present movie"),
                             QStringLiteral("undo"),
                             QStringLiteral("redo"),
                             QStringLiteral("delete"),
                             QStringLiteral("select all"),
                             QStringLiteral("add marker"),
                             QStringLiteral("zoom to fit"),
                             QStringLiteral("zoom in"),
                             QStringLiteral("zoom out")};

std::vector<int16_t> twoSecondPhrase() {
    std::vector<int16_t> samples = speechtest::speak(QStringLiteral("capture still preview"));
    samples.resize(2 * platform::PhraseDecoder::SampleRate, 0);
    return samples;
}

void BM_DecodeTwoSecondPhrase(benchmark::State& state) {
    const std::vector<int16_t> samples = twoSecondPhrase();
    int heard = 0;
    platform::PhraseDecoder::Events events;
    events.utteranceEnded = [&heard](const platform::SpeechResult& result) { heard += result.accepted ? 1 : 0; };
    platform::PhraseDecoder decoder(events);
    if (samples.empty() || !decoder.open({}, nullptr) || !decoder.setPhrases(Phrases, nullptr, nullptr)) {
        state.SkipWithError("no speech model or no espeak-ng/sox");
        return;
    }
    for (auto _ : state) {
        for (size_t at = 0; at < samples.size(); at += 1600) {
            decoder.feed(samples.data() + at, std::min<size_t>(1600, samples.size() - at));
        }
        decoder.finish();
    }
    const double audioSeconds = double(samples.size()) / platform::PhraseDecoder::SampleRate;
    state.counters["audio_s"] = audioSeconds;
    // Seconds of decoding per second of audio.
    state.counters["realtime_factor"] = benchmark::Counter(audioSeconds * double(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["recognised"] = double(heard) / double(state.iterations());
}
BENCHMARK(BM_DecodeTwoSecondPhrase)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: copying the same samples, as cheap as handling the audio can be.
void BM_CopyTwoSecondsOfSamples(benchmark::State& state) {
    const std::vector<int16_t> samples(2 * platform::PhraseDecoder::SampleRate, 1);
    std::vector<int16_t> copy(samples.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), samples.data(), samples.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(samples.size() * sizeof(int16_t)));
}
BENCHMARK(BM_CopyTwoSecondsOfSamples)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the test speech helper runs programs through QProcess
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
