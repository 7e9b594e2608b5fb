#pragma once
// The document-settings sheet: the preset views' summary of the document's movie preset,
// with Save, Cancel and Revert. Save gives the document the edited preset (an undoable
// change) and announces it; a changed preview setting is announced too and marks the
// document as changed.
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <memory>

class FWTMovieDocumentWindowController;
class FWTMoviePresetsViews;

class QVBoxLayout;

class FWTDocSettingsController : public QObject {
    Q_OBJECT
public:
    explicit FWTDocSettingsController(FWTMovieDocumentWindowController* windowController);
    ~FWTDocSettingsController() override;

    // Shows the sheet with the document's current settings; returns when Save or Cancel
    // ended it.
    void showDocumentSettings();
    void saveDocumentSettings();
    void cancelDocumentSettings();
    void revertDocumentSettings();

    QDialog* documentSettingsWindow() const { return m_window; }
    FWTMoviePresetsViews* documentSettingsViewController() const { return m_views.get(); }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* revertButton() const { return m_revertButton; }

private:
    void makeWindow();

    FWTMovieDocumentWindowController* m_windowController;
    std::unique_ptr<FWTMoviePresetsViews> m_views;
    QPointer<QDialog> m_window;
    QPointer<QWidget> m_contentBox;
    QPointer<QPushButton> m_saveButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QPushButton> m_revertButton;
};
