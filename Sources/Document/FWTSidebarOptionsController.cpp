/*
 * Builds the view tab's panel from five titled sections made up front. The grid and overlay
 * contents are filled here, and the other sections are handed to shared feature controllers that
 * the window controller keeps. make runs setup in a fixed order: initWithWindowController stores
 * the container and window controller, awakeFromNib creates the feature controllers, and
 * configureContentView stacks everything into the container. While bound, three section expansion
 * states are followed by key, and changes to four user defaults refresh the grid and overlay
 * description labels. The stepper controls edit the grid defaults directly, never below one.
 */
#include "FWTSidebarOptionsController.h"

#include "FWTMovieDocumentWindowController.h"
#include "FWTSidebarSection.h"

#include "DXDisclosureContainerView.h"
#include "LocalizedString.h"
#include "MenuItem.h"
#include "SegmentedControl.h"
#include "UserDefaults.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

// Null views are skipped, so callers can stack optional feature views without checking. Disclosure
// views are set to animate and flipped before being added.
void stack(DXDisclosureContainerView* container, QWidget* view) {
    if (!view) {
        return;
    }
    if (auto* disclosure = qobject_cast<DXDisclosureView*>(view)) {
        disclosure->setAnimatesView(true);
        disclosure->setFlipped(true);
    }
    container->addChildView(view);
}

} // namespace

FWTSidebarOptionsController::FWTSidebarOptionsController()
    : FWTSidebarPanelController(QStringLiteral("SidebarOptions")) {
    // The sections start without a parent; stacking them into the container gives them one.
    m_zoomOptionsView = new FWTSidebarSection(text("Zoom"));
    m_gridOptionsView = new FWTSidebarSection(text("Grid"));
    m_overlaysOptionsView = new FWTSidebarSection(text("Frame Overlay"));
    m_previewOptionsView = new FWTSidebarSection(text("Blinking"));
    m_onionSkinningOptionsView = new FWTSidebarSection(text("Onion Skinning"));
    buildGridAndOverlayControls();
}

FWTSidebarOptionsController::~FWTSidebarOptionsController() {
    disconnect(m_defaultsConnection);
    // Sections never stacked have no parent to delete them, so they are freed here; stacked ones
    // belong to the container. The defaults connection is dropped first so no refresh reaches an
    // object being destroyed.
    for (FWTSidebarSection* section : {m_zoomOptionsView.data(), m_gridOptionsView.data(), m_overlaysOptionsView.data(),
                                       m_previewOptionsView.data(), m_onionSkinningOptionsView.data()}) {
        if (section && !section->parent()) {
            section->deleteLater();
        }
    }
}

std::unique_ptr<FWTSidebarPanelController>
FWTSidebarOptionsController::make(FWTMovieDocumentWindowController* windowController,
                                  DXDisclosureContainerView* containerView) {
    // Order matters: awakeFromNib uses windowController() without a null check and ends in
    // configureContentView, which needs the container, so both must be set first.
    auto panel = std::make_unique<FWTSidebarOptionsController>();
    panel->initWithWindowController(windowController, containerView);
    panel->awakeFromNib();
    return panel;
}

