// Decoded preview pictures per second at 1280×720, per picture type: through the whole link
// (fake camera → TCP on loopback → packet reader → processing queue → decoder → main
// thread), and from the decoder alone on the same payloads. Their ratio tells how much the
// link costs on top of decoding.
#include "FakeCamera.h"
#include "FakePictureStream.h"
#include "OCPConstants.h"
#include "OCPImageDecoder.h"
#include "OCPSocketDevice.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

namespace {

// Preview size shared by both camera and stream.
const QSize kSize(1280, 720);
// Pictures per stream; each link iteration waits for this many to arrive.
constexpr int kStreamLength = 30;

const char* typeName(int type) {
    switch (type) {
    case OCPImageDataTypeJPEG:
        return "JPEG";
    case OCPImageDataTypePNG:
        return "PNG";
    case OCPImageDataTypeH264:
        return "H264";
    case OCPImageDataTypeYUV420:
        return "YUV420";
    default:
        return "?";
    }
}

// Builds one stream per type on first call and hands out the same object afterwards. The link and
// decoder-alone benchmarks therefore decode identical payloads.
std::shared_ptr<const FakePictureStream> stream(int type) {
    static std::map<int, std::shared_ptr<const FakePictureStream>> streams;
    auto& s = streams[type];
    if (!s) {
        s = std::make_shared<FakePictureStream>(type, kSize, kStreamLength);
    }
    return s;
}

QVariantMap previewInfo(int type, const QVariantMap& layout) {
    QVariantMap info{{kOCPImageInfoImageDataType, type}, {kOCPImageInfoIsCaptureImage, false}};
    // Layout info is added only when the picture has some, so otherwise the map holds just the
    // type and the capture flag.
    if (!layout.isEmpty()) {
        info.insert(kOCPImageInfoImageDataInfo, layout);
    }
    return info;
}

// Pumps the main thread in slices of at most 5 ms until done() holds or ms runs out. It does not
// report which happened, so callers check their condition again.
void runMainLoop(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The application's side: counts the pictures that reach the main thread.
class Counter : public OCPDeviceVideoTargetProtocol, public OCPImageDecoderDelegate {
public:
    // Device and decoder callbacks both add to the same count, so one Counter serves both
    // benchmarks.
    void deviceDidOutputImage(OCPDevice*, const OCPImage&, const QVariantMap&) override { ++pictures; }
    QSizeF deviceDesiredOutputSize(OCPDevice*) override { return QSizeF(kSize); }
    bool deviceShouldReconnectOnDisconnect(OCPDevice*) override { return false; }
    void decoderDidOutputImage(OCPImageDecoder*, const OCPImage&, const QVariantMap&, const QString&) override {
        ++pictures;
    }
    void decoderFailedDecodingImage(OCPImageDecoder*, const QString&) override {}
    void decoderPreviewRate(OCPImageDecoder*, float, float) override {}
    // Read by the wait conditions in the main-loop lambdas.
    std::atomic<long> pictures{0};
};

// Pictures per second of the decoder alone over the stream (the link's limit): one pass to
// warm buffers up, then two measured.
double decoderAloneRate(int type) {
    const auto pictures = stream(type);
    auto counter = std::make_shared<Counter>();
    OCPImageDecoder decoder(counter);
    QElapsedTimer clock;
    // Pass 0 warms up; the clock starts at pass 1, so passes 1 and 2 are timed. That is why the
    // rate multiplies count() by 2.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1) {
            clock.start();
        }
        for (int i = 0; i < pictures->count(); ++i) {
            const auto& p = pictures->picture(i);
            decoder.decodeImageFromData(p.payload, previewInfo(type, p.imageDataInfo), QString());
        }
        // Waits up to 2 s for the hand-off queue to empty, so each pass includes delivery.
        runMainLoop([&] { return decoder.handOff().pendingCount() == 0; }, 2000);
    }
    // For example, 30 pictures over 2 passes in 0.5 s gives 120 pictures per second. The 1e-9
    // floor prevents a division by zero.
    return 2 * pictures->count() / std::max(1e-9, clock.nsecsElapsed() / 1e9);
}

