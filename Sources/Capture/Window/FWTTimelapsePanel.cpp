/*
 * Builds the time-lapse controls into the panel's view and keeps them in step with an
 * FWTTimelapseController that the panel creates lazily. ensureTimelapse makes the controller over
 * the core controller inside the window's FWTWindowCaptureSourceController, applies any state
 * restored before it existed, and routes the controller's key changes to updateControls. Control
 * edits go to the controller, and the controller's changes come back through updateControls;
 * m_updating keeps those refreshes from being written back. Commands and state archiving pass to
 * the controller, and fall back to fixed answers while it is absent.
 */
#include "FWTTimelapsePanel.h"

#include "FWTCaptureSourceController.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTSidebarSection.h"
#include "FWTTimelapseController.h"
#include "FWTWindowCaptureSourceController.h"

#include "LocalizedString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// The English text serves as both the key and the fallback, so a missing translation shows the
// English.
QString documentText(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(QStringLiteral("FWTDocument"), key, key);
}
} // namespace

FWTTimelapsePanel::FWTTimelapsePanel() = default;

FWTTimelapsePanel::~FWTTimelapsePanel() {
    // The connection is dropped before the controller is destroyed, so no key change reaches
    // updateControls while the panel is being torn down.
    QObject::disconnect(m_changes);
    m_timelapse.reset();
}

FWTTimelapseController* FWTTimelapsePanel::timelapseOf(FWTTimelapseControllerInterface* panel) {
    // Only panels of this class carry a controller. Any other interface, or a panel not yet set
    // up, gives null.
    auto* own = dynamic_cast<FWTTimelapsePanel*>(panel);
    return own ? own->timelapse() : nullptr;
}

bool FWTTimelapsePanel::ensureTimelapse() {
    if (m_timelapse)
        return true;
    FWTMovieDocumentWindowController* wc = windowController();
    // Returns false when there is no window or its capture controller is of another kind.
    // m_timelapse then stays null, and the next call tries again.
    auto* capture = wc ? dynamic_cast<FWTWindowCaptureSourceController*>(wc->captureSourceController()) : nullptr;
    if (!capture)
        return false;
    m_timelapse = std::make_unique<FWTTimelapseController>(&capture->controller());
    // State restored before the controller existed is applied now, before the controller is set
    // up.
    if (!m_pendingState.isEmpty())
        m_timelapse->restoreFromDict(m_pendingState);
    m_changes = connect(m_timelapse.get(), &platform::Object::keyChanged, this, [this] { updateControls(); });
    return true;
}

void FWTTimelapsePanel::setup() {
    // The order matters: the controller must exist and be set up before the controls are built,
    // and updateControls then fills them with its values.
    FWTTimelapseControllerInterface::setup();
    if (!ensureTimelapse())
        return;
    m_timelapse->setup();
    if (QWidget* v = view())
        buildControls(v);
    updateControls();
}

void FWTTimelapsePanel::cleanup() {
    if (m_timelapse)
        m_timelapse->cleanup();
    FWTTimelapseControllerInterface::cleanup();
}

