/*
 * Turns a started portal screen cast into pictures of chosen screen rectangles.
 * createPortalScreenGrabber runs the portal conversation, opens the PipeWire stream on its own
 * thread loop, and hands both to PortalScreenGrabber. On the loop thread, paramChanged records the
 * negotiated format and size, and process copies each delivered frame into a packed buffer under a
 * mutex. grab reads the latest copy through readLatest under the same mutex and crops and rescales
 * it with cropMonitorFrame into an opaque BGRA bitmap. The stream is torn down before the portal
 * session that shares it.
 */
#include "PortalScreenGrabber.h"

#include <QDBusConnection>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace platform::capture {

MonitorFrameSource::~MonitorFrameSource() = default;

imaging::Bitmap cropMonitorFrame(const MonitorFrame& frame, const QRect& monitor, const QRect& rectangle,
                                 QString* error) {
    // Rejects a frame whose rows cannot hold four bytes per pixel, and a monitor rectangle of zero
    // size, which the scaling below divides by.
    if (!frame.data || frame.width <= 0 || frame.height <= 0 || frame.rowBytes < frame.width * 4 || monitor.isEmpty()) {
        if (error)
            *error = QStringLiteral("The shared monitor sent an empty picture.");
        return {};
    }
    // Both rectangles are in desktop coordinates: monitor (1920,0 1920x1080) and rectangle
    // (1800,100 400x300) give area (1920,100 280x300), so left is 0 and top is 100 within the
    // monitor.
    const QRect area = rectangle.intersected(monitor);
    if (area.isEmpty()) {
        if (error)
            *error = QStringLiteral("The rectangle lies outside the shared monitor.");
        return {};
    }
    // The output is BGRA, so frames with red in byte 0 have bytes 0 and 2 exchanged; BGRx and BGRA
    // bytes are copied as they are.
    const bool swapRedBlue = frame.format == MonitorPixelFormat::RGBx || frame.format == MonitorPixelFormat::RGBA;
    // When the frame's pixel size differs from the monitor's desktop size, each output pixel takes
    // the source pixel at the proportional position, rounded down.
    const bool sameScale = frame.width == monitor.width() && frame.height == monitor.height();
    imaging::Bitmap bitmap(area.width(), area.height(), imaging::PixelLayout::BGRA,
                           imaging::Bitmap::Contents::Uninitialised);
    const int left = area.x() - monitor.x();
    const int top = area.y() - monitor.y();
    for (int y = 0; y < area.height(); ++y) {
        // Scaled example: with the monitor 1920 wide and the frame 3840 wide, x 100 maps to
        // 100*3840/1920 = 200; the 64-bit product keeps large coordinates times large sizes from
        // overflowing int.
        const int sourceY = sameScale ? top + y : int(std::int64_t(top + y) * frame.height / monitor.height());
        const std::uint8_t* row = frame.data + std::ptrdiff_t(sourceY) * frame.rowBytes;
        std::uint8_t* out = bitmap.scanLine(y);
        for (int x = 0; x < area.width(); ++x) {
            const int sourceX = sameScale ? left + x : int(std::int64_t(left + x) * frame.width / monitor.width());
            const std::uint8_t* in = row + 4 * sourceX;
            out[4 * x + 0] = swapRedBlue ? in[2] : in[0];
            out[4 * x + 1] = in[1];
            out[4 * x + 2] = swapRedBlue ? in[0] : in[2];
            // The desktop is opaque whatever the fourth byte says.
            out[4 * x + 3] = 255;
        }
    }
    return bitmap;
}

namespace {

class PipeWireMonitorStream : public MonitorFrameSource {
public:
    // The thread loop is stopped first so that no callback runs while the stream, core and context
    // are destroyed; each pointer is checked because open can stop at any step and leave the later
    // ones null.
    ~PipeWireMonitorStream() override {
        if (m_loop)
            pw_thread_loop_stop(m_loop);
        if (m_stream)
            pw_stream_destroy(m_stream);
        if (m_core)
            pw_core_disconnect(m_core);
        if (m_context)
            pw_context_destroy(m_context);
        if (m_loop)
            pw_thread_loop_destroy(m_loop);
    }

