/*
 * Keeps the tilt-shift panel's state (saturation, brightness, contrast, sharpen intensity and
 * radius, two focus vectors, a blur distance, an enable switch and a handle-display switch) and
 * sends it to the selected source's preview texture. Setters store through setKeyValue; value
 * changes sync the widgets and start a zero-interval single-shot timer, so several changes in one
 * event-loop pass give one updateTiltShift. While a preset from the menu is applied,
 * m_applyingPreset makes each change update the filters at once and keeps the item ticked. The
 * enable switch and source changes set the texture's doTiltShift flag, which is set only on valid
 * hardware, before any filter update. Vectors are kept in presets and document state as "[x y]"
 * strings.
 */
#include "FWTSidebarRecordingTiltShiftController.h"

#include "FWTEffectPanelSupport.h"
#include "FWTPresetController.h"
#include "FWTSidebarSection.h"
#include "FWTSlider.h"
#include "FWTTiltShiftPreset.h"

#include "DXPreviewTexture.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key), QString::fromUtf8(key));
}

// Slot selectors for the sliders' Reset items, indexed in the same order as the slider rows and
// m_sliders: saturation, brightness, contrast, intensity, radius.
const char* const ResetActions[5] = {"resetSaturationAction:", "resetBrightnessAction:", "resetContrastAction:",
                                     "resetIntensityAction:", "resetRadiusAction:"};

} // namespace

FWTSidebarRecordingTiltShiftController::FWTSidebarRecordingTiltShiftController(bool runsOnValidHardware,
                                                                               FWTPresets* presets)
    : FWTSidebarRecordingTiltShiftControllerInterface(QStringLiteral("SidebarRecordingTiltShift")),
      m_validHardware(runsOnValidHardware), m_presets(presets ? presets : &FWTTiltShiftPresets::sharedPresets()) {
    m_presetController =
        std::make_unique<FWTPresetController>(m_presets, [this] { return currentSettingsDictionary(); });
    // A zero-interval single-shot timer fires on the next event-loop pass, coalescing changes made
    // before then.
    m_coalesced.setSingleShot(true);
    m_coalesced.setInterval(0);
    connect(&m_coalesced, &QTimer::timeout, this, [this] { updateTiltShift(); });

    // Unset values would reach the filters on the first update: start from the default
    // preset's (or the filters' own defaults when there is none).
    const FWTPresets::PresetPtr defaults = m_presets->defaultPreset();
    // Only a finite number from the default preset replaces a field; otherwise the field keeps its
    // initial value. Vectors and blur distance are not seeded here.
    auto start = [&](const QString& key, double& field) {
        const QVariant v = defaults ? defaults->objectForKey(key) : QVariant();
        bool ok = false;
        const double number = v.toDouble(&ok);
        if (ok && std::isfinite(number))
            field = number;
    };
    start(FWTTiltShiftSaturationKey, m_saturation);
    start(FWTTiltShiftBrightnessKey, m_brightness);
    start(FWTTiltShiftContrastKey, m_contrast);
    start(FWTTiltShiftIntensityKey, m_intensity);
    start(FWTTiltShiftRadiusKey, m_radius);

    m_actionMenu = std::make_unique<QMenu>();
    QAction* saveAs = new QAction(text("Save as Preset…"), m_actionMenu.get());
    connect(saveAs, &QAction::triggered, this, [this] { saveAsPresetAction(); });
    QAction* exportItem = new QAction(text("Export Settings…"), m_actionMenu.get());
    connect(exportItem, &QAction::triggered, this, [this] { exportSettingsAction(); });
    QAction* manage = new QAction(text("Manage Presets…"), m_actionMenu.get());
    connect(manage, &QAction::triggered, this, [this] { managePresetsAction(); });
    m_commands = {saveAs, exportItem, manage};
    updatePresetsMenu();
    // The first filter update is queued rather than run inside the constructor.
    scheduleUpdate();
}

FWTSidebarRecordingTiltShiftController::~FWTSidebarRecordingTiltShiftController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QString FWTSidebarRecordingTiltShiftController::vectorString(QPointF v) {
    // Seventeen significant digits let each double be read back exactly; QPointF(0.5, 0.25)
    // becomes "[0.5 0.25]".
    return QStringLiteral("[%1 %2]").arg(v.x(), 0, 'g', 17).arg(v.y(), 0, 'g', 17);
}

