/*
 * Keeps a tint (red, green and blue factors), a saturation, a gamma and an on/off switch, and
 * pushes them into a preview texture's colour matrix and gamma power. Setters store through
 * setKeyValue and, when it reports a change, call updateColorCorrection, which unticks any ticked
 * preset, mirrors the values into the widgets through syncControls and then writes the texture.
 * Presets arrive through an action menu built by FWTEffectPanelSupport; applyPresetAction applies
 * the values first and ticks the item afterwards, because every update unticks. The colour-wheel
 * pop-over sends its tint back through a delegate callback. Widgets exist only after makeView and
 * are held by QPointer, so each use checks them for null.
 */
#include "FWTSidebarRecordingColorCorrectionController.h"

#include "FWTColorCorrectionPopOverController.h"
#include "FWTColorCorrectionPreset.h"
#include "FWTColorNaming.h"
#include "FWTColorSliderTransformer.h"
#include "FWTEffectPanelSupport.h"
#include "FWTGammaSliderTransformer.h"
#include "FWTPresetController.h"
#include "FWTSidebarSection.h"
#include "FWTSlider.h"

#include "DXPreviewTexture.h"
#include "ImageFilters.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Looks up key in the FWTDocument string table, passing the key itself as the last argument as
// well.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key), QString::fromUtf8(key));
}

} // namespace

// A null presets pointer falls back to the shared colour-correction presets, so m_presets is never
// null afterwards.
FWTSidebarRecordingColorCorrectionController::FWTSidebarRecordingColorCorrectionController(FWTPresets* presets)
    : FWTSidebarRecordingColorCorrectionControllerInterface(QStringLiteral("SidebarRecordingColorCorrection")),
      m_presets(presets ? presets : &FWTColorCorrectionPresets::sharedPresets()) {
    // The preset controller is handed a callback rather than a snapshot, so saving or exporting
    // reads the values current at that moment.
    m_presetController =
        std::make_unique<FWTPresetController>(m_presets, [this] { return currentSettingsDictionary(); });
    // The command actions are parented to the menu, which therefore owns and deletes them.
    m_actionMenu = std::make_unique<QMenu>();
    QAction* saveAs = new QAction(text("Save as Preset…"), m_actionMenu.get());
    connect(saveAs, &QAction::triggered, this, [this] { saveAsPresetAction(); });
    QAction* exportItem = new QAction(text("Export Settings…"), m_actionMenu.get());
    connect(exportItem, &QAction::triggered, this, [this] { exportSettingsAction(); });
    QAction* manage = new QAction(text("Manage Presets…"), m_actionMenu.get());
    connect(manage, &QAction::triggered, this, [this] { managePresetsAction(); });
    // These fixed commands are handed to every menu rebuild, so they stay in the menu beside the
    // presets.
    m_commands = {saveAs, exportItem, manage};
    updateActionMenu();
}

// Removes this object's observers so no notification block runs against a destroyed controller.
FWTSidebarRecordingColorCorrectionController::~FWTSidebarRecordingColorCorrectionController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// An injected provider takes priority; otherwise the texture of the window's selected source is
// used. The result can be null, and callers check it.
DXPreviewTexture* FWTSidebarRecordingColorCorrectionController::previewTexture() const {
    if (m_previewProvider)
        return m_previewProvider();
    return FWTEffectPanelSupport::selectedPreviewTexture(windowController());
}

// The texture is only touched when setKeyValue returns true, that is when the stored value
// changed.
void FWTSidebarRecordingColorCorrectionController::setEnableColorCorrection(bool on) {
    if (setKeyValue(QStringLiteral("enableColorCorrection"), m_enabled, on))
        updateColorCorrection();
}

void FWTSidebarRecordingColorCorrectionController::setSaturationFactor(double value) {
    if (setKeyValue(QStringLiteral("saturationFactor"), m_saturation, value))
        updateColorCorrection();
}

void FWTSidebarRecordingColorCorrectionController::setGammaFactor(double value) {
    if (setKeyValue(QStringLiteral("gammaFactor"), m_gamma, value))
        updateColorCorrection();
}

QString FWTSidebarRecordingColorCorrectionController::tintButtonTitle() const {
    return FWTColorNaming::tintTitle(m_red, m_green, m_blue);
}

// Unticks every action in the menu, the fixed commands included, and forgets the selection.
void FWTSidebarRecordingColorCorrectionController::resetPresetMenuItems() {
    for (QAction* item : m_actionMenu->actions())
        item->setChecked(false);
    m_selectedPresetItem = nullptr;
}

