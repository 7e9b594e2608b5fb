/*
 * Drives one capture device on a worker thread that shares a State with the VideoDevice handle.
 * start() copies the handlers and the device info into that thread, and run() opens, decodes and
 * converts each picture before handing it to the frame handler. The calls on the handle only flip
 * flags or fill in a pending Recording under the mutex. The thread itself creates, feeds and
 * finishes the recorder, so all file work stays on that thread. After any failure, or the end of a
 * test stream, the thread parks in idle() until stop() joins it, so isRunning() stays true until
 * then.
 */
#include "VideoDevice.h"

#include "BitmapPool.h"
#include "FFmpegPointers.h"
#include "FFmpegSteps.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::capture {

namespace ff = platform::ffmpeg;

// The handle owns this state; the worker gets a raw pointer, which is safe to use only because
// stop() in the destructor joins the worker before the handle releases it.
struct VideoDevice::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> paused{false};
    std::atomic<int64_t> delivered{0};
    QSize size;
    FrameHandler frames;
    FailureHandler failures;
    // The pool is bounded at 64 << 20 bytes (64 MiB) of reusable picture buffers.
    imaging::BitmapPool pool{std::size_t(64) << 20};

    // Continuous recording: asked for under the mutex, run by the device's thread.
    struct Recording {
        QString path;
        RecordingLimits limits;
        RecordingHandler ended;
        std::unique_ptr<VideoRecorder> recorder;
    };
    std::unique_ptr<Recording> recording;
    std::atomic<bool> stopRecordingRequested{false};
    std::atomic<bool> recordingActive{false};

    // The device's thread: writes the picture when a recording runs, and ends it when it
    // reached its end or was asked to stop.
    void record(const AVFrame* picture, AVRational timeBase) {
        // The mutex guards only the Recording pointer and its fields; it is released before
        // write() so that encoding never blocks startRecording() or stopRecording() on another
        // thread.
        std::unique_lock lock(mutex);
        if (!recording)
            return;
        if (stopRecordingRequested) {
            lock.unlock();
            endRecording(RecordingEnd::Stopped, {});
            return;
        }
        // The recorder is created lazily at the first picture after startRecording(), which is why
        // the movie begins with that picture.
        if (!recording->recorder)
            recording->recorder = std::make_unique<VideoRecorder>(recording->path, recording->limits);
        VideoRecorder& recorder = *recording->recorder;
        lock.unlock();
        if (!recorder.write(picture, timeBase))
            endRecording(recorder.end(), recorder.error());
    }
    void endRecording(RecordingEnd end, const VideoDeviceError& error) {
        std::unique_ptr<Recording> finished;
        {
            std::lock_guard lock(mutex);
            // Moving the recording out under the lock makes exactly one caller finish it; a later
            // call finds null and returns without reporting twice.
            finished = std::move(recording);
            stopRecordingRequested = false;
        }
        if (!finished)
            return;
        RecordingResult result;
        result.end = end;
        result.error = error;
        if (finished->recorder) {
            finished->recorder->finish();
            result.frames = finished->recorder->writtenFrames();
            // A recorder that failed while finishing turns an otherwise clean end into Failed with
            // its own error, so the handler never reports a broken file as complete.
            if (finished->recorder->end() == RecordingEnd::Failed && end != RecordingEnd::Failed) {
                result.end = RecordingEnd::Failed;
                result.error = finished->recorder->error();
            }
        }
        // The flag drops and the handler runs without the mutex held, so the handler may call
        // startRecording() again.
        recordingActive = false;
        if (finished->ended)
            finished->ended(result);
    }

    void run(const VideoDeviceInfo& info);
    // The recording is ended as Failed before the failure handler runs, so its report carries the
    // same error first.
    void fail(const VideoDeviceError& error) {
        endRecording(RecordingEnd::Failed, error);
        if (failures)
            failures(error);
    }
    // Until stop() is asked for (a test stream that ran out).
    void idle() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop.load() || stopRecordingRequested.load(); });
            if (stop)
                break;
            lock.unlock();
            endRecording(RecordingEnd::Stopped, {});
            lock.lock();
        }
        lock.unlock();
        endRecording(RecordingEnd::Stopped, {});
    }
};

namespace {

// The opaque pointer is the State's stop flag; returning 1 makes a blocking libavformat call give
// up with AVERROR_EXIT once stop is set.
int interruptCallback(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

// Device registration and the log level are process-wide settings, so call_once runs them at most
// once even when several devices start together.
void registerDevicesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        av_log_set_level(AV_LOG_ERROR);
    });
}

} // namespace

VideoDevice::VideoDevice(VideoDeviceInfo info) : m_info(std::move(info)), m_state(std::make_shared<State>()) {}

VideoDevice::~VideoDevice() { stop(); }