bool FWTSidebarRecordingTiltShiftController::parseVectorString(const QString& text, QPointF* v) {
    // Accepts a bracketed pair of whitespace-separated tokens with optional spaces: "[0.5 0.25]"
    // gives (0.5, 0.25), while "[0.5]" and "0.5 0.25" fail. On failure *v is left unchanged.
    static const QRegularExpression form(QStringLiteral("^\\s*\\[\\s*(\\S+)\\s+(\\S+)\\s*\\]\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    bool okX = false, okY = false;
    const double x = m.captured(1).toDouble(&okX);
    const double y = m.captured(2).toDouble(&okY);
    if (!okX || !okY)
        return false;
    *v = QPointF(x, y);
    return true;
}

DXPreviewTexture* FWTSidebarRecordingTiltShiftController::previewTexture() const {
    if (m_previewProvider)
        return m_previewProvider();
    return FWTEffectPanelSupport::selectedPreviewTexture(windowController());
}

void FWTSidebarRecordingTiltShiftController::setSetupModeEnabled(bool on) {
    // Setup mode only changes the widgets here; no filter update is scheduled.
    if (setKeyValue(QStringLiteral("setupModeEnabled"), m_setupMode, on))
        syncControls();
}

void FWTSidebarRecordingTiltShiftController::setTiltShiftEnabled(bool on) {
    // The switch goes through sourceOrSwitchDidChange because it changes the texture's doTiltShift
    // flag, not just a filter value.
    if (setKeyValue(QStringLiteral("tiltShiftEnabled"), m_enabled, on))
        sourceOrSwitchDidChange();
}

void FWTSidebarRecordingTiltShiftController::setVectorOne(QPointF v) {
    if (setKeyValue(QStringLiteral("vectorOne"), m_vectorOne, v))
        valueDidChange();
}

void FWTSidebarRecordingTiltShiftController::setVectorTwo(QPointF v) {
    if (setKeyValue(QStringLiteral("vectorTwo"), m_vectorTwo, v))
        valueDidChange();
}

// Shared path for numeric properties: valueDidChange runs only when the stored value changed.
void FWTSidebarRecordingTiltShiftController::setValueAndUpdate(const QString& key, double& field, double value) {
    if (setKeyValue(key, field, value))
        valueDidChange();
}

void FWTSidebarRecordingTiltShiftController::valueDidChange() {
    syncControls();
    // A preset from the menu reaches the filters before its item is ticked; any later change
    // unticks it on the coalesced update.
    if (m_applyingPreset)
        updateTiltShift();
    else
        scheduleUpdate();
}

void FWTSidebarRecordingTiltShiftController::scheduleUpdate() {
    // A timer already running is not restarted, so repeated calls within one pass still produce a
    // single update.
    if (!m_coalesced.isActive())
        m_coalesced.start();
}

void FWTSidebarRecordingTiltShiftController::sourceOrSwitchDidChange() {
    // The effect is switched on in the texture only when both the switch and the hardware allow
    // it.
    if (DXPreviewTexture* texture = previewTexture())
        texture->setDoTiltShift(m_enabled && m_validHardware);
    syncControls();
    scheduleUpdate();
}

imaging::TiltShiftSettings FWTSidebarRecordingTiltShiftController::filterSettings() const {
    imaging::TiltShiftSettings s;
    s.saturation = m_saturation;
    s.brightness = m_brightness;
    s.contrast = m_contrast;
    s.sharpenIntensity = m_intensity;
    // The radius is narrowed to float for the filter settings.
    s.sharpenRadiusFactor = float(m_radius);
    s.vector0 = {m_vectorOne.x(), m_vectorOne.y()};
    s.vector1 = {m_vectorTwo.x(), m_vectorTwo.y()};
    s.blurDistance = m_blurDistance;
    return s;
}

void FWTSidebarRecordingTiltShiftController::updateTiltShift() {
    // Outside preset application any update unticks the chosen preset, since the values no longer
    // match it.
    if (m_selectedPresetItem && !m_applyingPreset) {
        m_selectedPresetItem->setChecked(false);
        m_selectedPresetItem = nullptr;
    }
    DXPreviewTexture* texture = previewTexture();
    // With tilt-shift off in the texture the settings are not sent, so switching off leaves the
    // last settings in the texture.
    if (!texture || !texture->doTiltShift())
        return;
    texture->setTiltShiftSettings(filterSettings());
    texture->updateTexture();
}

void FWTSidebarRecordingTiltShiftController::applySettingsFromPreset(const FWTPresets::PresetPtr& preset) {
    // A null preset changes nothing. A missing, non-numeric or non-finite number keeps the current
    // value, as does a vector string that does not parse.
    if (!preset)
        return;
    auto number = [&](const QString& key, double current) {
        bool ok = false;
        const double v = m_presets->valueForKey(key, preset, true).toDouble(&ok);
        return ok && std::isfinite(v) ? v : current;
    };
    auto vector = [&](const QString& key, QPointF current) {
        QPointF v;
        return parseVectorString(m_presets->valueForKey(key, preset, true).toString(), &v) ? v : current;
    };
    // Each setter that sees a change calls valueDidChange, so inside applyPresetAction the filters
    // are updated after each value.
    setSaturationValue(number(FWTTiltShiftSaturationKey, m_saturation));
    setBrightnessValue(number(FWTTiltShiftBrightnessKey, m_brightness));
    setContrastValue(number(FWTTiltShiftContrastKey, m_contrast));
    setIntensityValue(number(FWTTiltShiftIntensityKey, m_intensity));
    setRadiusValue(number(FWTTiltShiftRadiusKey, m_radius));
    setVectorOne(vector(FWTTiltShiftVectorOneKey, m_vectorOne));
    setVectorTwo(vector(FWTTiltShiftVectorTwoKey, m_vectorTwo));
    setBlurDistance(number(FWTTiltShiftBlurDistanceKey, m_blurDistance));
    // Observers are told once, after all eight values are in place.
    postNotification(FWTSidebarRecordingTiltShiftControllerPresetDidChange);
}

QVariantMap FWTSidebarRecordingTiltShiftController::currentSettingsDictionary() const {
    return {{FWTTiltShiftSaturationKey, m_saturation},
            {FWTTiltShiftBrightnessKey, m_brightness},
            {FWTTiltShiftContrastKey, m_contrast},
            {FWTTiltShiftIntensityKey, m_intensity},
            {FWTTiltShiftRadiusKey, m_radius},
            {FWTTiltShiftBlurDistanceKey, m_blurDistance},
            {FWTTiltShiftVectorOneKey, vectorString(m_vectorOne)},
            {FWTTiltShiftVectorTwoKey, vectorString(m_vectorTwo)},
            {FWTPresetIDKey, FWTTiltShiftCustomPresetID}};
}

void FWTSidebarRecordingTiltShiftController::postNotification(const QString& name) {
    platform::NotificationCenter::defaultCenter().postNotificationName(name, this);
}

FWTStateArchiving::KeyTable FWTSidebarRecordingTiltShiftController::documentStateKeysDict() const {
    // The vectors and setup mode are not in this table; saveToDict and restoreFromDict handle the
    // vectors themselves.
    return {{QStringLiteral("Is Tilt Shift Enabled"), QStringLiteral("tiltShiftEnabled")},
            {FWTTiltShiftSaturationKey, QStringLiteral("saturationValue")},
            {FWTTiltShiftBrightnessKey, QStringLiteral("brightnessValue")},
            {FWTTiltShiftContrastKey, QStringLiteral("contrastValue")},
            {FWTTiltShiftIntensityKey, QStringLiteral("intensityValue")},
            {FWTTiltShiftRadiusKey, QStringLiteral("radiusValue")},
            {FWTTiltShiftBlurDistanceKey, QStringLiteral("blurDistance")}};
}

void FWTSidebarRecordingTiltShiftController::saveToDict(QVariantMap& target) const {
    FWTSidebarRecordingTiltShiftControllerInterface::saveToDict(target);
    // Adds the vector strings to the entry the base class wrote under this panel's storage key and
    // writes the entry back.
    QVariantMap entry = target.value(stateStorageKey()).toMap();
    entry.insert(FWTTiltShiftVectorOneKey, vectorString(m_vectorOne));
    entry.insert(FWTTiltShiftVectorTwoKey, vectorString(m_vectorTwo));
    target.insert(stateStorageKey(), entry);
    m_presets->saveUserPresetsToUserDefaults();
}

void FWTSidebarRecordingTiltShiftController::restoreFromDict(const QVariantMap& source) {
    FWTSidebarRecordingTiltShiftControllerInterface::restoreFromDict(source);
    const QVariantMap entry = source.value(stateStorageKey()).toMap();
    QPointF v;
    // A missing or malformed vector string keeps the current vector.
    if (parseVectorString(entry.value(FWTTiltShiftVectorOneKey).toString(), &v))
        setVectorOne(v);
    if (parseVectorString(entry.value(FWTTiltShiftVectorTwoKey).toString(), &v))
        setVectorTwo(v);
    // One coalesced update follows the restore, and observers learn that settings were loaded.
    scheduleUpdate();
    postNotification(FWTSidebarRecordingTiltShiftControllerSettingsDidLoad);
}

void FWTSidebarRecordingTiltShiftController::setup() {
    FWTSidebarRecordingTiltShiftControllerInterface::setup();
    updatePresetsMenu();
    // Applies the doTiltShift flag for the current source and queues an update.
    sourceOrSwitchDidChange();
}

void FWTSidebarRecordingTiltShiftController::cleanup() {
    // Stopping the timer keeps a pending update from reaching the texture after cleanup.
    m_coalesced.stop();
    unregisterForNotifications();
    m_presetController->cleanup();
    FWTSidebarRecordingTiltShiftControllerInterface::cleanup();
}

void FWTSidebarRecordingTiltShiftController::registerForNotifications() {
    FWTSidebarRecordingTiltShiftControllerInterface::registerForNotifications();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, FWTSelectedDeviceDidChange, nullptr,
                       [this](const platform::Notification&) { updateTiltShift(); });
    center.addObserver(
        this, FWTPresetControllerPresetsDidChangeNotification, nullptr, [this](const platform::Notification& n) {
            auto* sender = qobject_cast<FWTPresetController*>(n.object);
            if (sender && sender->presets() && sender->presets()->presetClass() == m_presets->presetClass())
                updatePresetsMenu();
        });
    m_sourceWatch =
        FWTEffectPanelSupport::watchSelectedSource(windowController(), this, [this] { sourceOrSwitchDidChange(); });
}

void FWTSidebarRecordingTiltShiftController::unregisterForNotifications() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(m_sourceWatch);
    FWTSidebarRecordingTiltShiftControllerInterface::unregisterForNotifications();
}

