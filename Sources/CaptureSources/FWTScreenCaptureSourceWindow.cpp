/*
 * Frame window around the captured area: a frameless, always-on-top tool window that bypasses the
 * window manager and never takes focus. Its middle is cut away by a mask equal to the content
 * view's capture rectangle, so only the border takes mouse events and the captured pixels show
 * through. Presses on the border start a move or, near the right and lower edges, a resize; moves
 * run through draggedFrame for snapping and confinement, resizes keep the area's aspect ratio and
 * are refused if the area would leave the screen. Both report through the moved and resized
 * signals, and geometry is converted to y-up desktop coordinates for these checks.
 */
#include "FWTScreenCaptureSourceWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRegion>
#include <QScreen>
#include <QToolButton>

using View = FWTScreenCaptureSourceWindowContentView;

FWTScreenCaptureSourceWindow::FWTScreenCaptureSourceWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::X11BypassWindowManagerHint) {
    setObjectName(QStringLiteral("ScreenCaptureWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_contentView = new View(this);
    // The content view and labels ignore the mouse so presses reach this window's own handlers for
    // dragging and resizing.
    m_contentView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title = new QLabel(this);
    m_position = new QLabel(this);
    m_dimension = new QLabel(this);
    for (QLabel* field : {m_title.data(), m_position.data(), m_dimension.data()}) {
        field->setStyleSheet(QStringLiteral("color: rgb(230,230,230); font-size: 10px;"));
        field->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("×"));
    m_close->setAutoRaise(true);
    m_close->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    m_close->setGeometry(6, 2, 16, 16);
    // Smallest window for a 100 by 60 area: 142 by 104 with the 21/21/24/20 borders.
    setMinimumSize(int(View::boundsWidthForCaptureWidth(100)), int(View::boundsHeightForCaptureHeight(60)));
}

void FWTScreenCaptureSourceWindow::setFrame(const QRect& frame) {
    setGeometry(frame);
    updateShape();
}

void FWTScreenCaptureSourceWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_contentView->setGeometry(rect());
    const QRect capture = m_contentView->captureRectInView();
    // Title sits right of the close button at x 6..22; labels go 5 pixels below the captured area,
    // position at its left and size right-aligned at its right.
    m_title->setGeometry(26, 3, std::max(10, width() - 30), 14);
    m_position->setGeometry(capture.left(), capture.bottom() + 5, 140, 14);
    m_dimension->setGeometry(std::max(capture.left(), capture.right() - 160), capture.bottom() + 5, 160, 14);
    m_dimension->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateShape();
    // Emitted on every resize, including ones setFrame causes, so listeners must tell their own
    // placements apart.
    emit resized();
}

void FWTScreenCaptureSourceWindow::updateShape() {
    // The X shape of the window: everything but the captured area.
    setMask(QRegion(rect()).subtracted(QRegion(m_contentView->captureRectInView())));
}

double FWTScreenCaptureSourceWindow::desktopHeight() const {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Height of the whole virtual desktop, used to flip Qt's top-down y into the y-up sense; 0
    // when no screen exists.
    return s ? s->virtualGeometry().bottom() + 1 : 0;
}

QRectF FWTScreenCaptureSourceWindow::screenFrameYUp() const {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect g = s ? s->geometry() : QRect();
    // The window's screen in y-up desktop coordinates: a screen at y 0 with height 1080 on a
    // 1080-high desktop gets y 0.
    return QRectF(g.x(), desktopHeight() - (g.y() + g.height()), g.width(), g.height());
}

QRectF FWTScreenCaptureSourceWindow::draggedFrame(QRectF n, const QRectF& s, bool control) {
    const QRectF c = View::captureRectForBoundsRect(n);
    if (!control) {
        // Left snap: a capture left edge at x 12 on a screen starting at 0 moves the window by
        // -12; otherwise the right edge snaps, or is pulled back when the window passes the
        // screen's right side.
        if (std::abs(c.x() - s.x()) <= SnapDistance)
            n.moveLeft(n.x() + s.x() - c.x());
        else if (std::abs(c.right() - s.right()) <= SnapDistance || n.right() > s.right())
            n.moveLeft(n.x() + s.right() - c.right());
        // In y-up coordinates y() is the lower edge; the lower edge snaps or is pushed up when
        // below the screen, otherwise the upper edge snaps or is pulled down.
        if (std::abs(c.y() - s.y()) <= SnapDistance || n.y() < s.y())
            n.moveTop(n.y() + s.y() - c.y());
        else if (std::abs(c.bottom() - s.bottom()) <= SnapDistance || n.bottom() > s.bottom())
            n.moveTop(n.y() + s.bottom() - c.bottom());
    }
    // Confinement: the tests use the area after snapping, the amounts the area before it
    // (so an area larger than the screen is moved by both).
    const QRectF moved = View::captureRectForBoundsRect(n);
    // These checks also run when Control is held, so disabling snapping never lets the captured
    // area leave the screen.
    if (moved.x() < s.x())
        n.moveLeft(n.x() + s.x() - c.x());
    if (moved.right() > s.right())
        n.moveLeft(n.x() - (c.right() - s.right()));
    if (moved.y() < s.y())
        n.moveTop(n.y() + s.y() - c.y());
    if (moved.bottom() > s.bottom())
        n.moveTop(n.y() - (c.bottom() - s.bottom()));
    return n;
}

bool FWTScreenCaptureSourceWindow::isFrameAllowed(const QRectF& frame, const QRectF& screen) {
    const QRectF c = View::captureRectForBoundsRect(frame);
    return c.left() >= screen.left() && c.top() >= screen.top() && c.right() <= screen.right()
           && c.bottom() <= screen.bottom();
}

void FWTScreenCaptureSourceWindow::mousePressEvent(QMouseEvent* event) {
    m_pressGlobal = event->globalPosition().toPoint();
    // Pointer offset from the window's top-left, kept so a drag moves the window by exactly the
    // pointer's travel.
    m_initialLocation = m_pressGlobal - pos();
    m_initialSize = size();
    // The outer 8 pixels of the right and lower edges resize; the rest of the border moves.
    m_resizing = event->position().x() > width() - 8 || event->position().y() > height() - 8;
}

void FWTScreenCaptureSourceWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->globalPosition().toPoint();
    const double h = desktopHeight();
    if (m_resizing) {
        // Resizing keeps the captured area's shape.
        const double aspect =
            m_contentView->captureRectAspectRatio() > 0 ? m_contentView->captureRectAspectRatio() : 16.0 / 9.0;
        const int width = std::max(minimumWidth(), m_initialSize.width() + (p.x() - m_pressGlobal.x()));
        // Only horizontal travel counts; the height follows from the width, e.g. width 682 at 16:9
        // gives a 640 by 360 area and height 404.
        const int height = int(View::boundsHeightForBoundsWidth(width, aspect));
        const QRectF yUp(x(), h - (y() + height), width, height);
        // A refused size leaves the window as it was; the top-left stays fixed because x() and y()
        // are kept.
        if (isFrameAllowed(yUp, screenFrameYUp()))
            setFrame(QRect(x(), y(), width, height));
        return;
    }
    const QPoint topLeft = p - m_initialLocation;
    QRectF yUp(topLeft.x(), h - (topLeft.y() + height()), width(), height());
    yUp = draggedFrame(yUp, screenFrameYUp(), event->modifiers() & Qt::ControlModifier);
    // Converted back from y-up to Qt's top-left position; only the position changes here, never
    // the size.
    move(int(yUp.x()), int(h - (yUp.y() + yUp.height())));
    emit moved();
}

void FWTScreenCaptureSourceWindow::mouseReleaseEvent(QMouseEvent*) {
    if (m_resizing)
        emit resized();
    m_resizing = false;
}