void BM_LinkDecodedPictures(benchmark::State& state) {
    const int type = int(state.range(0));
    state.SetLabel(typeName(type));
    FakeCameraOptions options;
    options.previewType = type;
    options.previewSize = kSize;
    options.previewCount = -1;
    options.stream = stream(type);
    FakeCamera camera(options);
    if (!camera.listen()) {
        state.SkipWithError("fake camera cannot listen");
        return;
    }
    // The service is resolved to localhost at the fake camera's port and carries the camera's TXT
    // record, built from the same options.
    auto service = platform::NetService::create("bench", OCPBonjourServiceType, "local.");
    service->setResolved(
        "localhost.", camera.port(), {QHostAddress::LocalHost},
        platform::TxtRecord::dataFromDictionary(FakeCamera::txtRecord(options, QDateTime::currentDateTimeUtc())));
    auto device = OCPSocketDevice::create("127.0.0.1", camera.port(), service);
    Counter counter;
    device->becomeVideoTarget(&counter);
    if (!device->connectWithError()) {
        state.SkipWithError("cannot connect");
        return;
    }
    // Waits up to 20 s; the count is checked again below because runMainLoop also returns on
    // timeout.
    runMainLoop([&] { return counter.pictures >= 5; }, 20000); // warm up: connected, streaming
    if (counter.pictures < 5) {
        state.SkipWithError("no pictures arrived");
        return;
    }
    long frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        const long start = counter.pictures;
        // Returns after 30 new pictures or 60 s. frames adds what actually arrived, so a stall
        // lowers the rate instead of failing the run.
        runMainLoop([&] { return counter.pictures - start >= kStreamLength; }, 60000);
        frames += counter.pictures - start;
    }
    // The clock started before the loop, so linkRate spans all four iterations.
    const double linkRate = frames / std::max(1e-9, clock.nsecsElapsed() / 1e9);
    state.counters["pictures_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // The camera runs in this process too, so the ratio also carries its encoding cost.
    state.counters["ratio_to_decoder_alone"] = linkRate / decoderAloneRate(type);
    // Measures the first picture's payload only.
    state.counters["bytes_per_picture"] = double(stream(type)->picture(0).payload.size());
    // Stops delivery to counter before cleanup, because counter lives on this stack frame.
    device->discontinueBeingVideoTarget(&counter);
    device->cleanup();
    device.reset();
    // Gives events posted during teardown 50 ms to run before the next benchmark starts.
    runMainLoop([] { return false; }, 50);
}

void BM_DecoderAlone(benchmark::State& state) {
    const int type = int(state.range(0));
    state.SetLabel(typeName(type));
    const auto pictures = stream(type);
    auto counter = std::make_shared<Counter>();
    OCPImageDecoder decoder(counter);
    long frames = 0;
    int index = 0;
    for (auto _ : state) {
        const auto& p = pictures->picture(index);
        index = (index + 1) % pictures->count(); // H.264 in stream order, from its key frame
        decoder.decodeImageFromData(p.payload, previewInfo(type, p.imageDataInfo), QString());
        ++frames;
        // Pictures are decoded while deliveries lag by at most eight.
        if (frames % 8 == 0) {
            QCoreApplication::processEvents(); // lets the hand-off deliver and free pictures
        }
    }
    state.counters["pictures_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    // Drains the remaining hand-offs after timing ends, before decoder and counter go away.
    runMainLoop([&] { return decoder.handOff().pendingCount() == 0; }, 2000);
}

void types(benchmark::internal::Benchmark* b) {
    // Registers each picture type as the benchmark argument, in this order.
    for (int type : {OCPImageDataTypeJPEG, OCPImageDataTypePNG, OCPImageDataTypeYUV420, OCPImageDataTypeH264}) {
        b->Arg(type);
    }
}

// Four iterations at 30 pictures each make 120 pictures per type.
BENCHMARK(BM_LinkDecodedPictures)->Apply(types)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_DecoderAlone)->Apply(types)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