void FWTSidebarRecordingColorCorrectionController::updateColorCorrection() {
    // Any change, including one made by a preset, unticks the preset; applyPresetAction re-ticks
    // its item after this runs.
    if (m_selectedPresetItem) {
        m_selectedPresetItem->setChecked(false);
        m_selectedPresetItem = nullptr;
    }
    // Controls are synced before the texture check, so the widgets follow the values even when no
    // source is selected.
    syncControls();
    DXPreviewTexture* texture = previewTexture();
    if (!texture)
        return;
    // While switched off every factor becomes 1.0, which is the identity: red 1.4 with the switch
    // off is sent as (1, 1, 1) with saturation 1.
    const bool on = m_enabled;
    const double s = on ? m_saturation : 1.0;
    // A gamma of 0 or less (or not a number) has no meaning; it leaves the picture as it is.
    const double gamma = on && std::isfinite(m_gamma) && m_gamma > 0 ? m_gamma : 1.0;
    texture->setColorCorrectionMatrix(
        imaging::colorCorrectionMatrix(on ? m_red : 1.0, on ? m_green : 1.0, on ? m_blue : 1.0, s));
    texture->setGammaPower(gamma);
    texture->updateTexture();
}

// A null preset changes nothing. A key missing from the preset reads as an invalid variant and
// becomes 1.0, the neutral value.
void FWTSidebarRecordingColorCorrectionController::applySettingsFromPreset(const FWTPresets::PresetPtr& preset) {
    if (!preset)
        return;
    auto value = [&](const QString& key) {
        const QVariant v = m_presets->valueForKey(key, preset, true);
        return v.isValid() ? v.toDouble() : 1.0;
    };
    m_red = value(FWTColorCorrectionRedKey);
    m_green = value(FWTColorCorrectionGreenKey);
    m_blue = value(FWTColorCorrectionBlueKey);
    // The return values of setKeyValue are ignored because updateColorCorrection below runs once
    // whatever changed.
    setKeyValue(QStringLiteral("saturationFactor"), m_saturation, value(FWTColorCorrectionSaturationKey));
    setKeyValue(QStringLiteral("gammaFactor"), m_gamma, value(FWTColorCorrectionGammaKey));
    updateColorCorrection();
    // An open pop-over is given the new tint so its wheel matches the values just applied.
    if (m_popOver)
        m_popOver->useFactors(m_red, m_green, m_blue);
}

// The switch state is not part of a preset; the dictionary is tagged with the custom preset ID.
QVariantMap FWTSidebarRecordingColorCorrectionController::currentSettingsDictionary() const {
    return {{FWTColorCorrectionRedKey, m_red},     {FWTColorCorrectionGreenKey, m_green},
            {FWTColorCorrectionBlueKey, m_blue},   {FWTColorCorrectionSaturationKey, m_saturation},
            {FWTColorCorrectionGammaKey, m_gamma}, {FWTPresetIDKey, FWTColorCorrectionCustomPresetID}};
}

// Maps stored state names to property names; the expanded flag and the switch are stored as well
// as the five factors.
FWTStateArchiving::KeyTable FWTSidebarRecordingColorCorrectionController::documentStateKeysDict() const {
    return {{QStringLiteral("View Expanded"), QStringLiteral("containerViewExpanded")},
            {QStringLiteral("SaturationFactor"), QStringLiteral("saturationFactor")},
            {QStringLiteral("GammaFactor"), QStringLiteral("gammaFactor")},
            {QStringLiteral("RedFactor"), QStringLiteral("redFactor")},
            {QStringLiteral("GreenFactor"), QStringLiteral("greenFactor")},
            {QStringLiteral("BlueFactor"), QStringLiteral("blueFactor")},
            {QStringLiteral("EnableColorCorrection"), QStringLiteral("enableColorCorrection")}};
}

void FWTSidebarRecordingColorCorrectionController::saveToDict(QVariantMap& target) const {
    FWTSidebarRecordingColorCorrectionControllerInterface::saveToDict(target);
    // User presets are written to user defaults whenever the document state is saved.
    m_presets->saveUserPresetsToUserDefaults();
}

void FWTSidebarRecordingColorCorrectionController::restoreFromDict(const QVariantMap& source) {
    // Resetting first means a factor absent from source ends at 1.0 rather than keeping the
    // previous document's value; the switch is not reset here.
    m_red = m_green = m_blue = 1.0;
    m_saturation = m_gamma = 1.0;
    FWTSidebarRecordingColorCorrectionControllerInterface::restoreFromDict(source);
    updateColorCorrection();
}

