#pragma once
// The preset views: the accessory of the new-document save panel (choose a preset, fill in
// what it leaves open) and the summary view of the document-settings sheet. The field
// views are stacked one below the other; a field the chosen preset already fills shows as
// a line of its summary instead of as an editor.
#include "FWTMoviePreset.h"
#include "FWTMoviePresets.h"
#include "FWTMoviePresetsViewsDelegate.h"
#include "Observation.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QUrl;

inline const QString FWTMoviePresetsViewSelectionDidChange = QStringLiteral("FWTMoviePresetsViewSelectionDidChange");
inline const QString FWTMoviePresetsViewSizeDidChange = QStringLiteral("FWTMoviePresetsViewSizeDidChange");
// The help page on presets, and the book it is in when the application names none.
inline const QString FWTMoviePresetsHelpAnchor = QStringLiteral("set_presets");
inline const QString FWTDefaultHelpBookName = QStringLiteral("framewright");

class FWTMoviePresetsViews : public QObject {
    Q_OBJECT

public:
    // `model` is the store the views offer presets from; without one the views make their own.
    explicit FWTMoviePresetsViews(FWTMoviePresets* model = nullptr, QObject* parent = nullptr);
    ~FWTMoviePresetsViews() override;

    std::shared_ptr<FWTMoviePreset> selectedDocumentPreset() const { return m_selectedDocumentPreset; }
    // Choosing another entry also takes a private copy of it and rebuilds the accessory.
    void setSelectedDocumentPreset(std::shared_ptr<FWTMoviePreset> preset);
    FWTMoviePreset* selectedDocumentSetting() const { return m_selectedDocumentSetting.get(); }
    // Stores a copy, so edits in the views never touch the given preset.
    void setSelectedDocumentSetting(const FWTMoviePreset* preset);
    FWTMoviePreset* moviePresetsDictionary() const { return selectedDocumentSetting(); }
    FWTMoviePresets* moviePresetsModel() const { return m_model; }

    // Not owned: a delegate clears itself before it goes. Setting one registers it for the
    // views' notifications; replacing or clearing it ends that.
    FWTMoviePresetsViewsDelegate* delegate() const { return m_delegate; }
    void setDelegate(FWTMoviePresetsViewsDelegate* delegate);

    QWidget* savePanelAccessoryView();
    QWidget* documentSettingsView();
    void rebuildSavePanelAccessoryView();
    void addMoviePresetViewsToView(QWidget* container, bool onlyEmptyFields, const QStringList* onlyKeys);
    QPoint addPresetView(QWidget* view, FWTMoviePreset* preset, const QString& key, bool onlyEmptyFields,
                         const QStringList* onlyKeys, QPoint point, QWidget* container, const QVariant& defaultValue,
                         const QString& descriptionFormat);
    void checkDefaultValue(const QVariant& defaultValue, const QString& key, FWTMoviePreset* preset);
    void cleanup();

    // Opens the help page on presets in the application's help book.
    void helpButtonPushed();
    // "help:<book>/set_presets", the book named by the application's info.
    static QUrl helpAnchorURL();
    // Taking the size of the camera's pictures is not offered here: the button stays off.
    void inputDeviceResolutionButtonPushed() {}
    bool resolutionButtonEnabled() const { return false; }

    // The field views, for the sheets and tests.
    QWidget* presetResolutionView() const { return m_resolution; }
    QWidget* presetFrameRateView() const { return m_frameRate; }
    QWidget* presetTimecodeView() const { return m_timecode; }
    QWidget* presetAspectRatioView() const { return m_aspectRatio; }
    QWidget* presetErrorView() const { return m_error; }
    QWidget* presetHelpView() const { return m_help; }
    QWidget* presetExportSettingView() const { return m_exportSetting; }
    QWidget* presetPreviewSettingView() const { return m_previewSetting; }

private:
    QWidget* makeField(const QString& title, QWidget* editor);
    QWidget* newContainer();
    void buildViews();
    void fillEditors();
    void chooseArrangedObject(int index);

    std::unique_ptr<FWTMoviePresets> m_ownModel;
    FWTMoviePresets* m_model = nullptr;
    FWTMoviePresets::PresetList m_arranged;
    std::shared_ptr<FWTMoviePreset> m_selectedDocumentPreset;
    std::shared_ptr<FWTMoviePreset> m_selectedDocumentSetting;
    bool m_needsErrorView = false;
    FWTMoviePresetsViewsDelegate* m_delegate = nullptr;
    platform::Observation m_delegateSelectionObservation;
    platform::Observation m_delegateSizeObservation;

    // Field views, owned by m_pool until placed in a container (the same views serve both
    // containers); a container hands them back when it goes, so a sheet may delete it.
    std::unique_ptr<QWidget> m_pool;
    // The accessory; a sheet may take it into its own window, which then owns it.
    QPointer<QWidget> m_saveDialogView;
    QPointer<QWidget> m_startSettingsViews;
    QComboBox* m_presetPopUp = nullptr;
    QLabel* m_summary = nullptr;
    QPointer<QWidget> m_aspectRatio;
    QPointer<QWidget> m_comment;
    QPointer<QLabel> m_commentLabel;
    QWidget* m_commentBox = nullptr;
    QPointer<QWidget> m_commentEditable;
    QPointer<QWidget> m_frameRate;
    QPointer<QWidget> m_name;
    QPointer<QWidget> m_resolution;
    QPointer<QWidget> m_timecode;
    QPointer<QWidget> m_exportSetting;
    QPointer<QWidget> m_previewSetting;
    QPointer<QWidget> m_error;
    QPointer<QLabel> m_errorLabel;
    QPointer<QWidget> m_help;
    QList<QMetaObject::Connection> m_settingConnections;
};
