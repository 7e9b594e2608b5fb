/*
 * Drives the capture source section. It builds a source pop-up button and an options placeholder
 * inside the section's content view, then keeps both in step with the window's capture-source
 * controller. setup runs once the base class has attached a window controller: it builds the
 * widgets, fills the button from the device menu and places the selected source's options view
 * without animation. Later device notifications repeat those updates with animation. While bound,
 * the section's open state follows the "containerViewExpanded" key, and the destructor removes the
 * notification observers.
 */
#include "FWTSidebarRecordingSourceController.h"

#include "FWTMovieDocumentWindowController.h"
#include "FWTSidebarSection.h"

#include "LocalizedString.h"
#include "Menu.h"
#include "MenuItem.h"
#include "NotificationCenter.h"

#include <QPushButton>
#include <QVBoxLayout>

FWTSidebarRecordingSourceController::FWTSidebarRecordingSourceController()
    : FWTViewController(QStringLiteral("SidebarRecordingSource")) {}

FWTSidebarRecordingSourceController::~FWTSidebarRecordingSourceController() { unregisterForNotifications(); }

FWTStateArchiving::KeyTable FWTSidebarRecordingSourceController::documentStateKeysDict() const {
    // Maps the archived document-state key "View Expanded" to the containerViewExpanded property,
    // so the section's open state is stored with each document.
    return {{QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")}};
}

void FWTSidebarRecordingSourceController::makeOutlets() {
    auto* section = qobject_cast<FWTSidebarSection*>(view());
    // This guard makes building happen once: a second setup finds the button and adds no second
    // layout. Without a section view nothing is built, and the update methods then return early
    // because their pointers stay null.
    if (!section || m_sourcePopupButton) {
        return;
    }
    // The layout goes onto the content view, which has none before this. That matters because
    // FWTSidebarSection::updateHeight counts the content only once it has a layout.
    auto* layout = new QVBoxLayout(section->contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    m_sourcePopupButton = new QPushButton(section->contentView());
    m_sourcePopupButton->setObjectName(QStringLiteral("sourcePopupButton"));
    m_sourcePopupButton->setText(platform::localizedString(QStringLiteral("FWTDocument"), QStringLiteral("No Source")));
    layout->addWidget(m_sourcePopupButton);
    m_optionsPlaceholderView = new QWidget(section->contentView());
    m_optionsPlaceholderView->setObjectName(QStringLiteral("optionsPlaceholderView"));
    // Starts at the empty height (10); updateSourceOptionsView sets the real height afterwards.
    m_optionsPlaceholderView->setFixedHeight(EmptyOptionsHeight);
    layout->addWidget(m_optionsPlaceholderView);
    // Made after the section was shown: shown now, so that the section's height counts them.
    m_sourcePopupButton->show();
    m_optionsPlaceholderView->show();
    section->updateHeight();
}

void FWTSidebarRecordingSourceController::setup() {
    FWTViewController::setup();
    makeOutlets();
    // The first fill is not animated because the section is only now being built.
    updateSourcePopupButton();
    updateSourceOptionsView(false);
}

void FWTSidebarRecordingSourceController::bindValues() {
    FWTViewController::bindValues();
    if (auto* section = qobject_cast<FWTSidebarSection*>(view())) {
        // The handle is kept so the two-way link lasts until unbindValues cancels it.
        m_expanded = section->followExpandedKey(this, QStringLiteral("containerViewExpanded"));
    }
}

void FWTSidebarRecordingSourceController::unbindValues() {
    // The link is cancelled before the base class unbinds, so no write-back reaches a half-unbound
    // controller.
    m_expanded.cancel();
    FWTViewController::unbindValues();
}

void FWTSidebarRecordingSourceController::registerForNotifications() {
    FWTViewController::registerForNotifications();
    FWTCaptureSourceControllerInterface* capture =
        windowController() ? windowController()->captureSourceController() : nullptr;
    auto& center = platform::NotificationCenter::defaultCenter();
    // A change of the device menu only relabels the button. A change of the selected device
    // refreshes both the button and the options view.
    center.addObserver(this, FWTDeviceMenuDidUpdate, capture,
                       [this](const platform::Notification&) { updateSourcePopupButton(); });
    center.addObserver(this, FWTSelectedDeviceDidChange, capture, [this](const platform::Notification&) {
        updateSourcePopupButton();
        updateSourceOptionsView();
    });
    // An update of the selected device only swaps or resizes the options view; the menu is not
    // touched.
    center.addObserver(this, FWTSelectedDeviceDidUpdate, nullptr,
                       [this](const platform::Notification&) { updateSourceOptionsView(); });
}

void FWTSidebarRecordingSourceController::unregisterForNotifications() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, FWTDeviceMenuDidUpdate, nullptr);
    center.removeObserver(this, FWTSelectedDeviceDidChange, nullptr);
    center.removeObserver(this, FWTSelectedDeviceDidUpdate, nullptr);
    FWTViewController::unregisterForNotifications();
}

void FWTSidebarRecordingSourceController::updateSourcePopupButton() {
    FWTCaptureSourceControllerInterface* capture =
        windowController() ? windowController()->captureSourceController() : nullptr;
    platform::Menu* menu = capture ? capture->deviceMenu() : nullptr;
    // Returns early while the button is not built, there is no capture controller or menu, or the
    // menu has no actions. The button then keeps its text, which is "No Source" at first.
    if (!m_sourcePopupButton || !menu || menu->actions().isEmpty()) {
        return;
    }
    m_sourcePopupButton->setMenu(menu);
    const QString selected = capture->selectedDeviceName();
    // Each action whose text equals the selected device name is made checkable and checked, and
    // that name becomes the button text. If several actions match, all are checked. If none match,
    // the text stays as it was, and checks set by earlier calls are not cleared here.
    for (QAction* action : menu->actions()) {
        if (action->text() == selected) {
            action->setCheckable(true);
            action->setChecked(true);
            m_sourcePopupButton->setText(selected);
        }
    }
}

void FWTSidebarRecordingSourceController::updateSourceOptionsView(bool animate) {
    auto* section = qobject_cast<FWTSidebarSection*>(view());
    FWTCaptureSourceControllerInterface* capture =
        windowController() ? windowController()->captureSourceController() : nullptr;
    if (!section || !m_optionsPlaceholderView) {
        return;
    }
    FWTCaptureSourceInterface* source = capture ? capture->selectedSource() : nullptr;
    QWidget* optionsView = nullptr;
    // The height is 10 when there is no source or the source has no options view. A source that
    // reports an options view but returns null gets height 0.
    int newHeight = EmptyOptionsHeight;
    if (source && source->hasOptionsView()) {
        optionsView = source->sourceOptionsView();
        newHeight = optionsView ? optionsView->height() : 0;
    }
    // Takes the previous options view out of the placeholder so only the new one stays. Detached
    // views are not deleted here.
    for (QWidget* child : m_optionsPlaceholderView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setParent(nullptr);
    }
    // The placeholder's height is the one last given (it is laid out later).
    const int restHeight = section->maxHeight() - m_optionsPlaceholderView->maximumHeight();
    m_optionsPlaceholderView->setFixedHeight(newHeight);
    if (optionsView) {
        optionsView->setParent(m_optionsPlaceholderView);
        // Fills the placeholder from its top-left corner at the placeholder's current width.
        optionsView->setGeometry(0, 0, m_optionsPlaceholderView->width(), newHeight);
        optionsView->show();
    }
    section->setMaxHeight(newHeight + restHeight);
    section->setNeedsUpdate(true, animate);
}
