#pragma once
// The recording sidebar's colour-correction panel: a tint chosen on the colour wheel, a
// saturation and a gamma, applied to the live picture and to every captured frame through
// the colour-matrix and gamma steps of the selected source's preview texture. The tint
// button is titled with a plain-language name of the tint. Settings can be saved as, and
// applied from, colour-correction presets; the values are kept in the document state.
#include "FWTCompositorParts.h"
#include "FWTPresets.h"

#include "Observation.h"

#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

class DXPreviewTexture;
class FWTColorCorrectionPopOverController;
class FWTPresetController;
class FWTSlider;
class QAction;
class QCheckBox;
class QMenu;
class QPushButton;

class FWTSidebarRecordingColorCorrectionController : public FWTSidebarRecordingColorCorrectionControllerInterface {
    Q_OBJECT
    Q_PROPERTY(bool enableColorCorrection READ isColorCorrectionEnabled WRITE setEnableColorCorrection)
    Q_PROPERTY(double redFactor READ redFactor WRITE setRedFactor)
    Q_PROPERTY(double greenFactor READ greenFactor WRITE setGreenFactor)
    Q_PROPERTY(double blueFactor READ blueFactor WRITE setBlueFactor)
    Q_PROPERTY(double saturationFactor READ saturationFactor WRITE setSaturationFactor)
    Q_PROPERTY(double gammaFactor READ gammaFactor WRITE setGammaFactor)

public:
    explicit FWTSidebarRecordingColorCorrectionController(FWTPresets* presets = nullptr);
    ~FWTSidebarRecordingColorCorrectionController() override;

    // Tests hand in the texture; by default it is the selected source's.
    void setPreviewTextureProvider(std::function<DXPreviewTexture*()> provider) {
        m_previewProvider = std::move(provider);
    }

    bool isColorCorrectionEnabled() const { return m_enabled; }
    void setEnableColorCorrection(bool on);
    double redFactor() const { return m_red; }
    void setRedFactor(double value) { setKeyValue(QStringLiteral("redFactor"), m_red, value); }
    double greenFactor() const { return m_green; }
    void setGreenFactor(double value) { setKeyValue(QStringLiteral("greenFactor"), m_green, value); }
    double blueFactor() const { return m_blue; }
    void setBlueFactor(double value) { setKeyValue(QStringLiteral("blueFactor"), m_blue, value); }
    double saturationFactor() const { return m_saturation; }
    void setSaturationFactor(double value);
    double gammaFactor() const { return m_gamma; }
    void setGammaFactor(double value);

    // Title of the tint button.
    QString tintButtonTitle() const;
    // Writes the values into the preview texture (identity while off) and refreshes the
    // button; unticks a ticked preset.
    void updateColorCorrection();
    void applySettingsFromPreset(const FWTPresets::PresetPtr& preset);
    // The current values as a preset dictionary with "ID".
    QVariantMap currentSettingsDictionary() const;

    FWTPresetController* presetController() const { return m_presetController.get(); }
    QMenu* actionMenu() const { return m_actionMenu.get(); }
    QAction* selectedPresetMenuItem() const { return m_selectedPresetItem; }
    FWTColorCorrectionPopOverController* popOverController() const { return m_popOver.get(); }
    QPushButton* colorButton() const { return m_colorButton; }

    KeyTable documentStateKeysDict() const override;
    void saveToDict(QVariantMap& target) const override;
    void restoreFromDict(const QVariantMap& source) override;
    void setup() override;
    void cleanup() override;
    void registerForNotifications() override;
    void unregisterForNotifications() override;

public slots:
    void openColorWheelPopUp(QObject* sender = nullptr);
    void applyPresetAction(QAction* item);
    void saveAsPresetAction(QObject* sender = nullptr);
    void exportSettingsAction(QObject* sender = nullptr);
    void managePresetsAction(QObject* sender = nullptr);
    void resetAllSettings(QObject* sender = nullptr);
    void resetColorTint(QObject* sender = nullptr);
    void resetSaturation(QObject* sender = nullptr);
    void resetGamma(QObject* sender = nullptr);

protected:
    std::unique_ptr<QWidget> makeView() override;

private:
    void updateActionMenu();
    void resetPresetMenuItems();
    void syncControls();
    DXPreviewTexture* previewTexture() const;

    bool m_enabled = false;
    double m_red = 1.0;
    double m_green = 1.0;
    double m_blue = 1.0;
    double m_saturation = 1.0;
    double m_gamma = 1.0;
    FWTPresets* m_presets;
    std::unique_ptr<FWTPresetController> m_presetController;
    std::unique_ptr<FWTColorCorrectionPopOverController> m_popOver;
    std::unique_ptr<QMenu> m_actionMenu;
    QList<QAction*> m_commands;
    QPointer<QAction> m_selectedPresetItem;
    std::function<DXPreviewTexture*()> m_previewProvider;
    QMetaObject::Connection m_sourceWatch;
    platform::Observation m_expandedWatch;
    bool m_syncing = false;
    QPointer<QCheckBox> m_enableBox;
    QPointer<QPushButton> m_colorButton;
    QPointer<FWTSlider> m_saturationSlider;
    QPointer<FWTSlider> m_gammaSlider;
};