    bool open(const PortalStream& portal, QString* error) {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("fw-screen", nullptr);
        m_context = m_loop ? pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0) : nullptr;
        if (!m_context || pw_thread_loop_start(m_loop) < 0)
            return fail(QStringLiteral("PipeWire cannot be started."), error);
        // The core and stream are built with the loop lock held, so callbacks on the loop thread
        // cannot run before the listener and the parameters are in place.
        pw_thread_loop_lock(m_loop);
        // PipeWire owns the descriptor it is given; the portal's stays with its wrapper.
        const int fd = fcntl(portal.pipeWireRemote.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
        m_core = fd >= 0 ? pw_context_connect_fd(m_context, fd, nullptr, 0) : nullptr;
        if (!m_core) {
            pw_thread_loop_unlock(m_loop);
            return fail(QStringLiteral("The portal's PipeWire connection cannot be used."), error);
        }
        m_stream = pw_stream_new(m_core, "Framewright screen area",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        // Built once and shared by every instance; this is passed as user data so that the static
        // callbacks reach the right object.
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = &PipeWireMonitorStream::stateChanged;
            e.param_changed = &PipeWireMonitorStream::paramChanged;
            e.process = &PipeWireMonitorStream::process;
            return e;
        }();
        pw_stream_add_listener(m_stream, &m_listener, &events, this);

        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        // Offered ranges: any size from 1x1 to 16384x16384 with 1920x1080 as the default, and up
        // to 240 frames a second with 30 as the default.
        spa_rectangle defaultSize{1920, 1080}, minimumSize{1, 1}, maximumSize{16384, 16384};
        spa_fraction defaultRate{30, 1}, minimumRate{0, 1}, maximumRate{240, 1};
        const spa_pod* parameters[1];
        // The format choice holds five ids, the default BGRx first and then the four accepted
        // layouts, all four bytes per pixel as cropMonitorFrame assumes.
        parameters[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minimumSize, &maximumSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minimumRate, &maximumRate)));
        // AUTOCONNECT links the stream to the portal's node, and MAP_BUFFERS has PipeWire map the
        // buffers so that process sees plane.data.
        const int connected = pw_stream_connect(
            m_stream, PW_DIRECTION_INPUT, portal.node,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), parameters, 1);
        pw_thread_loop_unlock(m_loop);
        if (connected < 0)
            return fail(QStringLiteral("The shared monitor's PipeWire stream cannot be opened."), error);
        return true;
    }

    bool readLatest(const std::function<void(const MonitorFrame&)>& reader, QString* error) override {
        // The reader runs under the mutex, so the pixels cannot change or be freed while it runs;
        // it must not keep the pointer after it returns.
        std::lock_guard lock(m_mutex);
        // A stream failure is permanent: nothing clears m_failure, so every later read fails with
        // that message even when a frame is still held.
        if (!m_failure.isEmpty() || m_pixels.empty()) {
            if (error)
                *error =
                    m_failure.isEmpty() ? QStringLiteral("The shared monitor has sent no picture yet.") : m_failure;
            return false;
        }
        reader(MonitorFrame{m_pixels.data(), m_width, m_height, m_width * 4, m_format});
        return true;
    }