void FWTSidebarOptionsController::buildGridAndOverlayControls() {
    auto* grid = new QVBoxLayout(m_gridOptionsView->contentView());
    grid->setContentsMargins(0, 0, 0, 0);
    m_gridLabel = new QLabel(m_gridOptionsView->contentView());
    m_gridLabel->setObjectName(QStringLiteral("gridDescription"));
    grid->addWidget(m_gridLabel);
    // Each stepper row is a label plus a two-segment control, "+" at segment 0 and a minus sign at
    // segment 1, matching how updateCount reads the segment.
    const auto addStepper = [this, grid](const char* title, const char* name,
                                         void (FWTSidebarOptionsController::*update)(int)) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(text(title), m_gridOptionsView->contentView()), 1);
        auto* stepper = new SegmentedControl(m_gridOptionsView->contentView());
        stepper->setObjectName(QString::fromLatin1(name));
        stepper->setSegmentCount(2);
        stepper->setLabel(QStringLiteral("+"), 0);
        stepper->setLabel(QStringLiteral("\u2212"), 1);
        connect(stepper, &SegmentedControl::clicked, this, update);
        row->addWidget(stepper);
        grid->addLayout(row);
    };
    addStepper("Columns", "gridColumnsStepper", &FWTSidebarOptionsController::updateGridColumns);
    addStepper("Rows", "gridRowsStepper", &FWTSidebarOptionsController::updateGridRows);
    // Recomputes the section's height now that its content exists.
    m_gridOptionsView->updateHeight();

    auto* overlay = new QVBoxLayout(m_overlaysOptionsView->contentView());
    overlay->setContentsMargins(0, 0, 0, 0);
    m_overlayLabel = new QLabel(m_overlaysOptionsView->contentView());
    m_overlayLabel->setObjectName(QStringLiteral("overlayDescription"));
    overlay->addWidget(m_overlayLabel);
    m_overlaysOptionsView->updateHeight();
    // Fills both labels from the current defaults straight away.
    announceDescriptions();
}

void FWTSidebarOptionsController::awakeFromNib() {
    FWTMovieDocumentWindowController* wc = windowController();
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
    // Blinking, onion skins and zoom get the sections made in the constructor. Rotoscope and
    // soundtrack get none and supply their own views, which are stacked later.
    wc->setBlinkingController(parts.blinkingController(wc, m_previewOptionsView));
    wc->setOnionSkinsController(parts.onionSkinsController(wc, m_onionSkinningOptionsView));
    wc->setRotoscopeController(parts.rotoscopeController(wc, nullptr));
    wc->setSoundtrackController(parts.soundtrackController(wc, nullptr));
    wc->setCompositorZoomController(parts.compositorZoomController(wc, m_zoomOptionsView));
    configureContentView();
}

void FWTSidebarOptionsController::configureContentView() {
    DXDisclosureContainerView* container = containerView();
    FWTMovieDocumentWindowController* wc = windowController();
    if (!container || !wc) {
        return;
    }
    // The container is cleared first, so calling this again rebuilds the stack instead of adding
    // duplicates.
    container->removeAllChildViews();
    stack(container, m_zoomOptionsView);
    stack(container, m_gridOptionsView);
    stack(container, m_overlaysOptionsView);
    stack(container, m_previewOptionsView);
    stack(container, m_onionSkinningOptionsView);
    // Rotoscope and soundtrack views are stacked only when their controllers exist, and always
    // after the five sections.
    if (wc->rotoscopeController()) {
        stack(container, wc->rotoscopeController()->view());
    }
    if (wc->soundtrackController()) {
        stack(container, wc->soundtrackController()->view());
    }
    container->setNeedsUpdate(true, false);
    container->updateLayout();
}

void FWTSidebarOptionsController::bindValues() {
    FWTSidebarPanelController::bindValues();
    // The observations are made only on the first bind after construction or after an unbind, so
    // binding twice does not follow a key twice.
    if (m_expandedStates.empty()) {
        m_expandedStates.push_back(
            m_gridOptionsView->followExpandedKey(this, QStringLiteral("gridContainerViewExpanded")));
        m_expandedStates.push_back(
            m_overlaysOptionsView->followExpandedKey(this, QStringLiteral("overlayContainerViewExpanded")));
        m_expandedStates.push_back(
            m_zoomOptionsView->followExpandedKey(this, QStringLiteral("zoomContainerViewExpanded")));
    }
    // An invalid connection means not connected; unbindValues resets it so the next bind
    // reconnects.
    if (!m_defaultsConnection) {
        m_defaultsConnection = connect(&platform::UserDefaults::standardUserDefaults(),
                                       &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
                                           // Only the four keys shown in the labels trigger a
                                           // refresh.
                                           if (key == OverlayAspectWidthKey || key == OverlayAspectHeightKey
                                               || key == GridColumnsKey || key == GridRowsKey) {
                                               announceDescriptions();
                                           }
                                       });
    }
}

