// Latencies a user feels, in a project window of the whole program (every area installed as
// main() installs it, the main menu and the default shortcuts loaded), each beside the bare
// floor of the same road measured in the same run:
// - opening the 10 000-frame 1920×1080 project (ProjectOpenBench writes it) in a window until
//   the window shows it, beside libavformat opening the same file; the resident memory then;
// - capture to screen: a picture made by the test camera's frame thread until the compositor
//   view that shows it has been swapped to the window; beside the same picture handed from a
//   thread of its own to a bare OpenGL widget that uploads and draws it;
// - key press to frame on disk: the space bar sent to the window until the frame's bytes are
//   in the movie file and the capture session has ended; beside write() of the same bytes;
// - timeline pointer move at 100 000 frames: a mouse move over the timeline of a project of
//   100 000 frames until the repaint it caused is done; beside the same move over a bare
//   widget of the same size that repaints itself with a blit, in a window laid out like the
//   project window (with an OpenGL view where the compositor view is).
// Needs a display: without one the program runs itself again under xvfb-run.
#include "FWTAppDelegateServices.h"
#include "FWTCapturePreviewTexture.h"
#include "FWTCaptureServices.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceRegistry.h"
#include "FWTCompositorInstaller.h"
#include "FWTCompositorPreviewTexture.h"
#include "FWTCompositorView.h"
#include "FWTControlsValueTransformers.h"
#include "FWTEffectsInstaller.h"
#include "FWTExchangeInstaller.h"
#include "FWTMovie.h"
#include "FWTMovieDocument.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTMoviePreset.h"
#include "FWTPlaybackInstaller.h"
#include "FWTTestPatternCaptureSource.h"
#include "FWTTimelineParts.h"
#include "FWTTimelineView.h"
#include "FWTViewPanelsInstaller.h"
#include "FWTWindowCaptureSourceController.h"

#include "DXPreviewTexture.h"
#include "ShortcutPresets.h"

#include "Bitmap.h"
#include "CpuEvaluator.h"

#include "Alert.h"
#include "Application.h"
#include "Bundle.h"
#include "DocumentController.h"
#include "Menu.h"
#include "MenuLoader.h"
#include "UserDefaults.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>
#include <QOpenGLTextureBlitter>
#include <QOpenGLWidget>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
const QString kCamera = QStringLiteral("Test Picture");

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/fw-program-bench-XXXXXX");
    return dir;
}

// Runs the event loop until `done`, at most `limit` of real time.
template <typename F>
bool spinUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// When each picture of a frame thread was made, by picture number (a ring large enough for
// minutes at 30 pictures a second).
class MadeTimes {
public:
    void made(int64_t n) { m_times[size_t(n) % m_times.size()].store(Clock::now().time_since_epoch().count()); }
    Clock::time_point at(int64_t n) const {
        return Clock::time_point(Clock::duration(m_times[size_t(n) % m_times.size()].load()));
    }

private:
    std::array<std::atomic<int64_t>, 1 << 14> m_times{};
};

// The window's preview texture, noting the number of the newest picture it accepted (a
// picture that comes faster than the last draw is dropped by the compositor's texture).
class StampingPreviewTexture : public FWTCompositorPreviewTexture {
public:
    using FWTCompositorPreviewTexture::FWTCompositorPreviewTexture;
    void setVideoFrame(const imaging::Image& image) override {
        FWTCompositorPreviewTexture::setVideoFrame(image);
        m_lastAccepted = !image.isNull() && !dxTexture()->lastFrameWasDropped();
    }
    void setPlainVideoFrame(const imaging::Image& image) override {
        FWTCompositorPreviewTexture::setPlainVideoFrame(image);
        if (m_lastAccepted)
            s_accepted.store(image.properties().value(QStringLiteral("FrameNumber"), -1).toLongLong());
    }
    static std::atomic<int64_t> s_accepted;

private:
    bool m_lastAccepted = false;
};
std::atomic<int64_t> StampingPreviewTexture::s_accepted{-1};

