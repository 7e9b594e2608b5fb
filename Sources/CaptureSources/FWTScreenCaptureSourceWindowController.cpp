/*
 * Ties a screen source to its frame window and its capture-size pop-up. The source's rectangle
 * (y-up points on its display) is turned into a window frame in top-left desktop pixels by
 * setScreenCaptureSourceRect, and screenCaptureSourceRect does the reverse when the user moves or
 * resizes the window, writing the origin or the whole rectangle back to the source. The source's
 * geometryDidChange arrives queued on the main thread and re-places the window; an m_placing flag
 * keeps that placement from being written back. The pop-up lists zoom sizes of the movie's
 * displayed size that fit the display, selects the one matching the current area, and falls back
 * to a "Custom" entry otherwise.
 */
#include "FWTScreenCaptureSourceWindowController.h"

#include "FWTCaptureSourceError.h"
#include "FWTScreenCaptureSource.h"

#include "Dispatch.h"
#include "LocalizedString.h"

#include <QLabel>
#include <QToolButton>

using View = FWTScreenCaptureSourceWindowContentView;

namespace {
QString sourceText(const QString& key, const QString& fallback) {
    return platform::localizedString(FWTSourceStringsTable, key, fallback);
}
// Unicode spaces used as thin separators in the size and position texts.
const QChar EnSpace(0x2002), FourPerEmSpace(0x2005), ThreePerEmSpace(0x2004);
} // namespace

FWTScreenCaptureSourceWindowController::FWTScreenCaptureSourceWindowController()
    : m_window(std::make_unique<FWTScreenCaptureSourceWindow>()) {
    connect(m_window.get(), &FWTScreenCaptureSourceWindow::moved, this, [this] { windowMovedOrResized(false); });
    connect(m_window.get(), &FWTScreenCaptureSourceWindow::resized, this, [this] { windowMovedOrResized(true); });
    // The window's own close button closes through this controller so observers of isWindowVisible
    // are told.
    connect(m_window->closeButton(), &QToolButton::clicked, this, [this] { closeWindow(this); });
}

FWTScreenCaptureSourceWindowController::~FWTScreenCaptureSourceWindowController() = default;

void FWTScreenCaptureSourceWindowController::setScreenCaptureSource(FWTScreenCaptureSource* source) {
    // Drops the link to any previous source so only one source's changes re-place the window.
    disconnect(m_geometryConnection);
    m_source = source;
    if (source) {
        // The display is taken once here; screenGeometry prefers it over the source's current
        // display.
        m_displayID = source->displayID();
        // The source's area changes on its link thread; the window follows on this thread.
        m_geometryConnection =
            connect(source, &FWTScreenCaptureSource::geometryDidChange, this,
                    &FWTScreenCaptureSourceWindowController::takeWindowPositionFromSource, Qt::QueuedConnection);
    }
}

void FWTScreenCaptureSourceWindowController::setCaptureSizePopUpOutlet(QComboBox* popUp) {
    m_popUp = popUp;
    if (!popUp)
        return;
    // activated fires only on user choice, so refilling the pop-up in code does not set a zoom.
    connect(popUp, &QComboBox::activated, this, &FWTScreenCaptureSourceWindowController::captureAreaAction);
    updatePopUpButton();
}

bool FWTScreenCaptureSourceWindowController::isWindowVisible() const { return m_window && m_window->isVisible(); }

void FWTScreenCaptureSourceWindowController::openWindow(QObject*) {
    // willChange and didChange bracket the visibility change so isWindowVisible observers, such as
    // the options panel's button, are notified.
    willChange(QStringLiteral("isWindowVisible"));
    // Placed before show so the window appears at the source's current area.
    takeWindowPositionFromSource();
    m_window->show();
    didChange(QStringLiteral("isWindowVisible"));
}

void FWTScreenCaptureSourceWindowController::closeWindow(QObject*) {
    willChange(QStringLiteral("isWindowVisible"));
    m_window->hide();
    didChange(QStringLiteral("isWindowVisible"));
}

QRect FWTScreenCaptureSourceWindowController::screenGeometry() const {
    // Uses the display cached at setScreenCaptureSource, else the source's; 0 asks displayGeometry
    // for no display.
    const unsigned display = m_displayID ? m_displayID : (m_source ? m_source->displayID() : 0);
    return FWTScreenCaptureSource::displayGeometry(display);
}

void FWTScreenCaptureSourceWindowController::takeWindowPositionFromSource() {
    if (!platform::isMainThread()) {
        // Off the main thread only a flag is set; the queued geometryDidChange connection brings
        // the placement to the main thread.
        m_placedOffMainThread = true;
        return;
    }
    if (!m_source)
        return;
    setScreenCaptureSourceRect(m_source->inputRect(), m_source->displayID());
    updatePopUpButton();
    // An index of -1 remains only when the pop-up got no items, so "Custom" is offered then.
    if (m_popUp && m_popUp->currentIndex() < 0)
        addAndSelectCustomSizeMenuItem();
    updateWindowTitle();
}

