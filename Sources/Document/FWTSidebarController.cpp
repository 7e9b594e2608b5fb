/*
 * Builds the document window's sidebar inside the main splitter. A row of three checkable buttons
 * sits over a tab view whose three pages each hold a scroll area wrapping a disclosure container,
 * one per panel. Button clicks go through setPanel and showSidebarPanelAtIndex, which either
 * switch the tab page or, for the panel already shown, collapse or expand the sidebar by hiding or
 * showing its subview. Each visibility change ends in sidebarVisibilityChanged, which rechecks the
 * buttons and re-announces the menu titles. While bound, an event filter delivers that call;
 * otherwise collapse and expand make it directly. The splitter's state is saved to user defaults
 * after each divider drag.
 */
#include "FWTSidebarController.h"

#include "FWTMovieDocumentWindowController.h"
#include "FWTSidebarOptionsController.h"
#include "FWTSidebarRecordingController.h"

#include "DXDisclosureContainerView.h"
#include "DXLog.h"
#include "DXTracker.h"
#include "FWTSidebarTabView.h"
#include "LocalizedString.h"
#include "UserDefaults.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks the key up in the FWTDocument string table, so button titles and menu titles come
// localized.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

// Watches the sidebar subview being shown and hidden.
class VisibilityWatcher : public QObject {
public:
    VisibilityWatcher(QObject* parent, std::function<void()> changed)
        : QObject(parent), m_changed(std::move(changed)) {}

protected:
    // ShowToParent and HideToParent arrive when the watched widget itself is shown or hidden,
    // which covers collapseSidebar and expandSidebar. The base call returns false, so the event
    // still reaches the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            m_changed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

} // namespace

FWTSidebarController::FWTSidebarController(FWTMovieDocumentWindowController* windowController, QSplitter* mainSplitView)
    : m_mainSplitView(mainSplitView) {
    setObjectName(QStringLiteral("sidebarController"));
    // Made without a parent; adding it to the splitter below reparents it, so the splitter owns
    // it. The width limits bound how far the divider can move.
    m_sidebarSubview = new QWidget;
    m_sidebarSubview->setObjectName(QStringLiteral("sidebarSubview"));
    m_sidebarSubview->setMinimumWidth(MinimumSidebarWidth);
    m_sidebarSubview->setMaximumWidth(MaximumSidebarWidth);
    auto* layout = new QVBoxLayout(m_sidebarSubview);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* buttonRow = new QWidget(m_sidebarSubview);
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(6, 4, 6, 4);
    const char* titles[] = {"Recording", "View", "Compositing"};
    for (int index = 0; index < 3; ++index) {
        auto* button = new QToolButton(buttonRow);
        button->setObjectName(QStringLiteral("sidebarButton%1").arg(index));
        button->setText(text(titles[index]));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The button's state follows the panel shown; a click only asks for a panel.
        connect(button, &QToolButton::clicked, this, [this, index] {
            setPanel(index);
            // Clicking flips a checkable button's own check before this runs, and resyncing sets
            // it back to what the panel state says. For example, a click on the shown panel's
            // button collapses the sidebar and leaves all three unchecked.
            synchronizeButtons();
        });
        buttons->addWidget(button);
        m_buttons[index] = button;
    }
    layout->addWidget(buttonRow);

    m_tabView = new FWTSidebarTabView(m_sidebarSubview);
    m_tabView->setObjectName(QStringLiteral("optionsView"));
    m_tabView->setBackgroundWhite(0.85f);
    for (int index = 0; index < 3; ++index) {
        // Each page scrolls only vertically. The stretch after the container keeps the sections
        // packed at the top, and the container pointer is what the panel controllers fill.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("sidebarScrollView%1").arg(index));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* page = new QWidget;
        page->setAutoFillBackground(false);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto* container = new DXDisclosureContainerView(page);
        pageLayout->addWidget(container);
        pageLayout->addStretch(1);
        scroll->setWidget(page);
        m_tabView->addWidget(scroll);
        m_scrollViews[index] = scroll;
        m_containers[index] = container;
    }
    layout->addWidget(m_tabView, 1);

    // The sidebar becomes widget 1, after the preview side at 0. Only the preview grows with the
    // window (stretch 1 against 0), and only the sidebar may be dragged shut.
    m_mainSplitView->addWidget(m_sidebarSubview);
    m_mainSplitView->setStretchFactor(0, 1);
    m_mainSplitView->setStretchFactor(1, 0);
    m_mainSplitView->setCollapsible(0, false);
    m_mainSplitView->setCollapsible(1, true);
    // Restored only after both widgets are in place, since the saved state holds sizes per widget;
    // every later divider drag saves it again.
    restoreSplitPosition();
    connect(m_mainSplitView, &QSplitter::splitterMoved, this, [this] { saveSplitPosition(); });

    // The three panels, handed to the window controller in this order.
    windowController->setSidebarRecordingController(
        FWTSidebarRecordingController::make(windowController, m_containers[RecordingPanel]));
    windowController->setSidebarOptionsController(
        FWTSidebarOptionsController::make(windowController, m_containers[OptionsPanel]));
    windowController->setSidebarCompositingController(
        FWTDocumentWindowParts::shared().compositingController(windowController, m_containers[CompositingPanel]));

    // Sets the initial checks and records a page view for whichever panel the tab view starts on.
    synchronizeButtons();
    DXTracker::sharedTracker().trackPageview(trackingKeyForPanel(panel()));
}

