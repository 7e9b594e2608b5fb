/*
 * Builds the screen source's options row and keeps its configure button in step with the frame
 * window. The window controller is made lazily by screenCaptureSourceWindowController(), which
 * also starts observing its isWindowVisible; buildControls() creates the pop-up and button, hands
 * the pop-up to that controller and re-places the window so the pop-up is filled. A click on the
 * button goes to configureAction(), which opens or closes the window, and the observation then
 * sets the button's checked state.
 */
#include "FWTScreenCaptureSourceOptionsViewController.h"

#include "FWTScreenCaptureSource.h"
#include "FWTScreenCaptureSourceWindowController.h"

#include "DXLog.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"

#include <QHBoxLayout>

FWTScreenCaptureSourceOptionsViewController::FWTScreenCaptureSourceOptionsViewController(FWTCaptureSource* source)
    : FWTSourceOptionsViewController(source) {}

// Ends the visibility observation first, so its callback, which uses this panel's button, cannot
// run while the panel is being torn down.
FWTScreenCaptureSourceOptionsViewController::~FWTScreenCaptureSourceOptionsViewController() { m_windowVisible = {}; }

FWTScreenCaptureSource* FWTScreenCaptureSourceOptionsViewController::screenCaptureSource() const {
    auto* screen = qobject_cast<FWTScreenCaptureSource*>(source());
    // A source of another class yields null; it is only logged, and only when the first entry of
    // sDomainLevel is at least 1.
    if (!screen && source() && sDomainLevel[0] >= 1)
        DXLog("%s - Error: source should be kind of class %@ but is %@.", __func__,
              QStringLiteral("FWTScreenCaptureSource"), source()->name());
    return screen;
}

FWTScreenCaptureSourceWindowController*
FWTScreenCaptureSourceOptionsViewController::screenCaptureSourceWindowController() {
    if (!m_windowController) {
        m_windowController = std::make_unique<FWTScreenCaptureSourceWindowController>();
        m_windowController->setScreenCaptureSource(screenCaptureSource());
        // Observation starts only once, with the controller; the callback sets the button only
        // when its checked state differs from the window's visibility.
        m_windowController->takeWindowPositionFromSource();
        // The configure button shows whether the frame window is open.
        m_windowVisible =
            platform::observe(m_windowController.get(), QStringLiteral("isWindowVisible"),
                              platform::ObservingOption::New, [this](const QVariant&, const QVariant& visible) {
                                  if (m_configureButton && m_configureButton->isChecked() != visible.toBool())
                                      m_configureButton->setChecked(visible.toBool());
                              });
    }
    return m_windowController.get();
}

void FWTScreenCaptureSourceOptionsViewController::buildControls(QWidget* view, QHBoxLayout* layout) {
    m_popUp = new QComboBox(view);
    m_popUp->setMinimumContentsLength(16);
    m_configureButton =
        new QPushButton(platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("Show Frame"),
                                                  QStringLiteral("Show Frame")),
                        view);
    m_configureButton->setCheckable(true);
    // The checkable button flips its own state on click; the observer then corrects it to the
    // window's real visibility after configureAction runs.
    connect(m_configureButton, &QPushButton::clicked, this, [this] { configureAction(m_configureButton); });
    layout->addWidget(m_popUp, 1);
    layout->addWidget(m_configureButton);
    FWTScreenCaptureSourceWindowController* controller = screenCaptureSourceWindowController();
    controller->setCaptureSizePopUpOutlet(m_popUp);
    // Source and position are set again after the pop-up outlet, so the pop-up is refilled and a
    // "Custom" entry can be added when no size matches.
    controller->setScreenCaptureSource(screenCaptureSource());
    controller->takeWindowPositionFromSource();
    m_configureButton->setChecked(controller->isWindowVisible());
}

void FWTScreenCaptureSourceOptionsViewController::configureAction(QObject* sender) {
    // Opens or closes by the window's actual visibility, not by the button's checked state.
    if (screenCaptureSourceWindowController()->isWindowVisible())
        closeSettingsAction(sender);
    else
        openSettingsAction(sender);
}
