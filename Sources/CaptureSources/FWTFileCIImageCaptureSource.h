#pragma once
// A source whose picture is an image file the user chooses: taking a still preview opens
// the chooser and shows the picture; a capture then delivers it. Not registered by the
// program (a build that wants it registers it with registerSourceClass).
#include "FWTCIImageCaptureSource.h"

class FWTCaptureSourceRegistry;

class FWTFileCIImageCaptureSource : public FWTCIImageCaptureSource {
    Q_OBJECT
public:
    using FWTCIImageCaptureSource::FWTCIImageCaptureSource;

    static void registerSourceClass(FWTCaptureSourceRegistry& registry);

    QIcon icon() const override;
    bool hasDevices() const override { return true; }
    QStringList deviceNames() const override { return {selectedDeviceName()}; }
    QString selectedDeviceName() const override { return QStringLiteral("Image File (CoreImage)"); }
    void selectDeviceWithName(const QString& name) override;
    bool isDeviceOrientationSupported() const override { return true; }
    bool isLivePreviewSupported() const override { return true; }

    bool capturePreviewForObject(QObject* requester, platform::Error* error) override;
    void capturePreviewDidEndWithError(const platform::Error& error) override;
    bool captureForObject(QObject* requester, platform::Error* error) override;
    void captureDidEndWithError(const platform::Error& error) override;

    // Opens the chooser; false when the user cancels (nothing changes). A chosen file that
    // cannot be read leaves no picture, and the preview then ends with error 9300.
    virtual bool importFile();

protected:
    static QString chooserTitle();
    static QString chooserButtonTitle();
    // Reads the file and makes it the picture (null when it cannot be read).
    void loadPicture(const QString& path);

private:
    bool m_lastImportUnreadable = false;
};