void FWTSidebarOptionsController::unbindValues() {
    m_expandedStates.clear();
    disconnect(m_defaultsConnection);
    m_defaultsConnection = {};
    FWTSidebarPanelController::unbindValues();
}

void FWTSidebarOptionsController::setNilValueForKey(const QString& key) {
    // A nil for one of the three expansion keys is stored as false (collapsed); other keys go to
    // the base.
    if (key == QLatin1String("gridContainerViewExpanded") || key == QLatin1String("overlayContainerViewExpanded")
        || key == QLatin1String("zoomContainerViewExpanded")) {
        setValue(key, false);
        return;
    }
    FWTSidebarPanelController::setNilValueForKey(key);
}

QString FWTSidebarOptionsController::overlayDescription() const {
    const auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Example: width 16 and height 9 give "16 x 9".
    return QStringLiteral("%1 x %2")
        .arg(defaults.integerForKey(OverlayAspectWidthKey))
        .arg(defaults.integerForKey(OverlayAspectHeightKey));
}

QString FWTSidebarOptionsController::gridDescription() const {
    const auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Columns come first, then rows: 3 columns and 2 rows read "3 x 2".
    return QStringLiteral("%1 x %2")
        .arg(defaults.integerForKey(GridColumnsKey))
        .arg(defaults.integerForKey(GridRowsKey));
}

void FWTSidebarOptionsController::updateCount(const QString& key, int segment) {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    qint64 value = defaults.integerForKey(key);
    // Any other segment leaves the value as it is, though it is still clamped and written back.
    if (segment == 0) {
        ++value;
    } else if (segment == 1) {
        --value;
    }
    // The floor is 1: with 1 row, the minus segment gives 0, which is stored as 1.
    defaults.setInteger(qMax<qint64>(1, value), key);
    announceDescriptions();
}

void FWTSidebarOptionsController::updateGridColumns(int segment) { updateCount(GridColumnsKey, segment); }

void FWTSidebarOptionsController::updateGridRows(int segment) { updateCount(GridRowsKey, segment); }

void FWTSidebarOptionsController::announceDescriptions() {
    // Observers of the two properties are told, and the labels are rewritten from the same
    // getters.
    announce(QStringLiteral("overlayDescription"));
    announce(QStringLiteral("gridDescription"));
    if (m_gridLabel) {
        m_gridLabel->setText(gridDescription());
    }
    if (m_overlayLabel) {
        m_overlayLabel->setText(overlayDescription());
    }
}

void FWTSidebarOptionsController::setGridContainerViewExpanded(bool expanded) {
    // Passes the key, the member and the new value to setKeyValue; bindValues has the grid section
    // follow this same key.
    setKeyValue(QStringLiteral("gridContainerViewExpanded"), m_gridExpanded, expanded);
}

void FWTSidebarOptionsController::setOverlayContainerViewExpanded(bool expanded) {
    setKeyValue(QStringLiteral("overlayContainerViewExpanded"), m_overlayExpanded, expanded);
}

void FWTSidebarOptionsController::setZoomContainerViewExpanded(bool expanded) {
    setKeyValue(QStringLiteral("zoomContainerViewExpanded"), m_zoomExpanded, expanded);
}

// The items' tags name menu entries, not graphics modes: the onion panel maps one to the other.
void FWTSidebarOptionsController::graphicsModeAction(QObject* sender) {
    auto* item = qobject_cast<platform::MenuItem*>(sender);
    FWTMovieDocumentWindowController* wc = windowController();
    // Does nothing unless the sender is a menu item and the onion-skin controller exists.
    if (item && wc && wc->onionSkinsController()) {
        wc->onionSkinsController()->doMenuOnionSkinningGraphicsMode(item);
    }
}

bool FWTSidebarOptionsController::validateMenuItem(platform::MenuItem* item) {
    FWTMovieDocumentWindowController* wc = windowController();
    // Without an onion-skin controller, the item is turned off and reported invalid.
    if (!wc || !wc->onionSkinsController()) {
        item->setState(platform::MenuItem::State::Off);
        return false;
    }
    return wc->onionSkinsController()->validateMenuItem(item);
}