// Latency samples: the picture shown when a paint began, and the time its swap finished.
struct Latencies {
    void paintBegins(int64_t number) { pending = number; }
    void swapped(const MadeTimes& made) {
        if (pending < 0 || pending == lastShown || made.at(pending).time_since_epoch().count() == 0)
            return;
        lastShown = pending;
        samples.push_back(since(made.at(pending)));
    }
    double mean() const {
        double sum = 0;
        for (double s : samples)
            sum += s;
        return samples.empty() ? 0 : sum / double(samples.size());
    }
    double percentile(double p) const {
        if (samples.empty())
            return 0;
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    }
    int64_t pending = -1;
    int64_t lastShown = -1;
    std::vector<double> samples;
};

// Calls `onPaint` when a paint event reaches the watched widget, before it is handled.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(std::function<void()> onPaint) : m_onPaint(std::move(onPaint)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_onPaint();
        return false;
    }

private:
    std::function<void()> m_onPaint;
};

// The floor of the capture-to-screen road: a bare OpenGL widget that uploads the newest
// picture handed to it into its one texture and draws that over the whole widget.
class BareGLView : public QOpenGLWidget {
public:
    ~BareGLView() override {
        makeCurrent();
        m_texture.reset();
        m_blitter.destroy();
        doneCurrent();
    }
    void present(const QImage& picture, int64_t number) {
        m_picture = picture;
        m_number = number;
        m_uploaded = false;
        update();
    }
    int64_t number() const { return m_number; }

protected:
    void initializeGL() override { m_blitter.create(); }
    void paintGL() override {
        if (m_picture.isNull())
            return;
        if (!m_texture) {
            m_texture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
            m_texture->setSize(m_picture.width(), m_picture.height());
            m_texture->setFormat(QOpenGLTexture::RGBA8_UNorm);
            m_texture->allocateStorage();
        }
        if (!m_uploaded) {
            m_texture->setData(QOpenGLTexture::BGRA, QOpenGLTexture::UInt8, m_picture.constBits());
            m_uploaded = true;
        }
        m_blitter.bind();
        const QMatrix4x4 target =
            QOpenGLTextureBlitter::targetTransform(QRectF(QPointF(), size()), QRect(QPoint(), size()));
        m_blitter.blit(m_texture->textureId(), target, QOpenGLTextureBlitter::OriginTopLeft);
        m_blitter.release();
    }

private:
    QOpenGLTextureBlitter m_blitter;
    std::unique_ptr<QOpenGLTexture> m_texture;
    QImage m_picture;
    bool m_uploaded = false;
    int64_t m_number = -1;
};

// The floor of a pointer move: a bare widget that repaints itself whole, with a blit of a
// picture as large as itself, at every move.
class BareMoveView : public QWidget {
public:
    BareMoveView(QSize size, QWidget* parent) : QWidget(parent), m_picture(size, QImage::Format_ARGB32_Premultiplied) {
        m_picture.fill(QColor(80, 82, 88));
        resize(size);
        setMouseTracking(true);
    }
    int paints = 0;

protected:
    void mouseMoveEvent(QMouseEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, m_picture);
        ++paints;
    }

private:
    QImage m_picture;
};