void FWTSidebarRecordingTiltShiftController::updatePresetsMenu() {
    m_selectedPresetItem = nullptr;
    FWTEffectPanelSupport::rebuildPresetMenu(
        m_actionMenu.get(), *m_presets, this,
        [this](const FWTPresets::PresetPtr&, QAction* item) { applyPresetAction(item); }, m_commands);
}

void FWTSidebarRecordingTiltShiftController::applyPresetAction(QAction* item) {
    // Set before any values change, so each setter updates the filters at once and updateTiltShift
    // keeps the selection.
    m_applyingPreset = true;
    for (QAction* action : m_actionMenu->actions())
        action->setChecked(false);
    m_selectedPresetItem = nullptr;
    applySettingsFromPreset(FWTEffectPanelSupport::presetOfItem(item));
    m_coalesced.stop(); // the filters have the preset already
    if (item) {
        item->setChecked(true);
        m_selectedPresetItem = item;
    }
    m_applyingPreset = false;
}

// Goes through applySettingsFromPreset without m_applyingPreset, so the coalesced update unticks
// any ticked preset.
void FWTSidebarRecordingTiltShiftController::resetAllAction(QObject*) {
    applySettingsFromPreset(m_presets->defaultPreset());
}

void FWTSidebarRecordingTiltShiftController::resetFromDefault(const QString& key, double&, const QString& property) {
    // The default comes from the default preset; when it has no value for the key the setting is
    // left as it is.
    const QVariant v = m_presets->valueForKey(key, m_presets->defaultPreset(), true);
    // Setting by property name routes the value through the property's setter and so through
    // setValueAndUpdate.
    if (v.isValid())
        setValue(property, v.toDouble());
}