void VideoDevice::start(FrameHandler frames, FailureHandler failures) {
    // Starting a running device does nothing, so the handlers of the first start stay in place.
    if (m_state->thread.joinable())
        return;
    m_state->stop = false;
    m_state->delivered = 0;
    m_state->frames = std::move(frames);
    m_state->failures = std::move(failures);
    State* state = m_state.get();
    // The info is copied into the lambda, so the thread never reads m_info through the handle.
    VideoDeviceInfo info = m_info;
    m_state->thread = std::thread([state, info] { state->run(info); });
}

void VideoDevice::stop() {
    if (!m_state->thread.joinable())
        return;
    {
        std::lock_guard lock(m_state->mutex);
        // Setting stop under the mutex keeps idle() and the EAGAIN wait from missing the wake
        // between their check and their wait.
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    m_state->thread.join();
    // This runs after the join, so it finishes a recording the thread left unfinished, and no
    // other thread can be inside endRecording at the same time.
    m_state->endRecording(RecordingEnd::Stopped, {});
    // The handlers are cleared only after the join, when no thread can still be calling them.
    m_state->frames = nullptr;
    m_state->failures = nullptr;
}

bool VideoDevice::isRunning() const { return m_state->thread.joinable(); }

void VideoDevice::setPaused(bool paused) { m_state->paused = paused; }

bool VideoDevice::isPaused() const { return m_state->paused; }

bool VideoDevice::startRecording(const QString& path, RecordingLimits limits, RecordingHandler ended) {
    std::lock_guard lock(m_state->mutex);
    // A pending or running recording makes this return false and leaves that recording's handler
    // in place.
    if (m_state->recording)
        return false;
    m_state->recording = std::make_unique<State::Recording>();
    m_state->recording->path = path;
    m_state->recording->limits = limits;
    m_state->recording->ended = std::move(ended);
    m_state->stopRecordingRequested = false;
    m_state->recordingActive = true;
    return true;
}

void VideoDevice::stopRecording() {
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->recording)
            return;
        m_state->stopRecordingRequested = true;
    }
    m_state->wake.notify_all();
}

void VideoDevice::cancelRecording() {
    std::lock_guard lock(m_state->mutex);
    // Clearing the handler makes endRecording finish the file silently; the stop flag then ends
    // the recording at the next picture or wait.
    if (m_state->recording)
        m_state->recording->ended = nullptr;
    m_state->stopRecordingRequested = true;
}

bool VideoDevice::isRecording() const { return m_state->recordingActive; }

QSize VideoDevice::pictureSize() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->size;
}

int64_t VideoDevice::deliveredFrameCount() const { return m_state->delivered; }