void FWTScreenCaptureSourceWindowController::setScreenCaptureSourceRect(const QRectF& r, unsigned displayID) {
    const QRect s = FWTScreenCaptureSource::displayGeometry(displayID);
    // An empty display or rectangle leaves the window where it is.
    if (s.isEmpty() || r.isEmpty())
        return;
    const double a = r.width() / r.height();
    View* view = m_window->contentView();
    view->setCaptureRectAspectRatio(a);
    // The minimum window keeps the area at least 260 points wide with the area's aspect ratio.
    const QRectF minimum = View::boundsRectForCaptureRect(QRectF(0, 0, 260, 260 / a));
    m_window->setMinimumSize(int(minimum.width()), int(minimum.height()));
    if (m_source)
        view->setOriginalCaptureRectSize(m_source->movieViewSize());
    // From the display's lower-left y-up points to the desktop's top-left pixels.
    const int left = s.x() + int(r.x() - View::LeftBorder);
    // Example: display at (0,0) of 1920 by 1080 and area (100,100,640,360) give left 79 and top
    // 1080-460-20 = 600, a 682 by 404 window whose area starts at pixel (100,620).
    const int top = s.y() + int(s.height() - (r.y() + r.height()) - View::TopBorder);
    // setFrame can emit resized; m_placing makes windowMovedOrResized ignore it so a placement is
    // not written back to the source.
    m_placing = true;
    m_window->setFrame(QRect(left, top, int(View::boundsWidthForCaptureWidth(r.width())),
                             int(View::boundsHeightForCaptureHeight(r.height()))));
    m_placing = false;
    ++m_placements;
}

QRectF FWTScreenCaptureSourceWindowController::screenCaptureSourceRect() const {
    const QRect s = screenGeometry();
    if (s.isEmpty())
        return {};
    const QRect g = m_window->geometry();
    const QRect c = m_window->contentView()->captureRectInView();
    const double x = g.x() + c.x() - s.x();
    const double yDown = g.y() + c.y() - s.y();
    // Inverse of setScreenCaptureSourceRect: the window at (79,600) gives the area's top at y 620,
    // bottom at 980 and so y-up 1080-980 = 100; an empty display yields a null rectangle that
    // callers skip.
    return QRectF(x, s.height() - (yDown + c.height()), c.width(), c.height());
}

void FWTScreenCaptureSourceWindowController::windowMovedOrResized(bool resized) {
    if (m_placing)
        return;
    // A move changes only the source's origin; a resize sets the whole rectangle.
    if (resized)
        updateScreenCaptureSourceGeometry();
    else
        updateScreenCaptureSourceOrigin();
}

void FWTScreenCaptureSourceWindowController::updateScreenCaptureSourceGeometry() {
    // A hidden window changes nothing, so placing a closed window never moves the capture.
    if (!isWindowVisible() || !m_source)
        return;
    const QRectF r = screenCaptureSourceRect();
    if (!r.isNull()) {
        m_source->setInputRect(r);
        updateWindowTitle();
    }
}

void FWTScreenCaptureSourceWindowController::updateScreenCaptureSourceOrigin() {
    if (!isWindowVisible() || !m_source)
        return;
    const QRectF r = screenCaptureSourceRect();
    if (!r.isNull())
        m_source->setInputOrigin(r.x(), r.y());
    updateWindowTitle();
}

void FWTScreenCaptureSourceWindowController::updateWindowTitle() {
    if (!m_source)
        return;
    const QString zoom = QStringLiteral("%1%").arg(int(m_source->zoomFactor() * 100));
    // The two "%@" marks are replaced in order by the device name and the zoom, e.g. "Screen @
    // 100%".
    QString title = sourceText(QStringLiteral("ScreenCaptureSourceWindowTitleWithZoom"), QStringLiteral("%@ @ %@"));
    title.replace(title.indexOf(QStringLiteral("%@")), 2, m_source->selectedDeviceName());
    title.replace(title.indexOf(QStringLiteral("%@")), 2, zoom);
    m_window->titleField()->setText(title);
    // A listed size's title begins with its zoom, e.g. "100%"; when the source's zoom no longer
    // matches the selected entry, "Custom" is selected instead.
    if (m_popUp && m_popUp->currentIndex() >= 0 && !m_popUp->currentText().startsWith(zoom))
        addAndSelectCustomSizeMenuItem();
    const QRectF input = m_source->inputRect();
    m_window->positionField()->setText(QStringLiteral("%1,%2%3").arg(int(input.x())).arg(EnSpace).arg(int(input.y())));
    m_window->dimensionField()->setText(
        QStringLiteral("%1%2×%2%3%4%5")
            .arg(int(input.width()))
            .arg(FourPerEmSpace)
            .arg(int(input.height()))
            .arg(ThreePerEmSpace)
            .arg(sourceText(QStringLiteral("ScreenCaptureSourcePointsUnit"), QStringLiteral("pt"))));
}

