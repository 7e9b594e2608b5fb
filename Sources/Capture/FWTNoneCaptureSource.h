#pragma once
// The source that stands for "no device": always present and first in the "Source" menu,
// never captures, shows no preview. Choosing it releases the previous source's device.
#include "FWTCaptureSource.h"

class FWTNoneCaptureSource : public FWTCaptureSource {
    Q_OBJECT
public:
    using FWTCaptureSource::FWTCaptureSource;

    static void registerSourceClass(class FWTCaptureSourceRegistry& registry);

    int sortOrder() const override { return 0; }
    QIcon icon() const override;
    QStringList deviceNames() const override;
    QString selectedDeviceName() const override { return deviceNames().constFirst(); }
    bool hasDevices() const override { return true; }
    bool canCapture() const override { return false; }
    bool isLivePreviewEnabled() const override { return true; }
    int livePreviewState() const override { return FWTLivePreviewStateOn; }
    bool hasSettingsPanel() const override { return false; }
    bool hasOptionsView() const override { return false; }
};