void FWTSidebarRecordingTiltShiftController::resetSaturationAction(QObject*) {
    resetFromDefault(FWTTiltShiftSaturationKey, m_saturation, QStringLiteral("saturationValue"));
}

void FWTSidebarRecordingTiltShiftController::resetBrightnessAction(QObject*) {
    resetFromDefault(FWTTiltShiftBrightnessKey, m_brightness, QStringLiteral("brightnessValue"));
}

void FWTSidebarRecordingTiltShiftController::resetContrastAction(QObject*) {
    resetFromDefault(FWTTiltShiftContrastKey, m_contrast, QStringLiteral("contrastValue"));
}

void FWTSidebarRecordingTiltShiftController::resetIntensityAction(QObject*) {
    resetFromDefault(FWTTiltShiftIntensityKey, m_intensity, QStringLiteral("intensityValue"));
}

void FWTSidebarRecordingTiltShiftController::resetRadiusAction(QObject*) {
    resetFromDefault(FWTTiltShiftRadiusKey, m_radius, QStringLiteral("radiusValue"));
}

// Resets the two vectors and blur distance, which have no sliders, from the default preset; values
// that are missing or do not parse are left as they are.
void FWTSidebarRecordingTiltShiftController::resetBlurAction(QObject*) {
    const FWTPresets::PresetPtr defaults = m_presets->defaultPreset();
    QPointF v;
    if (parseVectorString(m_presets->valueForKey(FWTTiltShiftVectorOneKey, defaults, true).toString(), &v))
        setVectorOne(v);
    if (parseVectorString(m_presets->valueForKey(FWTTiltShiftVectorTwoKey, defaults, true).toString(), &v))
        setVectorTwo(v);
    const QVariant blur = m_presets->valueForKey(FWTTiltShiftBlurDistanceKey, defaults, true);
    if (blur.isValid())
        setBlurDistance(blur.toDouble());
    postNotification(FWTSidebarRecordingTiltShiftControllerPresetDidChange);
}

