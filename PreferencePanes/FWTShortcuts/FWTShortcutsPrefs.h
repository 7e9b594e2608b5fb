#pragma once

#include "DXStandardPreferencePane.h"
#include "FWTShortcutsModel.h"
#include "Object.h"

#include <QPointer>

class QAbstractItemDelegate;
class QModelIndex;
class QTreeView;
class FWTShortcutsPrefs;

inline const QString FWTShortcutsPaneIdentifier = QStringLiteral("com.draxo.Framewright.FWTShortcuts");
inline const QString FWTSpeechRecognitionKey = QStringLiteral("Speech Recognition");

// The controller of the outline's rows as the application's hot-key editor reaches it:
// "selection" is the selected shortcut record, whose keys ("Hotkey", ...) it sets.
class FWTShortcutsHotKeyController : public platform::Object {
    Q_OBJECT
public:
    explicit FWTShortcutsHotKeyController(FWTShortcutsPrefs* pane);
    QVariant value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;

private:
    class Selection;
    FWTShortcutsPrefs* m_pane;
    Selection* m_selection;
};

// The Shortcuts pane: the shortcut table as an outline with the speech-recognition switch.
// Whenever "User Shortcuts" or "Speech Recognition" changes, the application applies it at
// once: the menu's key equivalents, then the spoken commands.
class FWTShortcutsPrefs : public DXStandardPreferencePane {
    Q_OBJECT
    Q_PROPERTY(QObject* hotKeyController READ hotKeyController)
public:
    explicit FWTShortcutsPrefs(QObject* parent = nullptr);
    ~FWTShortcutsPrefs() override;

    static void localize();
    QString paneName() const override;
    QString paneToolTip() const override;

    // Opens every category; with at least 3 rows then selects row 1 (the first shortcut).
    void expandAllOutlineViewRows();
    // Removes both defaults, so the factory table and speech setting apply again.
    void resetToDefaults();
    // Whether a row may be selected: records with a type other than "Category".
    bool shouldSelectItem(const QModelIndex& index) const;

    QObject* hotKeyController() const;
    QTreeView* outlineView() const { return m_outlineView; }
    FWTShortcutsModel* model() const { return m_model; }
    QModelIndex selectedRecord() const;

protected:
    std::unique_ptr<QWidget> loadNib(const QString& nibName) override;
    void awakeFromNib() override;

private:
    void setupKeyValueObserving();
    void removeKeyValueObserving();
    void defaultChanged(const QString& key);

    FWTShortcutsModel* m_model = nullptr;
    QTreeView* m_outlineView = nullptr;
    std::unique_ptr<FWTShortcutsHotKeyController> m_hotKeyController;
    QMetaObject::Connection m_observation;
};