std::optional<FWTScreenCaptureSourceWindowController::SizeItem>
FWTScreenCaptureSourceWindowController::sizeItem(int scale, int width, int height, QSizeF display, QSizeF minimum,
                                                 QSizeF input) {
    // Sizes larger than the display or smaller than the minimum area are left out.
    if (width > display.width() || height > display.height() || width < minimum.width() || height < minimum.height())
        return std::nullopt;
    SizeItem item;
    // Example: scale 100 at 640 by 360 gives "100% (640 × 360 pt)"; the stored zoom is 1.0.
    item.title = QStringLiteral("%1% (%2%3×%3%4%5pt)")
                     .arg(scale)
                     .arg(width)
                     .arg(FourPerEmSpace)
                     .arg(height)
                     .arg(ThreePerEmSpace);
    item.zoom = scale / 100.0;
    // Exact comparison: only an area with these whole-point sizes selects this entry.
    item.matchesSource = input.width() == width && input.height() == height;
    return item;
}

QList<FWTScreenCaptureSourceWindowController::SizeItem>
FWTScreenCaptureSourceWindowController::sizeItems(QSizeF mvs, QSizeF display, QSizeF input, int* selected) {
    QList<SizeItem> items;
    *selected = -1;
    if (mvs.isEmpty())
        return items;
    const double a = mvs.width() / mvs.height();
    const QSizeF minimum = View::minimumCaptureRectForCaptureRect(QRectF(QPointF(0, 0), mvs)).size();
    // Starts at half the movie's width and doubles per scale; for 640 by 360 on a 1920 by 1080
    // display this lists 320×180, 640×360 and 1280×720, while 2560 is too wide.
    int w = int(50 * mvs.width() / 100);
    for (int scale : {50, 100, 200, 400}) {
        const int h = int(w / a);
        if (auto item = sizeItem(scale, w, h, display, minimum, input)) {
            if (item->matchesSource)
                *selected = int(items.size());
            items.append(*item);
        }
        w *= 2;
    }
    // When no zoom fits, one entry as large as the display allows with the movie's ratio is
    // offered, its percentage truncated.
    if (items.isEmpty()) {
        w = int(display.width());
        int h = int(w / a);
        if (h > display.height()) {
            h = int(display.height());
            w = int(a * h);
        }
        const int scale = int((w / mvs.width()) * 100);
        if (auto item = sizeItem(scale, w, h, display, minimum, input)) {
            if (item->matchesSource)
                *selected = 0;
            items.append(*item);
        }
    }
    // No size matches the area: the last one stands selected (the title check then turns
    // it into "Custom").
    if (*selected < 0 && !items.isEmpty())
        *selected = int(items.size()) - 1;
    return items;
}

void FWTScreenCaptureSourceWindowController::updatePopUpButton() {
    if (!m_popUp)
        return;
    // Blocks the pop-up's signals while it is cleared and refilled; the custom flag is reset as
    // the "Custom" entry is removed.
    const QSignalBlocker block(m_popUp);
    m_popUp->clear();
    m_customSizeSelected = false;
    // Without a source or a movie size the pop-up stays empty with nothing selected.
    if (!m_source || m_source->movieViewSize().isEmpty()) {
        m_popUp->setCurrentIndex(-1);
        return;
    }
    const QRect s = screenGeometry();
    int selected = -1;
    const QList<SizeItem> items =
        sizeItems(m_source->movieViewSize(), s.size(), m_source->inputRect().size(), &selected);
    for (const SizeItem& item : items)
        m_popUp->addItem(item.title, item.zoom);
    // Each entry stores its zoom as item data, which captureAreaAction reads.
    m_popUp->setCurrentIndex(selected);
}

void FWTScreenCaptureSourceWindowController::addAndSelectCustomSizeMenuItem() {
    if (!m_popUp)
        return;
    const QString custom = sourceText(QStringLiteral("Custom"), QStringLiteral("Custom"));
    const QSignalBlocker block(m_popUp);
    // An existing "Custom" entry is reused, so repeated calls add it at most once.
    int index = m_popUp->findText(custom);
    if (index < 0) {
        m_popUp->addItem(custom);
        index = m_popUp->count() - 1;
    }
    m_popUp->setCurrentIndex(index);
    m_customSizeSelected = true;
}

void FWTScreenCaptureSourceWindowController::captureAreaAction(int index) {
    // The "Custom" entry has no item data, so choosing it changes nothing.
    if (!m_source || !m_popUp || index < 0 || !m_popUp->itemData(index).isValid())
        return;
    m_customSizeSelected = false;
    m_source->setZoomFactor(float(m_popUp->itemData(index).toDouble()));
    // The source lays its rectangle out again for the new zoom even if the movie size is
    // unchanged; its geometryDidChange then re-places the window.
    m_source->updateInputDimensionsOnlyOnMovieSizeChanged(false);
}