// A bare OpenGL widget that only clears itself.
class ClearingGLView : public QOpenGLWidget {
protected:
    void paintGL() override {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
};

// The bare widget in a window laid out like the project window: an OpenGL view where the
// compositor view is and the bare widget where the timeline's viewport is. A window that holds
// an OpenGL view is composed through OpenGL at every repaint of any of its widgets, so the
// floor pays for that as the project window does.
struct BareMoveWindow {
    BareMoveWindow(QWidget* projectWindow, QWidget* compositorView, QWidget* timelineViewport)
        : gl(new ClearingGLView), view(new BareMoveView(timelineViewport->size(), &window)) {
        window.resize(projectWindow->size());
        gl->setParent(&window);
        if (compositorView)
            gl->setGeometry(QRect(compositorView->mapTo(projectWindow, QPoint()), compositorView->size()));
        view->move(timelineViewport->mapTo(projectWindow, QPoint()));
        window.show();
    }
    QWidget window;
    ClearingGLView* gl;
    BareMoveView* view;
};

// The program, as main() sets it up, with the test camera as the only device.
struct Program {
    Program() {
        FWTCaptureSourceRegistry::resetForTesting();
        FWTTestPatternCaptureSource::registerSourceClass(FWTCaptureSourceRegistry::shared(),
                                                         {kWidth, kHeight, 30, kCamera});
        FWTWindowCaptureSourceController::install();
        FWTCapturePreviewTexture::setFactory(
            [](const QString& name) { return std::make_unique<StampingPreviewTexture>(name); });
        FWTTimelineParts::installIntoDocumentWindow();
        FWTExchangeInstaller::install();
        ShortcutPresets::registerDefaultShortcuts();
        FWTControlsValueTransformers::registerTransformers();
        FWTAppDelegateServices::standard().registerValueTransformers();
        platform::Error error;
        mainMenu = platform::MenuLoader::menuFromFile(
            platform::Bundle::mainBundle()->pathForResource(QStringLiteral("MainMenu"), QStringLiteral("plist")),
            &error);
        platform::Application::setMainMenu(mainMenu.get());
        FWTMovieDocument::registerDocumentType();
        platform::Alert::setResponder([](platform::Alert&) { return platform::Alert::FirstButtonReturn; });
        FWTCaptureServices::shared().playSound = [](const QString&) {};
        FWTCaptureServices::shared().presentError = [this](const platform::Error& e, QWidget*) {
            errors << e.localizedDescription();
        };
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
        defaults.setBool(true, FWTTimelineMagnificationDefaultsKey);
    }

    // A new, empty 640×480 project file opened in a shown window.
    FWTMovieDocument* openNewProject(const QString& name) {
        const QString path = createProject(name);
        return path.isEmpty() ? nullptr : openInWindow(path);
    }

    // A new, empty 640×480 project file (its path; empty when it could not be written).
    static QString createProject(const QString& name) {
        const QString path = scratch().filePath(name);
        {
            FWTMovie movie;
            const QVariantMap settings{{FWTDocumentSettingWidth, kWidth},
                                       {FWTDocumentSettingHeight, kHeight},
                                       {FWTDocumentSettingFrameRate, 25},
                                       {FWTDocumentSettingPixelAspectRatio, 1.0},
                                       {FWTDocumentSettingStartTimeCode, QStringLiteral("00:00:00:00")}};
            if (movie.createQTMovieWithSettings(std::make_shared<FWTMoviePreset>(settings), path, false) != 0
                || movie.updateMovieStorage() != 0)
                return {};
            movie.closeDocument();
        }
        return path;
    }

