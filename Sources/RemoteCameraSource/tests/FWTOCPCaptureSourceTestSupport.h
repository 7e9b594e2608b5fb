#pragma once
// A document window whose only device source is the remote camera, fed by its own device
// manager, and fake remote cameras announced to that manager over loopback.
#include "FWTCaptureTestSupport.h"

#include "FWTOCPCaptureSource.h"

#include "FWTSourceRegistration.h"
#include "FakeCamera.h"
#include "FakePictures.h"
#include "NotificationCenter.h"
#include "OCPConstants.h"
#include "OCPDeviceManager.h"
#include "OCPTestSupport.h"
#include "Reachability.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace ocpsourcetest {

using ocptest::waitUntil;

inline FakeCameraOptions streaming() {
    FakeCameraOptions o;
    o.previewType = OCPImageDataTypeJPEG;
    o.previewSize = QSize(64, 48);
    o.previewCount = 5;
    return o;
}

// A fake camera listening on loopback and its announced service.
struct RemoteCamera {
    explicit RemoteCamera(const FakeCameraOptions& o) : fake(o), options(o) {
        EXPECT_TRUE(fake.listen());
        service = platform::NetService::create(o.name, "_dxcam._tcp.", "local.", 1);
        service->setResolved(
            "localhost.", fake.port(), {QHostAddress(QHostAddress::LocalHost)},
            platform::TxtRecord::dataFromDictionary(FakeCamera::txtRecord(o, QDateTime::currentDateTimeUtc())));
    }
    // Found and resolved by the manager.
    void announce(OCPDeviceManager& manager) { manager.netServiceDidResolveAddress(service); }
    // Its service goes from the network.
    void vanish(OCPDeviceManager& manager) { manager.netServiceBrowserDidRemoveService(service); }
    // Its TXT record says another computer uses it.
    void markUsedBy(OCPDeviceManager& manager, const QString& user) {
        manager.netServiceDidUpdateTXTRecordData(service, platform::TxtRecord::dataFromDictionary(FakeCamera::txtRecord(
                                                              options, QDateTime::currentDateTimeUtc(), true, user)));
    }
    QString menuName() const { return options.name + QStringLiteral(" (127.0.0.1)"); }

    FakeCamera fake;
    FakeCameraOptions options;
    platform::NetServicePtr service;
};

// A project movie, a fake window and its controller over the placeholder and remote-camera
// sources, with a manual clock and recorded sounds and errors.
struct RemoteWindow {
    explicit RemoteWindow(unsigned width = 64, unsigned height = 48) {
        manager = std::make_unique<OCPDeviceManager>(std::make_unique<platform::Reachability>(true));
        FWTRegisterBuiltinCaptureSources(registry);
        FWTRegisterSingleSource<FWTOCPCaptureSource>(registry, QStringLiteral("FWTOCPCaptureSource"), manager.get());
        undo.setGroupsByEvent(false);
        movie.setUndoManager(&undo);
        path = capturetest::artifacts() + "/remote-camera.mov";
        QFile::remove(path);
        created = movie.createQTMovieWithSettings(capturetest::preset(width, height, 12), path, false) == 0;
        host.movie = &movie;
        host.folder = capturetest::artifacts();
        controller = std::make_unique<FWTCaptureSourceController>(&host, &registry, clock);
    }
    ~RemoteWindow() {
        controller->cleanup();
        controller.reset();
        movie.closeDocument();
        manager.reset();
        // Devices let go of their queues on the main thread.
        waitUntil([] { return false; }, 50);
    }
    FWTOCPCaptureSource* source() const {
        return qobject_cast<FWTOCPCaptureSource*>(controller->sourceForName(QStringLiteral("FWTOCPCaptureSource")));
    }
    static void settle() { capturetest::Window::settle(); }

    capturetest::ServiceRecorder services;
    std::unique_ptr<OCPDeviceManager> manager;
    std::shared_ptr<FWTManualCaptureClock> clock = std::make_shared<FWTManualCaptureClock>();
    FWTCaptureSourceRegistry registry;
    platform::UndoManager undo;
    FWTMovie movie;
    capturetest::FakeHost host;
    QString path;
    bool created = false;
    std::unique_ptr<FWTCaptureSourceController> controller;
};

} // namespace ocpsourcetest