void FWTSidebarRecordingColorCorrectionController::setup() {
    FWTSidebarRecordingColorCorrectionControllerInterface::setup();
    updateActionMenu();
    updateColorCorrection();
}

void FWTSidebarRecordingColorCorrectionController::cleanup() {
    // Dismissing the pop-over stops its delegate from writing tint into a panel that is being torn
    // down.
    m_presetController->cleanup();
    if (m_popOver)
        m_popOver->dismiss();
    FWTSidebarRecordingColorCorrectionControllerInterface::cleanup();
}

void FWTSidebarRecordingColorCorrectionController::registerForNotifications() {
    FWTSidebarRecordingColorCorrectionControllerInterface::registerForNotifications();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, FWTSelectedDeviceDidChange, nullptr,
                       [this](const platform::Notification&) { updateColorCorrection(); });
    center.addObserver(
        this, FWTPresetControllerPresetsDidChangeNotification, nullptr, [this](const platform::Notification& n) {
            auto* sender = qobject_cast<FWTPresetController*>(n.object);
            // Only preset changes of the same preset class rebuild the menu, so other panels'
            // preset edits are ignored.
            if (sender && sender->presets() && sender->presets()->presetClass() == m_presets->presetClass())
                updateActionMenu();
        });
    // The connection is kept so unregisterForNotifications can disconnect exactly this watch.
    m_sourceWatch =
        FWTEffectPanelSupport::watchSelectedSource(windowController(), this, [this] { updateColorCorrection(); });
}

void FWTSidebarRecordingColorCorrectionController::unregisterForNotifications() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(m_sourceWatch);
    FWTSidebarRecordingColorCorrectionControllerInterface::unregisterForNotifications();
}

void FWTSidebarRecordingColorCorrectionController::updateActionMenu() {
    // The ticked item is forgotten before the menu is rebuilt, so no tick carries over to the new
    // items.
    m_selectedPresetItem = nullptr;
    FWTEffectPanelSupport::rebuildPresetMenu(
        m_actionMenu.get(), *m_presets, this,
        [this](const FWTPresets::PresetPtr&, QAction* item) { applyPresetAction(item); }, m_commands);
}

void FWTSidebarRecordingColorCorrectionController::applyPresetAction(QAction* item) {
    // Order matters: unticking all items, then applying (which unticks again), then ticking leaves
    // only the chosen item ticked.
    resetPresetMenuItems();
    applySettingsFromPreset(FWTEffectPanelSupport::presetOfItem(item));
    if (item) {
        item->setChecked(true);
        m_selectedPresetItem = item;
    }
}

void FWTSidebarRecordingColorCorrectionController::openColorWheelPopUp(QObject* sender) {
    // A second click while the pop-over is shown closes it instead of opening another.
    if (m_popOver && m_popOver->isShown()) {
        m_popOver->dismiss();
        return;
    }
    // A new pop-over replaces any earlier one and starts from the current tint.
    m_popOver = std::make_unique<FWTColorCorrectionPopOverController>();
    m_popOver->useFactors(m_red, m_green, m_blue);
    // The first delegate entry receives each tint picked on the wheel; the second entry is left
    // empty.
    m_popOver->setDelegate({[this](double r, double g, double b) {
                                m_red = r;
                                m_green = g;
                                m_blue = b;
                                updateColorCorrection();
                            },
                            {}});
    // A sender that is not a widget, or none, anchors the pop-over on the tint button.
    auto* anchor = qobject_cast<QWidget*>(sender);
    m_popOver->presentOnView(anchor ? anchor : m_colorButton.data());
}

void FWTSidebarRecordingColorCorrectionController::saveAsPresetAction(QObject*) {
    // The sheet is attached to the panel's window when the view is loaded and to no window
    // otherwise.
    m_presetController->showCreatePresetSheetForWindow(isViewLoaded() ? view()->window() : nullptr);
}

void FWTSidebarRecordingColorCorrectionController::exportSettingsAction(QObject*) {
    m_presetController->showExportPresetSheetWithMessage(text("Export Color Correction Settings"),
                                                         isViewLoaded() ? view()->window() : nullptr);
}

void FWTSidebarRecordingColorCorrectionController::managePresetsAction(QObject*) {
    m_presetController->showManagePresetsSheetForWindow(isViewLoaded() ? view()->window() : nullptr);
}

// The switch is left as it is; updateColorCorrection runs once for each reset call.
void FWTSidebarRecordingColorCorrectionController::resetAllSettings(QObject*) {
    setSaturationFactor(1.0);
    setGammaFactor(1.0);
    resetColorTint();
}

