/*
 * Builds a small capture setup for tests. Window owns a project movie saved in the capture
 * artifacts folder, an undo manager, and a manual clock. Its FakeHost hands the movie and that
 * folder to an FWTCaptureSourceController. Sources supplies a registry that adds ScriptedSource
 * beside the built-in sources. Tests set a ScriptedSource's devices, readiness, picture and errors
 * through its public fields, drive the controller, then call Window::settle so the source's queued
 * ends can run. ServiceRecorder swaps the shared service hooks for counters and puts the test
 * defaults back when it is destroyed.
 */
#pragma once
// Shared pieces of the capture tests: a scripted source, a fake document window, a project
// movie in the test's artifacts folder, and recorders of sounds, beeps and shown errors.
#include "FWTCIImageStreamCaptureSource.h"
#include "FWTCapturePreviewTexture.h"
#include "FWTCaptureServices.h"
#include "FWTCaptureSession.h"
#include "FWTCaptureSessionStack.h"
#include "FWTCaptureSource.h"
#include "FWTCaptureSourceController.h"
#include "FWTCaptureSourceError.h"
#include "FWTCaptureSourceHost.h"
#include "FWTCaptureSourceRegistry.h"
#include "FWTCaptureTrack.h"
#include "FWTManualCaptureClock.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "FWTTimelapseController.h"

#include "Bitmap.h"
#include "EventLoopSpin.h"
#include "Image.h"
#include "TestEnvironment.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace capturetest {

// Returns an ARGB image of the given size filled with one opaque colour (alpha 255).
// ScriptedSource uses it at 64×48, the same size as the default preset and Window.
inline imaging::Image solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::ARGB);
    bitmap.fill({r, g, b, 255});
    return imaging::Image::fromBitmap(std::move(bitmap));
}

// What the sessions asked of the rest of the program.
struct ServiceRecorder {
    // Every hook captures this, so the recorder must outlive any session that may call a hook. The
    // fixtures declare it before their Window, so it is destroyed after the window.
    ServiceRecorder() {
        auto& s = FWTCaptureServices::shared();
        s.playSound = [this](const QString& name) { sounds << name; };
        s.beep = [this] { ++beeps; };
        s.presentError = [this](const platform::Error& error, QWidget*) { errors.push_back(error); };
        s.pauseListening = [this] { ++pauses; };
        s.resumeListening = [this] { ++resumes; };
        // Each event is kept as "category/label", for example "TimelapseState/On".
        s.trackEvent = [this](const QString& category, const QString& label) { events << category + "/" + label; };
    }
    // Resets the shared services, so no hook is left pointing at this destroyed object.
    ~ServiceRecorder() { FWTCaptureServices::resetForTesting(); }
    QStringList sounds;
    int beeps = 0;
    std::vector<platform::Error> errors;
    int pauses = 0;
    int resumes = 0;
    QStringList events;
};