    // The project at `path` opened as the user opens one, in a shown window.
    // `read` (when given) gets the seconds until the document controller has read the project
    // and made its window, before the window is shown.
    static FWTMovieDocument* openInWindow(const QString& path, double* read = nullptr) {
        platform::Error error;
        const auto start = Clock::now();
        auto* document = qobject_cast<FWTMovieDocument*>(
            platform::DocumentController::sharedDocumentController().openDocumentWithContentsOfUrl(
                QUrl::fromLocalFile(path), true, &error));
        if (read)
            *read = since(start);
        if (!document)
            return nullptr;
        QWidget* window = document->windowController()->window();
        window->resize(1280, 800);
        window->show();
        if (!spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }))
            return nullptr;
        return document;
    }

    static void close(FWTMovieDocument* document) {
        if (!document)
            return;
        document->updateChangeCount(platform::Document::ChangeType::Cleared);
        document->close();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    static FWTCaptureSourceController& captureController(FWTMovieDocument* document) {
        return dynamic_cast<FWTWindowCaptureSourceController*>(document->windowController()->captureSourceController())
            ->controller();
    }

    // The test camera, chosen as from the Source menu when the window did not restore it;
    // its pictures then flow.
    static FWTTestPatternCaptureSource* liveCamera(FWTMovieDocument* document) {
        FWTCaptureSourceController& controller = captureController(document);
        if (!spinUntil([&] { return controller.selectedDeviceName() == kCamera; }, std::chrono::milliseconds(500)))
            controller.selectDeviceWithName(kCamera,
                                            controller.sourceForName(QStringLiteral("FWTTestPatternCaptureSource")));
        auto* camera = dynamic_cast<FWTTestPatternCaptureSource*>(controller.selectedSource());
        if (!camera || !spinUntil([&] { return camera->livePreviewState() == FWTLivePreviewStateOn; })
            || !camera->waitForFrames(3))
            return nullptr;
        return camera;
    }

    static bool makeKeyWindow(QWidget* window) {
        return spinUntil([window] {
            if (QApplication::activeWindow() == window)
                return true;
            window->raise();
            window->activateWindow();
            return false;
        });
    }

    std::unique_ptr<platform::Menu> mainMenu;
    QStringList errors;
};