void FWTSidebarRecordingColorCorrectionController::resetColorTint(QObject*) {
    m_red = m_green = m_blue = 1.0;
    if (m_popOver)
        m_popOver->useFactors(1.0, 1.0, 1.0);
    updateColorCorrection();
}

void FWTSidebarRecordingColorCorrectionController::resetSaturation(QObject*) {
    // Assigns directly rather than through setKeyValue, then refreshes texture and widgets.
    m_saturation = 1.0;
    updateColorCorrection();
}

void FWTSidebarRecordingColorCorrectionController::resetGamma(QObject*) {
    m_gamma = 1.0;
    updateColorCorrection();
}

void FWTSidebarRecordingColorCorrectionController::syncControls() {
    // The guard stops re-entry, and the widget handlers check m_syncing, so values written here do
    // not flow back into the setters.
    if (m_syncing)
        return;
    m_syncing = true;
    if (m_colorButton)
        m_colorButton->setText(tintButtonTitle());
    if (m_enableBox)
        m_enableBox->setChecked(m_enabled);
    if (m_saturationSlider)
        m_saturationSlider->setDoubleValue(FWTColorSliderTransformer().transformedValue(m_saturation).toDouble());
    if (m_gammaSlider) {
        const QVariant position = FWTGammaSliderTransformer().transformedValue(m_gamma);
        // A gamma the transformer cannot map puts the slider at position 0.
        m_gammaSlider->setDoubleValue(position.isValid() ? position.toDouble() : 0.0);
    }
    m_syncing = false;
}

std::unique_ptr<QWidget> FWTSidebarRecordingColorCorrectionController::makeView() {
    // A section of the sidebar, opened and closed with the stored "View Expanded".
    auto section = std::make_unique<FWTSidebarSection>(text("Color Correction"));
    section->setObjectName(QStringLiteral("SidebarRecordingColorCorrection"));
    // The returned observation is kept so the section keeps following containerViewExpanded for
    // the panel's lifetime.
    m_expandedWatch = section->followExpandedKey(this, QStringLiteral("containerViewExpanded"));
    QWidget* content = section->contentView();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 4, 8, 4);
    auto* top = new QHBoxLayout;
    m_enableBox = new QCheckBox(text("Enable"), content);
    // Toggles made by syncControls are ignored; only user toggles reach the setter.
    connect(m_enableBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            setEnableColorCorrection(on);
    });
    auto* actions = new QToolButton(content);
    actions->setText(QStringLiteral("⚙"));
    actions->setPopupMode(QToolButton::InstantPopup);
    actions->setMenu(m_actionMenu.get());
    top->addWidget(m_enableBox);
    top->addStretch();
    top->addWidget(actions);
    layout->addLayout(top);

    auto* form = new QFormLayout;
    m_colorButton = new QPushButton(content);
    m_colorButton->setObjectName(QStringLiteral("buttonColorCorrection"));
    connect(m_colorButton, &QPushButton::clicked, this, [this] { openColorWheelPopUp(m_colorButton); });
    form->addRow(text("Tint"), m_colorButton);

    // Each slider gets a Reset context-menu item that names a slot of this controller by selector
    // string.
    auto makeSlider = [&](double low, double high, const char* resetAction) {
        auto* slider = new FWTSlider(content);
        slider->setMinValue(low);
        slider->setMaxValue(high);
        slider->setMenuItemTitle(text("Reset"), this, QString::fromLatin1(resetAction));
        return slider;
    };
    // Saturation slider positions run from 0 to 2 and are turned back into factors by the colour
    // transformer.
    m_saturationSlider = makeSlider(0.0, 2.0, "resetSaturation:");
    connect(m_saturationSlider, &FWTSlider::doubleValueChanged, this, [this](double position) {
        if (!m_syncing)
            setSaturationFactor(FWTColorSliderTransformer().reverseTransformedValue(position).toDouble());
    });
    form->addRow(text("Saturation"), m_saturationSlider);
    // Gamma slider positions run from -1.5 to 1.5; a position with no valid reverse value is
    // ignored.
    m_gammaSlider = makeSlider(-1.5, 1.5, "resetGamma:");
    connect(m_gammaSlider, &FWTSlider::doubleValueChanged, this, [this](double position) {
        const QVariant gamma = FWTGammaSliderTransformer().reverseTransformedValue(position);
        if (!m_syncing && gamma.isValid())
            setGammaFactor(gamma.toDouble());
    });
    form->addRow(text("Gamma"), m_gammaSlider);
    layout->addLayout(form);
    // Widgets are filled with the current values before the section is first shown.
    syncControls();
    section->updateHeight();
    return section;
}