// A source whose answers the test sets; a capture hands back its picture (or error) on the
// next turn, or waits for finishCapture() when manual.
class ScriptedSource : public FWTCIImageStreamCaptureSource {
public:
    // Starts with the live preview on, so checks that depend on a running preview see one until a
    // test changes the state.
    explicit ScriptedSource(QString className = QStringLiteral("ScriptedSource"), int order = 100)
        : m_className(std::move(className)), m_order(order) {
        setLivePreviewState(FWTLivePreviewStateOn);
    }
    QString name() const override { return m_className; }
    int sortOrder() const override { return m_order; }
    bool hasDevices() const override { return !devices.isEmpty(); }
    QStringList deviceNames() const override { return devices; }
    QString selectedDeviceName() const override { return selected; }
    // Posts the will-change notice before the name is assigned and the did-change notice after it,
    // so observers see the old device first and then the new one. selectCalls counts every call,
    // including a reselection of the same name.
    void selectDeviceWithName(const QString& name) override {
        ++selectCalls;
        postSelectedDeviceWillChangeNotification();
        selected = name;
        postSelectedDeviceDidChangeNotification();
    }
    // Clears the selection to an empty, non-null string, whatever name is passed.
    void deselectDeviceName(const QString&) override {
        ++deselectCalls;
        selected = QString("");
    }
    // A device is ready unless it is listed in notReady, and busy only when it is listed in busy.
    bool isDeviceWithNameReady(const QString& name) const override { return !notReady.contains(name); }
    bool isDeviceWithNameBusy(const QString& name) const override { return busy.contains(name); }
    bool canCapture() const override { return capturable; }
    bool canTimeLapseCapture() const override { return timeLapseCapable; }
    // A negative minimumInterval (the default is -1) defers to the stream source's own measured
    // minimum. A value of 0 or more overrides it.
    double minTimeLapseInterval() const override {
        return minimumInterval >= 0 ? minimumInterval : FWTCIImageStreamCaptureSource::minTimeLapseInterval();
    }
    bool isLivePreviewSupported() const override { return true; }
    bool canPauseLivePreview() const override { return true; }
    bool canToggleLivePreview() const override { return true; }
    bool startLivePreviewFromPause(bool, platform::Error*) override {
        setLivePreviewState(FWTLivePreviewStateOn);
        return true;
    }
    bool stopLivePreviewForPause(bool forPause, platform::Error*) override {
        setLivePreviewState(forPause ? FWTLivePreviewStatePaused : FWTLivePreviewStateOff);
        return true;
    }
    // captureCalls also counts refused calls. With a refusal set, the call fails with that error
    // and capturing is never switched on. Otherwise capturing starts and, unless manual is set,
    // finishCapture runs on the next event-loop turn.
    bool captureForObject(QObject*, platform::Error* error) override {
        ++captureCalls;
        if (!refusal.isNull())
            return platform::setError(error, refusal);
        setCapturing(true);
        if (!manual)
            QTimer::singleShot(0, this, [this] { finishCapture(); });
        return true;
    }
    // Previews are always queued, even when manual is set, and they report laterError the same way
    // captures do.
    bool capturePreviewForObject(QObject*, platform::Error*) override {
        ++previewCalls;
        setCapturingPreview(true);
        QTimer::singleShot(0, this, [this] {
            setUnprocessedCaptureFrame(picture);
            capturePreviewDidEndWithError(laterError);
        });
        return true;
    }
    // The frame is set before the end is reported, so the end's handler finds picture. Tests call
    // this by hand when manual is true.
    void finishCapture() {
        setUnprocessedCaptureFrame(picture);
        captureDidEndWithError(laterError);
    }
    // Only counts the call; the base class behaviour does not run.
    void unprepareForCaptureSession() override { ++unprepareCalls; }

    QString m_className;
    int m_order;
    // Two devices by default. A configure callback or the test may replace them before selecting
    // one.
    QStringList devices{QStringLiteral("Camera A"), QStringLiteral("Camera B")};
    QStringList notReady, busy;
    QString selected = QString("");
    bool capturable = true;
    bool timeLapseCapable = true;
    bool manual = false;
    double minimumInterval = -1;
    imaging::Image picture = solidImage(64, 48, 200, 40, 10);
    // A null refusal means captures are accepted. laterError is what each queued end reports.
    platform::Error refusal;
    platform::Error laterError;
    int captureCalls = 0, previewCalls = 0, selectCalls = 0, deselectCalls = 0, unprepareCalls = 0;
};

// A registry with the placeholder and scripted sources; the created sources are remembered.
struct Sources {
    // Adds the built-in sources, then a factory that builds exactly one ScriptedSource per call.
    Sources() {
        FWTRegisterBuiltinCaptureSources(registry);
        registry.registerSourceClassWithName(QStringLiteral("ScriptedSource"), [this](FWTCaptureSourceDelegate*) {
            std::vector<std::unique_ptr<FWTCaptureSource>> list;
            auto source = std::make_unique<ScriptedSource>();
            // configure runs before the source is handed out, so its devices and readiness are in
            // place when the caller first sees it.
            if (configure)
                configure(*source);
            // Ownership moves to the returned list. made keeps only a guarded pointer, which reads
            // as null once that source is destroyed.
            made.push_back(source.get());
            list.push_back(std::move(source));
            return list;
        });
    }
    FWTCaptureSourceRegistry registry;
    std::function<void(ScriptedSource&)> configure;
    std::vector<QPointer<ScriptedSource>> made;
};