void FWTTimelapsePanel::buildControls(QWidget* panelView) {
    // m_enabled marks the controls as built, so a repeated setup adds no second set.
    if (m_enabled)
        return;
    // A sidebar section takes its controls in its content area.
    auto* section = qobject_cast<FWTSidebarSection*>(panelView);
    QWidget* view = section ? section->contentView() : panelView;
    auto* grid = qobject_cast<QGridLayout*>(view->layout());
    // An existing grid is reused, and a view without a layout gets a new one. With any other
    // layout nothing is built, m_enabled stays null, and updateControls does nothing.
    if (!grid) {
        if (view->layout())
            return; // the section has a layout of its own: leave it
        grid = new QGridLayout(view);
    }
    m_enabled = new QCheckBox(documentText("Time Lapse"), view);
    m_value = new QDoubleSpinBox(view);
    m_value->setDecimals(2);
    m_value->setRange(0.01, 100000);
    m_unit = new QComboBox(view);
    // The item order matches the Unit enum (Seconds 0 … Frames 3), so the combo index is passed as
    // the unit unchanged.
    m_unit->addItems({documentText("Seconds"), documentText("Minutes"), documentText("Hours"), documentText("Frames")});
    m_countDown = new QLabel(view);
    m_button = new QPushButton(view);
    grid->addWidget(m_enabled, 0, 0, 1, 2);
    grid->addWidget(m_value, 1, 0);
    grid->addWidget(m_unit, 1, 1);
    grid->addWidget(m_countDown, 2, 0);
    grid->addWidget(m_button, 2, 1);

    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        // updateControls calls setChecked, setValue and setCurrentIndex, which fire these signals.
        // The m_updating check stops those programmatic changes from being written back to the
        // controller.
        if (!m_updating && m_timelapse)
            m_timelapse->setTimeLapseEnabled(on);
    });
    connect(m_value, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!m_updating && m_timelapse)
            m_timelapse->setTimeLapseValue(value);
    });
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this](int unit) {
        if (!m_updating && m_timelapse)
            m_timelapse->setTimeLapseValueUnit(unit);
    });
    // The button goes through the panel's startStopTimeLapse, so it also creates the controller if
    // needed.
    connect(m_button, &QPushButton::clicked, this, [this] { startStopTimeLapse(m_button); });
    for (QWidget* control : std::initializer_list<QWidget*>{m_enabled, m_value, m_unit, m_countDown, m_button})
        control->show(); // children added to a shown section are not shown with it
    grid->activate();
    // The section's height is recomputed after the grid is activated, so the new rows fit.
    if (section)
        section->updateHeight();
}

void FWTTimelapsePanel::updateControls() {
    if (!m_timelapse || !m_enabled)
        return;
    m_updating = true;
    m_enabled->setChecked(m_timelapse->timeLapseEnabled());
    m_enabled->setEnabled(m_timelapse->canSourceDoTimelapseCapture());
    m_value->setValue(m_timelapse->timeLapseValue());
    m_unit->setCurrentIndex(m_timelapse->timeLapseValueUnit());
    m_countDown->setText(m_timelapse->timeLapseCountDownString());
    m_button->setText(m_timelapse->timeLapseButtonTitle());
    // The button needs both the switch and a source that can do time lapse. Value and unit are
    // locked while a time lapse runs, so the interval cannot change mid-run.
    m_button->setEnabled(m_timelapse->timeLapseEnabled() && m_timelapse->canSourceDoTimelapseCapture());
    m_value->setEnabled(!m_timelapse->isTimeLapseRunning());
    m_unit->setEnabled(!m_timelapse->isTimeLapseRunning());
    m_updating = false;
}

bool FWTTimelapsePanel::isTimeLapseRunning() const { return m_timelapse && m_timelapse->isTimeLapseRunning(); }

double FWTTimelapsePanel::timeLapseIntervalInSeconds() const {
    // Without a controller the interval reads as 1.0.
    return m_timelapse ? m_timelapse->timeLapseIntervalInSeconds() : 1.0;
}

void FWTTimelapsePanel::setTimeLapseIntervalInSeconds(double seconds) {
    // Setting the interval and starting create the controller on demand. Stopping and menu
    // validation do not: with no controller, stop does nothing and the menu item is disabled.
    if (ensureTimelapse())
        m_timelapse->setTimeLapseIntervalInSeconds(seconds);
}

bool FWTTimelapsePanel::validateMenuItem(platform::MenuItem* item) {
    return m_timelapse ? m_timelapse->validateMenuItem(item) : false;
}

void FWTTimelapsePanel::startStopTimeLapse(QObject* sender) {
    if (ensureTimelapse())
        m_timelapse->startStopTimeLapse(sender);
}

void FWTTimelapsePanel::startTimeLapse(QObject* sender) {
    if (ensureTimelapse())
        m_timelapse->startTimeLapse(sender);
}

void FWTTimelapsePanel::stopTimeLapse(QObject* sender) {
    if (m_timelapse)
        m_timelapse->stopTimeLapse(sender);
}

FWTStateArchiving::KeyTable FWTTimelapsePanel::documentStateKeysDict() const {
    // The keys come from the static table, so they are known even before the controller exists.
    return FWTTimelapseController::stateKeys();
}

void FWTTimelapsePanel::saveToDict(QVariantMap& target) const {
    if (m_timelapse)
        m_timelapse->saveToDict(target);
}

void FWTTimelapsePanel::restoreFromDict(const QVariantMap& source) {
    if (m_timelapse)
        m_timelapse->restoreFromDict(source);
    else
        m_pendingState = source; // restored when the time lapse is made
}
