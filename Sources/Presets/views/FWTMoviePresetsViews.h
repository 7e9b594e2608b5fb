#pragma once
// The preset views: the accessory of the new-document save panel (choose a preset, fill in
// what it leaves open) and the summary view of the document-settings sheet. The field
// views are stacked one below the other; a field the chosen preset already fills shows as
// a line of its summary instead of as an editor.
#include "FWTMoviePreset.h"
#include "FWTMoviePresets.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;

inline const QString FWTMoviePresetsViewSelectionDidChange = QStringLiteral("FWTMoviePresetsViewSelectionDidChange");
inline const QString FWTMoviePresetsViewSizeDidChange = QStringLiteral("FWTMoviePresetsViewSizeDidChange");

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

    QWidget* savePanelAccessoryView();
    QWidget* documentSettingsView();
    void rebuildSavePanelAccessoryView();
    void addMoviePresetViewsToView(QWidget* container, bool onlyEmptyFields, const QStringList* onlyKeys);
    QPoint addPresetView(QWidget* view, FWTMoviePreset* preset, const QString& key, bool onlyEmptyFields,
                         const QStringList* onlyKeys, QPoint point, QWidget* container, const QVariant& defaultValue,
                         const QString& descriptionFormat);
    void checkDefaultValue(const QVariant& defaultValue, const QString& key, FWTMoviePreset* preset);
    void cleanup();

    // The field views, for the sheets and tests.
    QWidget* presetResolutionView() const { return m_resolution; }
    QWidget* presetFrameRateView() const { return m_frameRate; }
    QWidget* presetTimecodeView() const { return m_timecode; }
    QWidget* presetAspectRatioView() const { return m_aspectRatio; }
    QWidget* presetErrorView() const { return m_error; }

private:
    QWidget* makeField(const QString& title, QWidget* editor);
    void buildViews();
    void fillEditors();
    void chooseArrangedObject(int index);

    std::unique_ptr<FWTMoviePresets> m_ownModel;
    FWTMoviePresets* m_model = nullptr;
    FWTMoviePresets::PresetList m_arranged;
    std::shared_ptr<FWTMoviePreset> m_selectedDocumentPreset;
    std::shared_ptr<FWTMoviePreset> m_selectedDocumentSetting;
    bool m_needsErrorView = false;

    // Field views; guarded, because a sheet may delete a view holding them.
    // Owned by m_pool until placed in a container (the same views serve both containers).
    std::unique_ptr<QWidget> m_pool;
    std::unique_ptr<QWidget> m_saveDialogOwner;
    QWidget* m_saveDialogView = nullptr;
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
