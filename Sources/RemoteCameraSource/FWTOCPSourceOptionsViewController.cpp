/*
 * Builds the remote camera's options controls into a row and keeps them in step with the selected
 * camera in both directions. A segment click maps the segment to a camera mode and sets that mode
 * on the selected device, together with which setting is being edited. The configure button
 * toggles the source's settings panel. In the other direction, the panel watches the source for a
 * new selected device, observes that device's exposure, white-balance and settings modes, and
 * reruns update on the main thread after each change. Observing starts at the end of
 * buildControls, once the controls exist, and stops in cleanup or the destructor.
 */
#include "FWTOCPSourceOptionsViewController.h"

#include "FWTOCPCaptureSource.h"

#include "DXLog.h"
#include "Dispatch.h"
#include "KeyPathObserver.h"
#include "LocalizedString.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {
// The English text is both the key into the FWTDocument table and the fallback, so a missing
// translation shows the English.
QString documentText(const char* english) {
    const QString key = QString::fromUtf8(english);
    return platform::localizedString(QStringLiteral("FWTDocument"), key, key);
}
// The camera's modes behind the two segments.
int modeForSegment(int segment) { return segment == 1 ? 2 : segment == 0 ? 0 : -1; }
} // namespace

FWTOCPSourceOptionsViewController::FWTOCPSourceOptionsViewController(FWTCaptureSource* source)
    : FWTSourceOptionsViewController(source) {}

FWTOCPSourceOptionsViewController::~FWTOCPSourceOptionsViewController() { cleanupKVO(); }

// Returns null without logging when the panel has no source at all. A source of another class also
// yields null, and is logged only while sDomainLevel[0] is at least 1.
FWTOCPCaptureSource* FWTOCPSourceOptionsViewController::ocpSource() const {
    auto* ocp = qobject_cast<FWTOCPCaptureSource*>(source());
    if (!ocp && source() && sDomainLevel[0] >= 1)
        DXLog("%s - Error: source should be kind of class %@ but is %@.", __func__,
              QStringLiteral("FWTOCPCaptureSource"), source()->name());
    return ocp;
}

// The two buttons get ids 0 and 1, which are the segment numbers that the actions and checkedId
// use. The group is exclusive, so checking one button unchecks the other. No button starts
// checked, so checkedId gives -1 until a click or update checks one.
QButtonGroup* FWTOCPSourceOptionsViewController::makeSegments(QWidget* view, QHBoxLayout* layout, const QString& title,
                                                              const QString& first, const QString& second) {
    layout->addWidget(new QLabel(title, view));
    auto* group = new QButtonGroup(view);
    group->setExclusive(true);
    int id = 0;
    for (const QString& text : {first, second}) {
        auto* button = new QToolButton(view);
        button->setText(text);
        button->setCheckable(true);
        button->setAutoRaise(false);
        group->addButton(button, id++);
        layout->addWidget(button);
    }
    return group;
}

void FWTOCPSourceOptionsViewController::buildControls(QWidget* view, QHBoxLayout* layout) {
    m_exposure = makeSegments(view, layout, documentText("Exposure"), documentText("Locked"), documentText("Auto"));
    layout->addSpacing(8);
    m_whiteBalance =
        makeSegments(view, layout, documentText("White Balance"), documentText("Locked"), documentText("Auto"));
    connect(m_exposure, &QButtonGroup::idClicked, this, [this](int id) { exposureAction(id); });
    connect(m_whiteBalance, &QButtonGroup::idClicked, this, [this](int id) { whiteBalanceAction(id); });
    m_configureButton = new QPushButton(documentText("Configure…"), view);
    m_configureButton->setCheckable(true);
    // A checkable button flips its own check before clicked fires. configureAction then sets the
    // check again from whether the panel was open, so the button ends up matching the panel.
    connect(m_configureButton, &QPushButton::clicked, this, [this] { configureAction(m_configureButton); });
    layout->addStretch(1);
    layout->addWidget(m_configureButton);
    // Comes last because the first update it triggers checks buttons, and so needs both groups and
    // the configure button to exist.
    initializeKVO();
}

int FWTOCPSourceOptionsViewController::exposureSegment() const { return m_exposure ? m_exposure->checkedId() : -1; }

int FWTOCPSourceOptionsViewController::whiteBalanceSegment() const {
    return m_whiteBalance ? m_whiteBalance->checkedId() : -1;
}

void FWTOCPSourceOptionsViewController::exposureAction(int segment) {
    FWTOCPCaptureSource* ocp = ocpSource();
    const std::shared_ptr<OCPDevice> device = ocp ? ocp->selectedDevice() : nullptr;
    if (!device)
        return;
    device->setEditingExposure(true);
    device->setEditingFocus(false);
    device->setEditingWhiteBalance(false);
    // Example: segment 1 sets mode 2 and segment 0 sets mode 0. Any other segment, such as -1,
    // changes only the editing flags.
    if (modeForSegment(segment) >= 0)
        device->setExposureMode(modeForSegment(segment));
}

