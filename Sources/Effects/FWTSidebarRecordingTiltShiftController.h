/*
 * Holds the tilt-shift panel's state as Qt properties over plain fields and connects it to
 * presets, the document and the preview. Each double setter hands its property name and field to
 * the private setValueAndUpdate, while the focus vectors and the two switches have their own
 * setters. A change still waiting for the filters shows as the m_coalesced timer running, which
 * isUpdatePending reports. The preview texture comes from a provider the owner installs. Settings
 * enter through applySettingsFromPreset and restoreFromDict and leave through
 * currentSettingsDictionary and saveToDict.
 */
#pragma once
// The recording sidebar's tilt-shift panel: on or off, colour controls (saturation,
// brightness, contrast), sharpening (intensity, radius per 1920 pixels of width), the two
// focus points and the blur distance. It writes them into the tilt-shift step of the
// selected source's preview texture, offers the tilt-shift presets, keeps its values with
// the document, and tells the compositor when settings were loaded or a preset applied
// (the handles follow). On graphics hardware that cannot run the effect it shows a note in
// place of its controls.
//
// The values start from the default preset's, so the filters never see unset values; bursts
// of changes reach the filters once per turn of the event loop.
#include "FWTCompositorParts.h"
#include "FWTPresets.h"

#include "Observation.h"

#include "TiltShiftRecipe.h"

#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class DXPreviewTexture;
class FWTPresetController;
class FWTSlider;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;

// Each notification name's text is the same as its constant's name, so observers can match on
// either the constant or the literal text.
inline const QString FWTSidebarRecordingTiltShiftControllerSettingsDidLoad =
    QStringLiteral("FWTSidebarRecordingTiltShiftControllerSettingsDidLoad");
inline const QString FWTSidebarRecordingTiltShiftControllerPresetDidChange =
    QStringLiteral("FWTSidebarRecordingTiltShiftControllerPresetDidChange");

class FWTSidebarRecordingTiltShiftController : public FWTSidebarRecordingTiltShiftControllerInterface {
    Q_OBJECT
    Q_PROPERTY(bool runsOnValidHardware READ isRunningOnValidHardware)
    Q_PROPERTY(bool setupModeEnabled READ isSetupModeEnabled WRITE setSetupModeEnabled)
    Q_PROPERTY(bool tiltShiftEnabled READ isTiltShiftEnabled WRITE setTiltShiftEnabled)
    Q_PROPERTY(double saturationValue READ saturationValue WRITE setSaturationValue)
    Q_PROPERTY(double brightnessValue READ brightnessValue WRITE setBrightnessValue)
    Q_PROPERTY(double contrastValue READ contrastValue WRITE setContrastValue)
    Q_PROPERTY(double intensityValue READ intensityValue WRITE setIntensityValue)
    Q_PROPERTY(double radiusValue READ radiusValue WRITE setRadiusValue)
    Q_PROPERTY(double blurDistance READ blurDistance WRITE setBlurDistance)
    Q_PROPERTY(QPointF vectorOne READ vectorOne WRITE setVectorOne)
    Q_PROPERTY(QPointF vectorTwo READ vectorTwo WRITE setVectorTwo)

public:
    // Both arguments are optional: the hardware flag is then false and the presets pointer null,
    // and m_presets holds whatever pointer is given as a plain pointer.
    explicit FWTSidebarRecordingTiltShiftController(bool runsOnValidHardware = false, FWTPresets* presets = nullptr);
    ~FWTSidebarRecordingTiltShiftController() override;

    // Replaces any earlier provider; the callable is stored, not called here, so whatever it
    // captures has to stay valid for as long as the panel may use it.
    void setPreviewTextureProvider(std::function<DXPreviewTexture*()> provider) {
        m_previewProvider = std::move(provider);
    }

    bool isRunningOnValidHardware() const { return m_validHardware; }
    bool isSetupModeEnabled() const { return m_setupMode; }
    void setSetupModeEnabled(bool on);
    bool isTiltShiftEnabled() const { return m_enabled; }
    void setTiltShiftEnabled(bool on);
    double saturationValue() const { return m_saturation; }
    // Each double setter passes the exact Q_PROPERTY name along with the field it writes, so
    // renaming a property means changing this string too.
    void setSaturationValue(double v) { setValueAndUpdate(QStringLiteral("saturationValue"), m_saturation, v); }
    double brightnessValue() const { return m_brightness; }
    void setBrightnessValue(double v) { setValueAndUpdate(QStringLiteral("brightnessValue"), m_brightness, v); }
    double contrastValue() const { return m_contrast; }
    void setContrastValue(double v) { setValueAndUpdate(QStringLiteral("contrastValue"), m_contrast, v); }
    double intensityValue() const { return m_intensity; }
    void setIntensityValue(double v) { setValueAndUpdate(QStringLiteral("intensityValue"), m_intensity, v); }
    double radiusValue() const { return m_radius; }
    void setRadiusValue(double v) { setValueAndUpdate(QStringLiteral("radiusValue"), m_radius, v); }
    double blurDistance() const { return m_blurDistance; }
    void setBlurDistance(double v) { setValueAndUpdate(QStringLiteral("blurDistance"), m_blurDistance, v); }
    QPointF vectorOne() const { return m_vectorOne; }
    // The focus vectors are QPointF rather than double, so they cannot use the double-only
    // setValueAndUpdate and have their own setters.
    void setVectorOne(QPointF v);
    QPointF vectorTwo() const { return m_vectorTwo; }
    void setVectorTwo(QPointF v);

