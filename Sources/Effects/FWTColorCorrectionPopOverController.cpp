/*
 * Builds the colour-wheel popup lazily on the first presentOnView and reuses it while it exists,
 * copying each wheel change into the stored factors and on to the delegate. The frame is a
 * Qt::Popup with WA_DeleteOnClose, so closing it, by dismiss or a click outside, deletes it and
 * its wheel, and the QPointer members go null. The next presentOnView then builds a fresh popup
 * seeded from the stored factors. A Hide event filter on the popup reports each closing to the
 * delegate.
 */
#include "FWTColorCorrectionPopOverController.h"

#include "FWTColorWheel.h"

#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>

namespace {

// Tells when the popup hides (a click outside closes a Qt::Popup).
class HideWatcher : public QObject {
public:
    // The watcher is a child of the popup, so it is deleted together with it.
    HideWatcher(QObject* parent, std::function<void()> onHide) : QObject(parent), m_onHide(std::move(onHide)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && m_onHide)
            m_onHide();
        // The base filter's result is returned, so the Hide event still reaches the popup.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onHide;
};

} // namespace

FWTColorCorrectionPopOverController::FWTColorCorrectionPopOverController(QObject* parent) : QObject(parent) {}

FWTColorCorrectionPopOverController::~FWTColorCorrectionPopOverController() {
    m_delegate = {};
    // The popup's parent is the view's window, not this object, so it is released here explicitly.
    if (m_popover)
        m_popover->deleteLater();
}

void FWTColorCorrectionPopOverController::useFactors(double red, double green, double blue) {
    m_red = red;
    m_green = green;
    m_blue = blue;
    // The wheel exists only while the popup does. Without it, the factors are only stored, and
    // they are applied when the popup is next built.
    if (m_wheel)
        m_wheel->setFactors(red, green, blue);
}

void FWTColorCorrectionPopOverController::presentOnView(QWidget* view) {
    if (!m_popover) {
        // With a view, the popup belongs to the view's window; without one, it is a top-level
        // window.
        m_popover = new QFrame(view ? view->window() : nullptr, Qt::Popup);
        m_popover->setAttribute(Qt::WA_DeleteOnClose);
        m_popover->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(m_popover);
        layout->setContentsMargins(8, 8, 8, 8);
        m_wheel = new FWTColorWheel(m_popover);
        m_wheel->setObjectName(QStringLiteral("colorWheel"));
        m_wheel->setFixedSize(180, 180);
        layout->addWidget(m_wheel);
        // The new wheel starts from the stored factors, which outlive any earlier popup.
        m_wheel->setFactors(m_red, m_green, m_blue);
        connect(m_wheel, &FWTColorWheel::factorsChanged, this, [this](double r, double g, double b) {
            m_red = r;
            m_green = g;
            m_blue = b;
            if (m_delegate.didChangeFactors)
                m_delegate.didChangeFactors(r, g, b);
        });
        m_popover->installEventFilter(new HideWatcher(m_popover, [this] { popoverDidClose(); }));
    }
    if (view)
        m_popover->move(view->mapToGlobal(QPoint(0, view->height())));
    m_popover->show();
}

void FWTColorCorrectionPopOverController::dismiss() {
    if (m_popover)
        m_popover->close();
}

bool FWTColorCorrectionPopOverController::isShown() const { return m_popover && m_popover->isVisible(); }

void FWTColorCorrectionPopOverController::popoverDidClose() {
    if (m_delegate.didClose) {
        // The callback is copied before it is called, so it stays alive even if the call replaces
        // the delegate.
        auto didClose = m_delegate.didClose;
        didClose();
    }
}