void FWTOCPSourceOptionsViewController::whiteBalanceAction(int segment) {
    FWTOCPCaptureSource* ocp = ocpSource();
    const std::shared_ptr<OCPDevice> device = ocp ? ocp->selectedDevice() : nullptr;
    if (!device)
        return;
    device->setEditingWhiteBalance(true);
    device->setEditingFocus(false);
    device->setEditingExposure(false);
    if (modeForSegment(segment) >= 0)
        device->setWhiteBalanceMode(modeForSegment(segment));
}

// Closes the settings panel when it shows and opens it when it doesn't, then checks the button to
// match the new state. The sender is passed on to the base class action.
void FWTOCPSourceOptionsViewController::configureAction(QObject* sender) {
    FWTOCPCaptureSource* ocp = ocpSource();
    if (!ocp)
        return;
    if (ocp->isSettingsPanelVisible()) {
        closeSettingsAction(sender);
        if (m_configureButton)
            m_configureButton->setChecked(false);
    } else {
        openSettingsAction(sender);
        if (m_configureButton)
            m_configureButton->setChecked(true);
    }
}

void FWTOCPSourceOptionsViewController::cleanup() {
    cleanupKVO();
    FWTSourceOptionsViewController::cleanup();
}

// Runs once until cleanupKVO clears the flag. Without a remote-camera source it sets nothing, so a
// later call can still start observing.
void FWTOCPSourceOptionsViewController::initializeKVO() {
    FWTOCPCaptureSource* ocp = ocpSource();
    if (m_kvoInitialized || !ocp)
        return;
    m_kvoInitialized = true;
    // A new camera: watch it instead (the source announces on the main thread).
    m_sourceConnection = connect(ocp, &platform::Object::keyChanged, this, [this](const QString& key) {
        if (key == QLatin1String("selectedDevice"))
            observeDevice();
    });
    // Covers the device that was selected before this connection existed.
    observeDevice();
}

void FWTOCPSourceOptionsViewController::cleanupKVO() {
    m_exposureMode = {};
    m_whiteBalanceMode = {};
    m_settingsMode = {};
    QObject::disconnect(m_sourceConnection);
    m_kvoInitialized = false;
}

void FWTOCPSourceOptionsViewController::observeDevice() {
    m_exposureMode = {};
    m_whiteBalanceMode = {};
    m_settingsMode = {};
    FWTOCPCaptureSource* ocp = ocpSource();
    OCPDevice* device = ocp ? ocp->selectedDevice().get() : nullptr;
    if (device) {
        // The camera announces its changes on its processing queue; the controls change
        // on the main thread.
        auto later = [this](const QVariant&, const QVariant&) { platform::dispatchMain(this, [this] { update(); }); };
        // Each observer ignores the old and new values and schedules a full update, which rereads
        // all three modes from the device.
        m_exposureMode =
            platform::observe(device, QStringLiteral("exposureMode"), platform::ObservingOption::New, later);
        m_whiteBalanceMode =
            platform::observe(device, QStringLiteral("whiteBalanceMode"), platform::ObservingOption::New, later);
        m_settingsMode =
            platform::observe(device, QStringLiteral("settingsModeEnabled"), platform::ObservingOption::New, later);
    }
    // Runs even without a device; update then returns at once and the controls keep their last
    // state.
    update();
}

void FWTOCPSourceOptionsViewController::update() {
    FWTOCPCaptureSource* ocp = ocpSource();
    const std::shared_ptr<OCPDevice> device = ocp ? ocp->selectedDevice() : nullptr;
    if (!device)
        return;
    // Modes other than 0 and 2 leave a control as it is.
    auto show = [](QButtonGroup* group, int mode) {
        // Inverse of modeForSegment: mode 2 checks segment 1 and mode 0 checks segment 0, and the
        // exclusive group unchecks the other button.
        const int segment = mode == 2 ? 1 : mode == 0 ? 0 : -1;
        if (group && segment >= 0 && group->button(segment))
            group->button(segment)->setChecked(true);
    };
    show(m_exposure, device->exposureMode());
    show(m_whiteBalance, device->whiteBalanceMode());
    const bool settingsMode = device->isSettingsModeEnabled();
    // Acts only when the button disagrees with the camera. After a click in this panel, the
    // camera's settings mode already matches the button, so the update that its observation
    // triggers changes nothing.
    if (m_configureButton && m_configureButton->isChecked() != settingsMode) {
        m_configureButton->setChecked(settingsMode);
        if (settingsMode != ocp->isSettingsPanelVisible()) {
            if (settingsMode)
                openSettingsAction(nullptr);
            else
                closeSettingsAction(nullptr);
        }
    }
}
