#pragma once
// The settings window of a capture source: a floating window with the source's live or
// still picture, its native resolution and pixel aspect ratio, titled with the selected
// device's name. The preview is attached while the window is shown and let go when it
// closes; observers of "isWindowVisible" learn of a close 0.1 s later, when the window is
// really gone.
#include "FWTCaptureSource.h"

#include "DXOpenGLTextureView.h"
#include "Object.h"

#include <QPointer>

class QLabel;
class QWidget;

class FWTCaptureSourceSettingsWindowController : public platform::Object, public FWTCaptureSourcePanel {
    Q_OBJECT
    Q_PROPERTY(bool isWindowVisible READ isWindowVisible)
public:
    // Null for a null source.
    static std::unique_ptr<FWTCaptureSourceSettingsWindowController> create(FWTCaptureSource* source);
    explicit FWTCaptureSourceSettingsWindowController(FWTCaptureSource* source);
    ~FWTCaptureSourceSettingsWindowController() override;

    FWTCaptureSource* captureSource() const { return m_source; }
    QWidget* window();
    DXOpenGLTextureView* cameraView() const { return m_cameraView; }
    void updateWindowTitle();

    // FWTCaptureSourcePanel
    void open(QObject* sender) override { openWindow(sender); }
    void close(QObject* sender) override { closeWindow(sender); }
    bool isVisible() const override { return isWindowVisible(); }
    void cleanup() override;

    void openWindow(QObject* sender);
    void closeWindow(QObject* sender);
    bool isWindowVisible() const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void windowDidBecomeKey();
    void windowWillClose();
    void loadWindow();

    QPointer<FWTCaptureSource> m_source;
    std::unique_ptr<QWidget> m_window;
    QPointer<DXOpenGLTextureView> m_cameraView;
    QPointer<QLabel> m_resolution;
    QPointer<QLabel> m_pixelAspectRatio;
    bool m_closing = false;
};