    // The settings the filters get.
    imaging::TiltShiftSettings filterSettings() const;
    void updateTiltShift();
    // True only while the m_coalesced timer is active.
    bool isUpdatePending() const { return m_coalesced.isActive(); }
    void applySettingsFromPreset(const FWTPresets::PresetPtr& preset);
    QVariantMap currentSettingsDictionary() const;

    // "[x y]", the vector strings of the stored state and presets; false for other text.
    static QString vectorString(QPointF v);
    // v receives the parsed point; the result says whether the text had the bracketed form.
    static bool parseVectorString(const QString& text, QPointF* v);

    FWTPresetController* presetController() const { return m_presetController.get(); }
    QMenu* actionMenu() const { return m_actionMenu.get(); }
    // Being a QPointer, this returns null once the selected menu action has been deleted.
    QAction* selectedPresetMenuItem() const { return m_selectedPresetItem; }
    QList<FWTSlider*> sliders() const;

    void updateUserInterfaceSettings() override;
    KeyTable documentStateKeysDict() const override;
    void saveToDict(QVariantMap& target) const override;
    void restoreFromDict(const QVariantMap& source) override;
    void setup() override;
    void cleanup() override;
    void registerForNotifications() override;
    void unregisterForNotifications() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // The sender defaults to null, so each action can also be called directly from code.
    void resetAllAction(QObject* sender = nullptr);
    void resetSaturationAction(QObject* sender = nullptr);
    void resetBrightnessAction(QObject* sender = nullptr);
    void resetContrastAction(QObject* sender = nullptr);
    void resetIntensityAction(QObject* sender = nullptr);
    void resetRadiusAction(QObject* sender = nullptr);
    void resetBlurAction(QObject* sender = nullptr);
    void applyPresetAction(QAction* item);
    void saveAsPresetAction(QObject* sender = nullptr);
    void exportSettingsAction(QObject* sender = nullptr);
    void managePresetsAction(QObject* sender = nullptr);

protected:
    std::unique_ptr<QWidget> makeView() override;

private:
    void setValueAndUpdate(const QString& key, double& field, double value);
    void valueDidChange();
    void scheduleUpdate();
    void sourceOrSwitchDidChange();
    void updatePresetsMenu();
    void resetFromDefault(const QString& key, double& field, const QString& property);
    void syncControls();
    DXPreviewTexture* previewTexture() const;
    void postNotification(const QString& name);

    // Has no initialiser, so only the constructor gives it a value.
    bool m_validHardware;
    bool m_setupMode = false;
    bool m_enabled = false;
    double m_saturation = 1.0;
    double m_brightness = 0.0;
    double m_contrast = 1.0;
    double m_intensity = 0.5;
    double m_radius = 4.0;
    double m_blurDistance = 1.0;
    // Normalised focus points; by default they run diagonally from one corner of the picture to
    // the opposite corner.
    QPointF m_vectorOne{0, 0};
    QPointF m_vectorTwo{1, 1};
    bool m_applyingPreset = false;
    bool m_syncing = false;
    FWTPresets* m_presets;
    std::unique_ptr<FWTPresetController> m_presetController;
    std::unique_ptr<QMenu> m_actionMenu;
    QList<QAction*> m_commands;
    QPointer<QAction> m_selectedPresetItem;
    std::function<DXPreviewTexture*()> m_previewProvider;
    // The handle is kept so the source-change connection can be disconnected later.
    QMetaObject::Connection m_sourceWatch;
    platform::Observation m_expandedWatch;
    QTimer m_coalesced;
    // Guarded pointers into the widget tree that makeView hands to its caller; they become null
    // when those widgets are destroyed, so check them before use.
    QPointer<QCheckBox> m_enableBox;
    QPointer<QCheckBox> m_setupBox;
    QPointer<QWidget> m_controls;
    QPointer<QLabel> m_information;
    // Exactly five slider slots, each guarded like the widgets above.
    QPointer<FWTSlider> m_sliders[5];
};