FWTSidebarController::~FWTSidebarController() { unbindValues(); }

// Falls back to panel 0 once the tab view is gone.
int FWTSidebarController::panel() const { return m_tabView ? m_tabView->currentIndex() : 0; }

// Asking for the shown panel toggles the sidebar instead of switching. The menu titles are
// re-announced either way, since their Show/Hide wording depends on both the panel and the sidebar
// state.
void FWTSidebarController::setPanel(int panel) {
    showSidebarPanelAtIndex(panel);
    updateStrings();
}

void FWTSidebarController::showSidebarPanelAtIndex(int index) {
    // Indexes outside 0 to 2 are ignored.
    if (index < 0 || index > 2 || !m_tabView) {
        return;
    }
    if (index == panel()) {
        toggleSidebar();
        return;
    }
    // The old button is unchecked and repainted right away, before the page switch.
    if (QAbstractButton* shown = button(panel())) {
        shown->setChecked(false);
        shown->repaint();
    }
    m_tabView->selectTabViewItem(index);
    // Expanding routes through sidebarVisibilityChanged, which already syncs the buttons, so only
    // an expanded sidebar needs the direct call. Example: with panel 0 shown and expanded, asking
    // for index 1 unchecks button 0, selects page 1, checks button 1 and logs a SidebarDisplay
    // page view.
    if (isSidebarCollapsed()) {
        expandSidebar();
    } else {
        synchronizeButtons();
    }
    DXTracker::sharedTracker().trackPageview(trackingKeyForPanel(index));
}

void FWTSidebarController::revealOptionsPanel() {
    // Brings the compositing panel (index 2) forward. If it is already shown,
    // showSidebarPanelAtIndex is skipped, since that would toggle the sidebar shut; the check
    // below then only expands.
    if (panel() != CompositingPanel) {
        showSidebarPanelAtIndex(CompositingPanel);
    }
    if (isSidebarCollapsed()) {
        expandSidebar();
    }
}

void FWTSidebarController::toggleSidebar() {
    if (isSidebarCollapsed()) {
        expandSidebar();
    } else {
        collapseSidebar();
    }
}

void FWTSidebarController::collapseSidebar() {
    // Does nothing if already hidden. While the watcher is installed, hiding delivers HideToParent
    // to it, so calling sidebarVisibilityChanged here as well would run the update twice.
    if (m_sidebarSubview && !m_sidebarSubview->isHidden()) {
        m_sidebarSubview->hide();
        if (!m_observingSidebar) {
            sidebarVisibilityChanged();
        }
    }
}

void FWTSidebarController::expandSidebar() {
    // Mirror of collapseSidebar: it shows only a hidden subview, and updates directly only when no
    // watcher will.
    if (m_sidebarSubview && m_sidebarSubview->isHidden()) {
        m_sidebarSubview->show();
        if (!m_observingSidebar) {
            sidebarVisibilityChanged();
        }
    }
}

// Also false once the subview no longer exists.
bool FWTSidebarController::isSidebarCollapsed() const { return m_sidebarSubview && m_sidebarSubview->isHidden(); }

