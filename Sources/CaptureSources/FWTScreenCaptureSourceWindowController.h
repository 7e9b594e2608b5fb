#pragma once
// Keeps the screen source and its frame window in step: every move and resize of the
// window writes the captured area back to the source, every change of the source's area
// (movie size, zoom choice, document restore) moves the window, always on the main thread.
// It also runs the capture-size pop-up of the screen options panel (50 %, 100 %, 200 %,
// 400 % of the movie's displayed size, where they fit the display, or "Custom").
#include "FWTScreenCaptureSourceWindow.h"

#include "Object.h"

#include <QComboBox>
#include <QPointer>

#include <memory>

class FWTScreenCaptureSource;

class FWTScreenCaptureSourceWindowController : public platform::Object {
    Q_OBJECT
    Q_PROPERTY(bool isWindowVisible READ isWindowVisible)
public:
    FWTScreenCaptureSourceWindowController();
    ~FWTScreenCaptureSourceWindowController() override;

    FWTScreenCaptureSource* screenCaptureSource() const { return m_source; }
    void setScreenCaptureSource(FWTScreenCaptureSource* source);
    void setCaptureSizePopUpOutlet(QComboBox* popUp);
    FWTScreenCaptureSourceWindow* window() const { return m_window.get(); }

    void openWindow(QObject* sender);
    void closeWindow(QObject* sender);
    bool isWindowVisible() const;

    // Main thread only.
    void takeWindowPositionFromSource();
    // The rectangle in y-up points of the display, placed on the display's screen.
    void setScreenCaptureSourceRect(const QRectF& rect, unsigned displayID);
    // The captured area relative to the lower-left corner of its display (zero when the
    // window is on no display).
    QRectF screenCaptureSourceRect() const;
    void updateScreenCaptureSourceGeometry();
    void updateScreenCaptureSourceOrigin();
    void updateWindowTitle();
    void updatePopUpButton();
    void addAndSelectCustomSizeMenuItem();
    void captureAreaAction(int index);
    bool customSizeSelected() const { return m_customSizeSelected; }

    // How often the window was moved from the source, and whether any such move came from a
    // thread other than the main one (it must not).
    int windowPlacements() const { return m_placements; }
    bool placedOffMainThread() const { return m_placedOffMainThread; }

    // One pop-up entry: its title and zoom; null when the size does not fit.
    struct SizeItem {
        QString title;
        double zoom = 0;
        bool matchesSource = false;
    };
    static std::optional<SizeItem> sizeItem(int scale, int width, int height, QSizeF display, QSizeF minimum,
                                            QSizeF input);
    // The items for a movie of that displayed size on a display of that size, and the index
    // to select (−1: none).
    static QList<SizeItem> sizeItems(QSizeF movieViewSize, QSizeF display, QSizeF input, int* selected);

private:
    QRect screenGeometry() const;
    void windowMovedOrResized(bool resized);

    QPointer<FWTScreenCaptureSource> m_source;
    std::unique_ptr<FWTScreenCaptureSourceWindow> m_window;
    QPointer<QComboBox> m_popUp;
    unsigned m_displayID = 0;
    bool m_customSizeSelected = false;
    bool m_placing = false;
    int m_placements = 0;
    bool m_placedOffMainThread = false;
    QMetaObject::Connection m_geometryConnection;
};