class FakeHost : public FWTCaptureSourceHost {
public:
    FWTMovie* theStopMotionMovie() const override { return movie; }
    // Anything that asks the host for a window gets null.
    QWidget* window() const override { return nullptr; }
    qint64 freeDiskSpace() const override { return freeSpace; }
    QString documentFolder() const override { return folder; }
    bool isPreviewMovieRunning() const override { return previewRunning; }
    FWTTimelapseController* timelapseController() const override { return timelapse; }

    FWTMovie* movie = nullptr;
    // Defaults to 2^31-1 bytes.
    qint64 freeSpace = 2147483647;
    QString folder;
    bool previewRunning = false;
    FWTTimelapseController* timelapse = nullptr;
};

// The defaults match Window: 64×48 at rate 12, pixel aspect 1.0, and start time code zero.
inline std::shared_ptr<FWTMoviePreset> preset(unsigned width = 64, unsigned height = 48, unsigned rate = 12) {
    return std::make_shared<FWTMoviePreset>(
        QVariantMap{{FWTDocumentSettingWidth, width},
                    {FWTDocumentSettingHeight, height},
                    {FWTDocumentSettingFrameRate, rate},
                    {FWTDocumentSettingPixelAspectRatio, 1.0},
                    {FWTDocumentSettingStartTimeCode, QStringLiteral("00:00:00:00")}});
}

// mkpath runs on every call, so the folder exists even when a single test runs alone.
inline QString artifacts() {
    const QString dir = platform::testing::artifactsDir(QStringLiteral("capture"));
    QDir().mkpath(dir);
    return dir;
}

// A project movie with undo, a fake window, a controller over the scripted sources and a
// manual clock.
struct Window {
    // Members are built in declaration order, so clock, sources, undo, movie and host already
    // exist here. configure is stored before the controller is created, so every ScriptedSource
    // the factory makes is configured.
    explicit Window(unsigned width = 64, unsigned height = 48, unsigned rate = 12, const QString& name = "project.mov",
                    std::function<void(ScriptedSource&)> configure = {}) {
        sources.configure = std::move(configure);
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        path = artifacts() + "/" + name;
        // A file left by an earlier run is removed, so creation starts fresh. created is true only
        // when creation returned 0.
        QFile::remove(path);
        created = movie.createQTMovieWithSettings(preset(width, height, rate), path, false) == 0;
        host.movie = &movie;
        host.folder = artifacts();
        controller = std::make_unique<FWTCaptureSourceController>(&host, &sources.registry, clock);
    }
    // The controller is cleaned up and freed before the movie closes, because the host it uses
    // still points at the movie.
    ~Window() {
        if (controller)
            controller->cleanup();
        controller.reset();
        movie.closeDocument();
    }
    ScriptedSource* scripted() const {
        // Returns null if no source has that name or if that source is not a ScriptedSource.
        return dynamic_cast<ScriptedSource*>(controller->sourceForName(QStringLiteral("ScriptedSource")));
    }
    void selectScripted(const QString& device = QStringLiteral("Camera A")) {
        controller->selectDeviceWithName(device, scripted());
    }
    // Lets queued ends run (sources report on a later turn).
    static void settle() {
        // Eight turns cover the zero-delay single shots the scripted source queues, plus the posts
        // they cause within those turns.
        for (int i = 0; i < 8; ++i)
            platform::testing::spinOnce();
    }

    std::shared_ptr<FWTManualCaptureClock> clock = std::make_shared<FWTManualCaptureClock>();
    Sources sources;
    platform::UndoManager undo;
    FWTMovie movie;
    FakeHost host;
    QString path;
    bool created = false;
    std::unique_ptr<FWTCaptureSourceController> controller;
};

} // namespace capturetest