Program& program() {
    static Program p;
    return p;
}

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The long project ProjectOpenBench writes once (it runs that program to write it when it is
// missing).
QString longProject() {
    const QString bench = QCoreApplication::applicationDirPath();
    const QString path = bench + QStringLiteral("/../bench-data/long-project-10000-1080p.mov");
    if (!QFile::exists(path))
        QProcess::execute(
            bench + QStringLiteral("/ProjectOpenBench"),
            {QStringLiteral("--benchmark_filter=OpenLongProject"), QStringLiteral("--benchmark_out=/dev/null")});
    return QFileInfo(path).absoluteFilePath();
}

// The 10 000-frame 1920×1080 project opened in a project window, until the window shows it
// (and again after the window has had a second to settle: thumbnails, the current frame),
// beside libavformat opening the same file; and the resident memory it takes. An empty
// project opened the same way in the same run tells the window's own making from what the
// long project adds.
void BM_OpenLongProjectInWindow(benchmark::State& state) {
    program();
    const QString path = longProject();
    const QString empty = Program::createProject(QStringLiteral("empty.mov"));
    if (!QFile::exists(path) || empty.isEmpty()) {
        state.SkipWithError("no long project (ProjectOpenBench writes it)");
        return;
    }
    const QByteArray name = QFile::encodeName(path);
    double oursSeconds = 0, emptySeconds = 0, theirsSeconds = 0, readSeconds = 0, emptyReadSeconds = 0;
    double residentBefore = 1e9, residentShown = 0, residentSettled = 0;
    for (auto _ : state) {
        const auto emptyStart = Clock::now();
        double emptyRead = 0;
        FWTMovieDocument* emptyDocument = Program::openInWindow(empty, &emptyRead);
        emptySeconds += since(emptyStart);
        emptyReadSeconds += emptyRead;
        Program::close(emptyDocument);

        residentBefore = std::min(residentBefore, residentMiB());
        const auto start = Clock::now();
        double read = 0;
        FWTMovieDocument* document = Program::openInWindow(path, &read);
        const double ours = since(start);
        readSeconds += read;
        if (!document || !emptyDocument || document->windowController()->theStopMotionMovie()->frameCount() != 10000) {
            state.SkipWithError("the long project did not open in a window");
            Program::close(document);
            break;
        }
        residentShown = std::max(residentShown, residentMiB());
        spinUntil([] { return false; }, std::chrono::seconds(1));
        residentSettled = std::max(residentSettled, residentMiB());
        Program::close(document);

        const auto theirsStart = Clock::now();
        AVFormatContext* context = nullptr;
        int err = avformat_open_input(&context, name.constData(), nullptr, nullptr);
        if (err >= 0)
            err = avformat_find_stream_info(context, nullptr);
        const double theirs = since(theirsStart);
        avformat_close_input(&context);
        if (err < 0) {
            state.SkipWithError("libavformat could not open the project");
            break;
        }
        oursSeconds += ours;
        theirsSeconds += theirs;
        state.SetIterationTime(ours);
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["empty_project_ms"] = emptySeconds / n * 1e3;
    state.counters["libavformat_ms"] = theirsSeconds / n * 1e3;
    state.counters["ratio_to_libavformat"] = theirsSeconds > 0 ? oursSeconds / theirsSeconds : 0;
    // What the long project adds to a window's opening, beside libavformat's whole open.
    state.counters["added_ms"] = (oursSeconds - emptySeconds) / n * 1e3;
    state.counters["added_ratio_to_libavformat"] = theirsSeconds > 0 ? (oursSeconds - emptySeconds) / theirsSeconds : 0;
    // Of that, what reading the project and making the window add (the rest is showing it).
    state.counters["added_read_ms"] = (readSeconds - emptyReadSeconds) / n * 1e3;
    state.counters["resident_before_MiB"] = residentBefore;
    // The target: under 300 MB for the project (the process's own before it is the program
    // with its windows and OpenGL set up).
    state.counters["resident_shown_MiB"] = residentShown;
    state.counters["resident_settled_MiB"] = residentSettled;
    state.counters["resident_added_MiB"] = residentSettled - residentBefore;
}
BENCHMARK(BM_OpenLongProjectInWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CaptureToScreen(benchmark::State& state) {
    const int pictures = int(state.range(0));
    Program& p = program();
    FWTMovieDocument* document = p.openNewProject(QStringLiteral("screen.mov"));
    FWTTestPatternCaptureSource* camera = document ? Program::liveCamera(document) : nullptr;
    auto* view = document ? document->windowController()->window()->findChild<FWTCompositorView*>() : nullptr;
    if (!camera || !view) {
        state.SkipWithError("no project window with a live test camera");
        Program::close(document);
        return;
    }
    for (auto _ : state) {
        // Ours: the camera's frame thread, the preview texture, the compositor view.
        MadeTimes made;
        std::atomic<bool> stop{false};
        std::thread watcher([&] {
            while (!stop.load()) {
                const int64_t n = camera->deliveredFrameCount();
                if (camera->waitForFrames(n + 1, std::chrono::milliseconds(100)))
                    made.made(n);
            }
        });
        Latencies ours;
        PaintWatcher paintStart([&] { ours.paintBegins(StampingPreviewTexture::s_accepted.load()); });
        view->installEventFilter(&paintStart);
        const QMetaObject::Connection swapped =
            QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] { ours.swapped(made); });
        const bool shown = spinUntil([&] { return int(ours.samples.size()) >= pictures; }, std::chrono::seconds(60));
        QObject::disconnect(swapped);
        view->removeEventFilter(&paintStart);
        stop = true;
        watcher.join();
        if (!shown) {
            state.SkipWithError("the live picture did not reach the screen");
            break;
        }

        // The floor: the same pictures from a thread of their own to a bare OpenGL widget.
        BareGLView bare;
        bare.resize(view->size());
        bare.show();
        spinUntil([&] { return bare.windowHandle() && bare.windowHandle()->isExposed(); });
        MadeTimes bareMade;
        Latencies floor;
        PaintWatcher bareStart([&] { floor.paintBegins(bare.number()); });
        bare.installEventFilter(&bareStart);
        QObject::connect(&bare, &QOpenGLWidget::frameSwapped, [&] { floor.swapped(bareMade); });
        std::atomic<bool> bareStop{false};
        std::thread producer([&] {
            auto next = Clock::now();
            for (int64_t n = 0; !bareStop.load(); ++n) {
                // The same picture, made ready as pixels before its time is taken.
                const imaging::Image picture = FWTTestPatternCaptureSource::pictureForFrame(n, kWidth, kHeight);
                imaging::Bitmap pixels(kWidth, kHeight, imaging::PixelLayout::ARGB);
                imaging::CpuEvaluator().render(picture, imaging::IntRect{0, 0, kWidth, kHeight}, pixels);
                const QImage image = pixels.toQImage().convertToFormat(QImage::Format_ARGB32);
                bareMade.made(n);
                QMetaObject::invokeMethod(
                    &bare, [&bare, image, n] { bare.present(image, n); }, Qt::QueuedConnection);
                next += std::chrono::milliseconds(33);
                std::this_thread::sleep_until(next);
            }
        });
        const bool bareShown =
            spinUntil([&] { return int(floor.samples.size()) >= pictures; }, std::chrono::seconds(60));
        bareStop = true;
        producer.join();
        QCoreApplication::processEvents();
        if (!bareShown) {
            state.SkipWithError("the bare widget did not show its pictures");
            break;
        }
        state.counters["ours_mean_ms"] = ours.mean() * 1e3;
        state.counters["ours_median_ms"] = ours.percentile(0.5) * 1e3;
        state.counters["ours_p95_ms"] = ours.percentile(0.95) * 1e3;
        state.counters["bare_gl_mean_ms"] = floor.mean() * 1e3;
        state.counters["bare_gl_median_ms"] = floor.percentile(0.5) * 1e3;
        state.counters["bare_gl_p95_ms"] = floor.percentile(0.95) * 1e3;
        state.counters["ratio_to_bare_gl"] = floor.mean() > 0 ? ours.mean() / floor.mean() : 0;
        state.counters["median_ratio_to_bare_gl"] =
            floor.percentile(0.5) > 0 ? ours.percentile(0.5) / floor.percentile(0.5) : 0;
        state.counters["pictures"] = double(ours.samples.size());
        state.SetIterationTime(ours.mean());
    }
    Program::close(document);
}
BENCHMARK(BM_CaptureToScreen)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_KeyPressToFrameOnDisk(benchmark::State& state) {
    Program& p = program();
    FWTMovieDocument* document = p.openNewProject(QStringLiteral("keys.mov"));
    FWTTestPatternCaptureSource* camera = document ? Program::liveCamera(document) : nullptr;
    QWidget* window = document ? document->windowController()->window() : nullptr;
    if (!camera || !Program::makeKeyWindow(window)) {
        state.SkipWithError("no key project window with a live test camera");
        Program::close(document);
        return;
    }
    FWTCaptureSourceController& controller = Program::captureController(document);
    FWTMovie* movie = document->windowController()->theStopMotionMovie();
    const QByteArray file = QFile::encodeName(movie->movieFilePath());
    const QByteArray bytes(kWidth * kHeight * 4, '\x5a');
    const int plain =
        ::open(QFile::encodeName(scratch().filePath("plain.bin")).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto fileSize = [&] {
        struct stat st {};
        return ::stat(file.constData(), &st) == 0 ? int64_t(st.st_size) : int64_t(-1);
    };
    double oursSeconds = 0, writeSeconds = 0;
    for (auto _ : state) {
        const unsigned before = movie->frameCount();
        const int64_t sizeBefore = fileSize();
        const auto start = Clock::now();
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &space);
        const bool stored = spinUntil([&] {
            return movie->frameCount() == before + 1 && !controller.isCaptureSessionRunning()
                   && fileSize() >= sizeBefore + bytes.size();
        });
        const double ours = since(start);
        if (!stored) {
            state.SkipWithError(("the key press stored no frame: " + p.errors.join("; ")).toStdString().c_str());
            break;
        }
        const auto w0 = Clock::now();
        if (::pwrite(plain, bytes.constData(), size_t(bytes.size()), 0) != bytes.size())
            state.SkipWithError("write failed");
        writeSeconds += since(w0);
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    ::close(plain);
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["write_ms"] = writeSeconds / n * 1e3;
    state.counters["ratio_to_write"] = writeSeconds > 0 ? oursSeconds / writeSeconds : 0;
    Program::close(document);
}
BENCHMARK(BM_KeyPressToFrameOnDisk)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// Moves across the visible strip, `step` points at a time, and back to its left.
struct Sweep {
    QPointF next() {
        x = x > right ? left : x + 7;
        return {x, y};
    }
    double left, right, y, x;
};

// One move sent to `target` until the repaint it caused is done (seconds; negative when no
// repaint came).
template <typename Count>
double moveUntilRepainted(QWidget* target, QPointF at, Count paints) {
    const int before = paints();
    const auto start = Clock::now();
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!spinUntil([&] { return paints() > before; }, std::chrono::seconds(2)))
        return -1;
    return since(start);
}

void BM_TimelinePointerMove(benchmark::State& state) {
    const unsigned frames = unsigned(state.range(0));
    Program& p = program();
    FWTMovieDocument* document = p.openNewProject(QStringLiteral("timeline.mov"));
    QWidget* window = document ? document->windowController()->window() : nullptr;
    auto* timeline = window ? window->findChild<FWTTimelineView*>() : nullptr;
    if (!timeline || !timeline->isVisible()) {
        state.SkipWithError("no project window with a timeline");
        Program::close(document);
        return;
    }
    FWTMovie* movie = document->windowController()->theStopMotionMovie();
    imaging::Bitmap bitmap(kWidth, kHeight, imaging::PixelLayout::ARGB);
    bitmap.fill({255, 120, 140, 160});
    if (movie->insertFrame(imaging::Image::fromBitmap(std::move(bitmap)), 1.0, frames, false) != 0
        || movie->frameCount() != frames) {
        state.SkipWithError("the frames were not inserted");
        Program::close(document);
        return;
    }
    Program::makeKeyWindow(window);
    spinUntil([] { return false; }, std::chrono::milliseconds(300)); // the timeline settles
    QWidget* viewport = timeline->viewport();
    int paints = 0;
    PaintWatcher counter([&] { ++paints; });
    viewport->installEventFilter(&counter);
    const double y =
        std::clamp(timeline->viewportPoint(timeline->trackingRect().center()).y(), 1.0, viewport->height() - 1.0);
    Sweep ours{60, viewport->width() - 60.0, y, 60};
    BareMoveWindow floorWindow(window, window->findChild<FWTCompositorView*>(), viewport);
    BareMoveView& bare = *floorWindow.view;
    spinUntil([&] { return floorWindow.window.windowHandle() && floorWindow.window.windowHandle()->isExposed(); });
    Sweep floor{60, bare.width() - 60.0, y, 60};
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        const double seconds = moveUntilRepainted(viewport, ours.next(), [&] { return paints; });
        const double bareOne = moveUntilRepainted(&bare, floor.next(), [&] { return bare.paints; });
        if (seconds < 0 || bareOne < 0) {
            state.SkipWithError("a pointer move caused no repaint");
            break;
        }
        oursSeconds += seconds;
        bareSeconds += bareOne;
        state.SetIterationTime(seconds);
    }
    viewport->removeEventFilter(&counter);
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["frames"] = movie->frameCount();
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["bare_widget_ms"] = bareSeconds / n * 1e3;
    state.counters["ratio_to_bare_widget"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0;
    Program::close(document);
}
BENCHMARK(BM_TimelinePointerMove)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // A display is needed (OpenGL, windows); without one, the same run under a private X server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1920x1080x24 -noreset")};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    // The program's settings and files of this run stay out of the user's.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // As main() does: the OpenGL set-up and the areas' parts come before the application.
    FWTCompositorInstaller::install();
    FWTEffectsInstaller::install();
    FWTPlaybackInstaller::install();
    FWTViewPanelsInstaller::install();
    FWTWindowCaptureSourceController::install();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Framewright Bench"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