void VideoDevice::State::run(const VideoDeviceInfo& info) {
    registerDevicesOnce();
    // A nonzero simulated code takes the same failure path as a real open error with that code.
    if (info.simulatedOpenError != 0) {
        fail(errorForCode(info.simulatedOpenError, QStringLiteral("Opening %1").arg(info.url)));
        // Every failure below parks in idle(), so the thread lives on until stop(), and recording
        // requests are still answered while it waits.
        idle();
        return;
    }
    const AVInputFormat* inputFormat = av_find_input_format(info.format.toUtf8().constData());
    if (!inputFormat) {
        fail(errorForCode(AVERROR_DEMUXER_NOT_FOUND, QStringLiteral("Input format %1").arg(info.format)));
        idle();
        return;
    }
    AVFormatContext* raw = avformat_alloc_context();
    raw->interrupt_callback.callback = interruptCallback;
    // Pointing the interrupt at the stop flag lets stop() break a blocking open or read.
    raw->interrupt_callback.opaque = &stop;
    int ret = avformat_open_input(&raw, info.url.toUtf8().constData(), inputFormat, nullptr);
    if (ret < 0) {
        // avformat_open_input frees the context on failure.
        fail(errorForCode(ret, QStringLiteral("Opening %1").arg(info.url)));
        idle();
        return;
    }
    ff::InputFormatPtr input(raw);
    // No probing by reading: a device's header already describes its stream, and a device
    // that sends nothing must not hold the thread here.
    const int streamIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
        fail(errorForCode(streamIndex, QStringLiteral("Finding the video stream")));
        idle();
        return;
    }
    AVStream* stream = input->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        fail(errorForCode(AVERROR_DECODER_NOT_FOUND, QStringLiteral("Finding a decoder")));
        idle();
        return;
    }
    ff::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    decoder->thread_count = 1; // one picture at a time: the newest must not wait for others
    if ((ret = avcodec_open2(decoder.get(), codec, nullptr)) < 0) {
        fail(errorForCode(ret, QStringLiteral("Opening the decoder")));
        idle();
        return;
    }
    {
        std::lock_guard lock(mutex);
        // The size first comes from the stream's parameters; deliver() replaces it with each
        // decoded picture's real size.
        size = QSize(stream->codecpar->width, stream->codecpar->height);
    }

    ff::PacketPtr packet = ff::makePacket();
    ff::FramePtr decoded = ff::makeFrame();
    ff::ScalePtr scaler;
    // A format of -1 matches no picture, so the first picture always builds the converter.
    int scalerWidth = 0, scalerHeight = 0, scalerFormat = -1;
    int64_t number = 0;

    auto deliver = [&](AVFrame* picture) -> bool {
        // While paused, pictures are dropped here and true keeps the loop going; record() has
        // already seen the picture, so a recording goes on.
        if (paused)
            return true;
        // The converter is rebuilt whenever the decoded size or pixel format changes mid-stream,
        // for example from 640×480 to 1280×720.
        if (!scaler || scalerWidth != picture->width || scalerHeight != picture->height
            || scalerFormat != picture->format) {
            scalerWidth = picture->width;
            scalerHeight = picture->height;
            scalerFormat = picture->format;
            scaler = ff::makeScaler(scalerWidth, scalerHeight, scalerFormat, scalerWidth, scalerHeight, AV_PIX_FMT_BGRA,
                                    SWS_BILINEAR);
            if (!scaler) {
                fail(errorForCode(AVERROR(ENOSYS), QStringLiteral("Converting the device's pictures")));
                return false;
            }
            std::lock_guard lock(mutex);
            size = QSize(scalerWidth, scalerHeight);
        }
        auto bitmap = std::make_shared<imaging::Bitmap>(pool.acquire(
            picture->width, picture->height, imaging::PixelLayout::BGRA, imaging::Bitmap::Contents::Uninitialised));
        // The converter writes straight into the pooled buffer: the frame borrows it through
        // a buffer reference that frees nothing.
        ff::FramePtr target = ff::makeFrame();
        target->format = AV_PIX_FMT_BGRA;
        target->width = picture->width;
        target->height = picture->height;
        target->data[0] = bitmap->data();
        target->linesize[0] = bitmap->rowBytes();
        // The no-op free callback leaves the memory to the pooled Bitmap; the frame only points
        // into it and is released when the lambda returns.
        target->buf[0] = av_buffer_create(
            bitmap->data(), int(bitmap->byteCount()), [](void*, uint8_t*) {}, nullptr, 0);
        const int scaled = sws_scale_frame(scaler.get(), target.get(), picture);
        if (scaled < 0) {
            fail(errorForCode(scaled, QStringLiteral("Converting a picture")));
            return false;
        }
        VideoFrame frame;
        frame.bitmap = std::move(bitmap);
        // The picture's own ratio wins and the stream's is the fallback; for example 16/11 gives
        // about 1.4545, and 0/1 on both gives 1.0.
        const AVRational sar =
            picture->sample_aspect_ratio.num > 0 ? picture->sample_aspect_ratio : stream->sample_aspect_ratio;
        frame.pixelAspectRatio = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
        // The counter is local to run(), so numbering restarts at 0 on each start().
        frame.number = number++;
        ++delivered;
        if (frames)
            frames(frame);
        return true;
    };

    while (!stop) {
        ret = av_read_frame(input.get(), packet.get());
        // EAGAIN means no packet is ready yet: a 5 ms wait, cut short by stop, keeps the loop from
        // spinning, and a stop request for the recording is honoured even while no pictures
        // arrive.
        if (ret == AVERROR(EAGAIN)) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return stop.load(); });
            lock.unlock();
            if (stopRecordingRequested)
                endRecording(RecordingEnd::Stopped, {});
            continue;
        }
        // AVERROR_EXIT comes from the interrupt callback, so it means stop() and is not reported
        // as a failure.
        if (ret == AVERROR_EXIT || stop)
            break;
        if (ret < 0) {
            if (ret == AVERROR_EOF && info.isTestDevice()) {
                idle();
                return;
            }
            // The end of a real device's stream is reported as ENODEV, which failureForError()
            // classes as Vanished.
            fail(errorForCode(ret == AVERROR_EOF ? AVERROR(ENODEV) : ret, QStringLiteral("Reading %1").arg(info.name)));
            idle();
            return;
        }
        // Packets of other streams, such as audio, are released and skipped.
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        ret = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (ret < 0 && ret != AVERROR(EAGAIN)) {
            // One damaged picture is dropped; the stream goes on.
            continue;
        }
        // One packet may yield zero or several pictures, so the decoder is drained until it has no
        // more.
        while (!stop && avcodec_receive_frame(decoder.get(), decoded.get()) >= 0) {
            // Recording comes before delivery, so the movie receives every decoded picture whether
            // or not the device is paused.
            record(decoded.get(), stream->time_base);
            const bool ok = deliver(decoded.get());
            av_frame_unref(decoded.get());
            if (!ok) {
                // A failed conversion has already been reported by deliver(), so the thread only
                // parks.
                idle();
                return;
            }
        }
    }
}

} // namespace platform::capture