void FWTSidebarRecordingTiltShiftController::saveAsPresetAction(QObject*) {
    m_presetController->showCreatePresetSheetForWindow(isViewLoaded() ? view()->window() : nullptr);
}

void FWTSidebarRecordingTiltShiftController::exportSettingsAction(QObject*) {
    m_presetController->showExportPresetSheetWithMessage(text("Export Tilt Shift Settings"),
                                                         isViewLoaded() ? view()->window() : nullptr);
}

void FWTSidebarRecordingTiltShiftController::managePresetsAction(QObject*) {
    m_presetController->showManagePresetsSheetForWindow(isViewLoaded() ? view()->window() : nullptr);
}

QList<FWTSlider*> FWTSidebarRecordingTiltShiftController::sliders() const {
    QList<FWTSlider*> list;
    // Returns the sliders in ResetActions order.
    for (const auto& slider : m_sliders)
        list.append(slider.data());
    return list;
}

bool FWTSidebarRecordingTiltShiftController::eventFilter(QObject* watched, QEvent* event) {
    // A Command (Ctrl) double click resets a slider through its context-menu action.
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* slider = qobject_cast<FWTSlider*>(watched);
        if (slider && mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)
            && slider->menuItemTarget()) {
            QString action = slider->menuItemAction();
            // The Reset item's selector ends in a colon, for example "resetRadiusAction:"; the
            // colon is dropped to get the method name, which is invoked with the slider as its
            // QObject* argument.
            action.chop(action.endsWith(u':') ? 1 : 0);
            QMetaObject::invokeMethod(slider->menuItemTarget(), action.toLatin1().constData(), Q_ARG(QObject*, slider));
            // The double click is consumed so the slider does not handle it as well.
            return true;
        }
    }
    return FWTSidebarRecordingTiltShiftControllerInterface::eventFilter(watched, event);
}

void FWTSidebarRecordingTiltShiftController::syncControls() {
    if (m_syncing)
        return;
    m_syncing = true;
    // Order matches m_sliders; sliders show the raw values, untransformed.
    const double values[5] = {m_saturation, m_brightness, m_contrast, m_intensity, m_radius};
    for (int i = 0; i < 5; ++i) {
        if (m_sliders[i])
            m_sliders[i]->setDoubleValue(values[i]);
    }
    if (m_enableBox)
        m_enableBox->setChecked(m_enabled);
    if (m_setupBox)
        m_setupBox->setChecked(m_setupMode);
    m_syncing = false;
}