private:
    bool fail(const QString& message, QString* error) {
        if (error)
            *error = message;
        return false;
    }

    static void stateChanged(void* data, pw_stream_state, pw_stream_state state, const char* message) {
        auto* self = static_cast<PipeWireMonitorStream*>(data);
        if (state != PW_STREAM_STATE_ERROR && state != PW_STREAM_STATE_UNCONNECTED)
            return;
        std::lock_guard lock(self->m_mutex);
        self->m_failure = QStringLiteral("The shared monitor's stream stopped: %1")
                              .arg(message ? QString::fromUtf8(message) : QStringLiteral("disconnected"));
    }

    static void paramChanged(void* data, uint32_t id, const spa_pod* parameter) {
        auto* self = static_cast<PipeWireMonitorStream*>(data);
        if (id != SPA_PARAM_Format || !parameter)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(parameter, &info) < 0)
            return;
        std::lock_guard lock(self->m_mutex);
        // Only the four offered formats can be negotiated; BGRx and anything unrecognised both map
        // to BGRx.
        switch (info.format) {
        case SPA_VIDEO_FORMAT_BGRA:
            self->m_format = MonitorPixelFormat::BGRA;
            break;
        case SPA_VIDEO_FORMAT_RGBx:
            self->m_format = MonitorPixelFormat::RGBx;
            break;
        case SPA_VIDEO_FORMAT_RGBA:
            self->m_format = MonitorPixelFormat::RGBA;
            break;
        default:
            self->m_format = MonitorPixelFormat::BGRx;
            break;
        }
        self->m_width = int(info.size.width);
        self->m_height = int(info.size.height);
        // Clearing drops any frame of the previous size, so readLatest reports no picture until
        // process copies one at the new size.
        self->m_pixels.clear();

        // Buffers this process can map: plain memory or a memory file (no GPU buffers).
        std::uint8_t buffer[256];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* parameters[1];
        parameters[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
        pw_stream_update_params(self->m_stream, parameters, 1);
    }

    static void process(void* data) {
        auto* self = static_cast<PipeWireMonitorStream*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->m_stream);
        if (!buffer)
            return;
        const spa_data& plane = buffer->buffer->datas[0];
        if (plane.data && plane.chunk && plane.chunk->size > 0) {
            std::lock_guard lock(self->m_mutex);
            // A zero stride is read as tightly packed rows, and the copy drops any padding: a
            // 1920-pixel row with a 7744-byte stride copies 7680 bytes.
            const int rowBytes = plane.chunk->stride > 0 ? plane.chunk->stride : self->m_width * 4;
            const std::size_t needed = std::size_t(rowBytes) * std::size_t(self->m_height);
            // A chunk too small for the whole frame, or a width not yet known, leaves the previous
            // frame in place.
            if (self->m_width > 0 && rowBytes >= self->m_width * 4 && plane.chunk->offset + needed <= plane.maxsize) {
                const auto* source = static_cast<const std::uint8_t*>(plane.data) + plane.chunk->offset;
                self->m_pixels.resize(std::size_t(self->m_width) * 4 * std::size_t(self->m_height));
                for (int y = 0; y < self->m_height; ++y)
                    std::memcpy(self->m_pixels.data() + std::size_t(y) * std::size_t(self->m_width) * 4,
                                source + std::size_t(y) * std::size_t(rowBytes), std::size_t(self->m_width) * 4);
            }
        }
        // The buffer goes back to the stream whether or not it was copied, so PipeWire can reuse
        // it.
        pw_stream_queue_buffer(self->m_stream, buffer);
    }

    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    spa_hook m_listener{};

    std::mutex m_mutex;
    std::vector<std::uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    MonitorPixelFormat m_format = MonitorPixelFormat::BGRx;
    QString m_failure;
};

} // namespace

std::unique_ptr<MonitorFrameSource> openPipeWireStream(const PortalStream& stream, QString* error) {
    auto source = std::make_unique<PipeWireMonitorStream>();
    if (!source->open(stream, error))
        return nullptr;
    return source;
}

PortalScreenGrabber::PortalScreenGrabber(std::unique_ptr<PortalScreenCast> session, QRect monitor,
                                         std::unique_ptr<MonitorFrameSource> frames)
    : m_session(std::move(session)), m_monitor(monitor), m_frames(std::move(frames)) {}

// The stream goes before the session that shares it.
PortalScreenGrabber::~PortalScreenGrabber() {
    m_frames.reset();
    m_session.reset();
}

imaging::Bitmap PortalScreenGrabber::grab(const QRect& rectangle, QString* error) {
    imaging::Bitmap bitmap;
    // Carries crop failures out of the lambda; readLatest writes its own failures straight into
    // error.
    QString cropError;
    const bool read = m_frames->readLatest(
        [&](const MonitorFrame& frame) {
            // Without the portal's word on the monitor's place, the picture is the desktop.
            if (m_monitor.isEmpty())
                m_monitor = QRect(0, 0, frame.width, frame.height);
            bitmap = cropMonitorFrame(frame, m_monitor, rectangle, &cropError);
        },
        error);
    // A null bitmap means either readLatest failed, with its message already in error, or cropping
    // failed, and that message is copied here.
    if (read && bitmap.isNull() && error)
        *error = cropError;
    return bitmap;
}

std::unique_ptr<ScreenGrabber> createPortalScreenGrabber(QString* error) {
    auto session = std::make_unique<PortalScreenCast>(QDBusConnection::sessionBus());
    const std::optional<PortalStream> stream = session->start(error);
    if (!stream)
        return nullptr;
    std::unique_ptr<MonitorFrameSource> frames = openPipeWireStream(*stream, error);
    if (!frames)
        return nullptr;
    // The session moves into the grabber so that it lives as long as the stream it shares.
    return std::make_unique<PortalScreenGrabber>(std::move(session), stream->geometry, std::move(frames));
}

} // namespace platform::capture