QString FWTSidebarController::menuStringForPanelIndex(int index) const {
    // Example: with panel 1 shown and expanded, index 1 gives "Hide View" but index 0 gives "Show
    // Recording"; while collapsed, every index gives its Show text.
    const bool shown = index == panel() && !isSidebarCollapsed();
    switch (index) {
    case RecordingPanel:
        return shown ? text("Hide Recording") : text("Show Recording");
    case OptionsPanel:
        return shown ? text("Hide View") : text("Show View");
    case CompositingPanel:
        return shown ? text("Hide Compositing") : text("Show Compositing");
    default:
        DXLog(QStringLiteral("illegal index in menuStringForPanelIndex inside FWTSidebarcontroller"));
        return {};
    }
}

// Empty for any index outside 0 to 2.
QString FWTSidebarController::trackingKeyForPanel(int index) {
    switch (index) {
    case RecordingPanel:
        return QStringLiteral("SidebarRecording");
    case OptionsPanel:
        return QStringLiteral("SidebarDisplay");
    case CompositingPanel:
        return QStringLiteral("SidebarCompositions");
    default:
        return {};
    }
}

QAbstractButton* FWTSidebarController::button(int index) const {
    // Null for an index outside 0 to 2, or once the widget has been destroyed, since the arrays
    // hold QPointers.
    return index >= 0 && index < 3 ? m_buttons[index].data() : nullptr;
}

DXDisclosureContainerView* FWTSidebarController::containerView(int index) const {
    return index >= 0 && index < 3 ? m_containers[index].data() : nullptr;
}

QScrollArea* FWTSidebarController::scrollView(int index) const {
    return index >= 0 && index < 3 ? m_scrollViews[index].data() : nullptr;
}

void FWTSidebarController::bindValues() {
    FWTViewController::bindValues();
    // The flag keeps a second bind from installing a second watcher. The watcher has no QObject
    // parent; the unique_ptr owns it.
    if (!m_observingSidebar && m_sidebarSubview) {
        m_visibilityWatcher = std::make_unique<VisibilityWatcher>(nullptr, [this] { sidebarVisibilityChanged(); });
        m_sidebarSubview->installEventFilter(m_visibilityWatcher.get());
        m_observingSidebar = true;
    }
}

void FWTSidebarController::unbindValues() {
    // The filter is removed before the watcher is destroyed. Clearing the flag makes collapse and
    // expand update directly again. The destructor calls this too.
    if (m_observingSidebar) {
        if (m_sidebarSubview) {
            m_sidebarSubview->removeEventFilter(m_visibilityWatcher.get());
        }
        m_visibilityWatcher.reset();
        m_observingSidebar = false;
    }
    FWTViewController::unbindValues();
}

void FWTSidebarController::synchronizeButtons() {
    for (int index = 0; index < 3; ++index) {
        if (m_buttons[index]) {
            // A button is checked only for the shown panel while the sidebar is expanded; while
            // collapsed, all three are off.
            m_buttons[index]->setChecked(index == panel() && !isSidebarCollapsed());
        }
    }
}

void FWTSidebarController::updateStrings() {
    // Announces the three menu-title property names so anything reading them picks up the new
    // Show/Hide wording.
    announce(QStringLiteral("recordingPanelString"));
    announce(QStringLiteral("optionsPanelString"));
    announce(QStringLiteral("compositingPanelString"));
}

void FWTSidebarController::sidebarVisibilityChanged() {
    synchronizeButtons();
    updateStrings();
}

void FWTSidebarController::saveSplitPosition() const {
    if (m_mainSplitView) {
        // The key joins a fixed prefix and SplitViewAutosaveName; restoreSplitPosition reads the
        // same key.
        platform::UserDefaults::standardUserDefaults().setObject(
            m_mainSplitView->saveState(), QStringLiteral("NSSplitView Subview Frames %1").arg(SplitViewAutosaveName));
    }
}

void FWTSidebarController::restoreSplitPosition() {
    const QVariant stored = platform::UserDefaults::standardUserDefaults().objectForKey(
        QStringLiteral("NSSplitView Subview Frames %1").arg(SplitViewAutosaveName));
    // Anything but a byte array, including no stored value, leaves the splitter at its default
    // sizes.
    if (stored.typeId() == QMetaType::QByteArray) {
        m_mainSplitView->restoreState(stored.toByteArray());
    }
}