void FWTSidebarRecordingTiltShiftController::updateUserInterfaceSettings() {
    view();
    // Without valid hardware the controls and switch are hidden and only the information label
    // shows.
    if (m_controls)
        m_controls->setVisible(m_validHardware);
    if (m_enableBox)
        m_enableBox->setVisible(m_validHardware);
    if (m_information)
        m_information->setVisible(!m_validHardware);
    if (auto* section = qobject_cast<FWTSidebarSection*>(view()))
        section->updateHeight();
    // The settings-loaded notification is posted only when the effect can run.
    if (m_validHardware)
        postNotification(FWTSidebarRecordingTiltShiftControllerSettingsDidLoad);
}

std::unique_ptr<QWidget> FWTSidebarRecordingTiltShiftController::makeView() {
    // A section of the sidebar, opened and closed with the stored "View Expanded".
    auto section = std::make_unique<FWTSidebarSection>(text("Tilt-Shift"));
    section->setObjectName(QStringLiteral("SidebarRecordingTiltShift"));
    // The returned observation is kept so the section keeps following containerViewExpanded for
    // the panel's lifetime.
    m_expandedWatch = section->followExpandedKey(this, QStringLiteral("containerViewExpanded"));
    QWidget* content = section->contentView();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* top = new QHBoxLayout;
    m_enableBox = new QCheckBox(text("Enable"), content);
    connect(m_enableBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            setTiltShiftEnabled(on);
    });
    auto* actions = new QToolButton(content);
    actions->setText(QStringLiteral("⚙"));
    actions->setPopupMode(QToolButton::InstantPopup);
    actions->setMenu(m_actionMenu.get());
    top->addWidget(m_enableBox);
    top->addStretch();
    top->addWidget(actions);
    layout->addLayout(top);

    m_controls = new QWidget(content);
    auto* form = new QFormLayout(m_controls);
    form->setContentsMargins(0, 0, 0, 0);
    m_setupBox = new QCheckBox(text("Show Handles"), m_controls);
    // Toggles made by syncControls are ignored; only user toggles reach the setter.
    connect(m_setupBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            setSetupModeEnabled(on);
    });
    form->addRow(m_setupBox);
    struct Row {
        const char* title;
        double low, high;
        const char* property;
    };
    // Slider ranges in the stored units; the row order must match ResetActions and the values
    // array in syncControls.
    const Row rows[5] = {{"Saturation", 0.0, 3.0, "saturationValue"},
                         {"Brightness", -0.5, 0.5, "brightnessValue"},
                         {"Contrast", 0.25, 2.5, "contrastValue"},
                         {"Sharpening", 0.0, 2.0, "intensityValue"},
                         {"Radius", 0.0, 20.0, "radiusValue"}};
    for (int i = 0; i < 5; ++i) {
        auto* slider = new FWTSlider(m_controls);
        slider->setMinValue(rows[i].low);
        slider->setMaxValue(rows[i].high);
        slider->setMenuItemTitle(text("Reset"), this, QString::fromLatin1(ResetActions[i]));
        // Lets eventFilter catch Ctrl double clicks on the slider.
        slider->installEventFilter(this);
        const QString property = QString::fromLatin1(rows[i].property);
        // Slider values are written by property name, so each one passes through its property
        // setter and valueDidChange.
        connect(slider, &FWTSlider::doubleValueChanged, this, [this, property](double v) {
            if (!m_syncing)
                setValue(property, v);
        });
        m_sliders[i] = slider;
        form->addRow(text(rows[i].title), slider);
    }
    layout->addWidget(m_controls);
    // Shown in place of the controls when the hardware cannot run the effect.
    m_information = new QLabel(text("The tilt-shift effect needs graphics hardware this computer lacks."), content);
    m_information->setWordWrap(true);
    layout->addWidget(m_information);
    m_information->setVisible(!m_validHardware);
    m_controls->setVisible(m_validHardware);
    m_enableBox->setVisible(m_validHardware);
    syncControls();
    section->updateHeight();
    return section;
}
