/*
 * Runs the document-settings sheet as a window-modal dialog that is built on the first show and
 * reused after that. Each show loads the document's current settings into the preset views. Save
 * gives the document a copy of the edited setting, posts the settings notification and closes the
 * sheet. It then compares the preview setting before and after to decide whether to post the
 * preview notification and count a change. Cancel and the close button reject the dialog, and
 * Revert reloads the views without closing.
 */
#include "FWTDocSettingsController.h"

#include "FWTMovieDocument.h"
#include "FWTMovieDocumentWindowController.h"

#include "FWTMoviePreset.h"
#include "FWTMoviePresetsViews.h"
#include "LocalizedString.h"
#include "NotificationCenter.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Looks the key up in the "FWTDocument" strings table.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

} // namespace

FWTDocSettingsController::FWTDocSettingsController(FWTMovieDocumentWindowController* windowController)
    : m_windowController(windowController) {}

FWTDocSettingsController::~FWTDocSettingsController() {
    // Runs before the member destructors, so the views are cleaned up while m_views still owns
    // them.
    if (m_views) {
        m_views->cleanup();
    }
    // The sheet is the document window's child; one made without a window goes on its own.
    if (m_window && !m_window->parent()) {
        m_window->deleteLater();
    }
}

void FWTDocSettingsController::makeWindow() {
    // With a window controller the dialog is the document window's child and is deleted with it;
    // without one it has no parent.
    QWidget* parent = m_windowController ? m_windowController->window() : nullptr;
    m_window = new QDialog(parent);
    m_window->setObjectName(QStringLiteral("documentSettingsWindow"));
    m_window->setWindowTitle(text("Document Settings"));
    auto* layout = new QVBoxLayout(m_window);
    // Starts empty; showDocumentSettings adds the preset views' settings view to this box's
    // layout.
    m_contentBox = new QWidget(m_window);
    m_contentBox->setObjectName(QStringLiteral("documentSettingsContentBox"));
    auto* contentLayout = new QVBoxLayout(m_contentBox);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the settings content all spare height, keeping the button row at its natural
    // height.
    layout->addWidget(m_contentBox, 1);
    auto* buttons = new QHBoxLayout;
    m_revertButton = new QPushButton(text("Revert"), m_window);
    m_cancelButton = new QPushButton(text("Cancel"), m_window);
    m_saveButton = new QPushButton(text("Save"), m_window);
    // Return in the sheet triggers Save.
    m_saveButton->setDefault(true);
    buttons->addWidget(m_revertButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);
    connect(m_saveButton, &QPushButton::clicked, this, &FWTDocSettingsController::saveDocumentSettings);
    connect(m_cancelButton, &QPushButton::clicked, this, &FWTDocSettingsController::cancelDocumentSettings);
    connect(m_revertButton, &QPushButton::clicked, this, &FWTDocSettingsController::revertDocumentSettings);
    // Closing the sheet by its window's close button is Cancel.
    connect(m_window, &QDialog::rejected, this, [this] {
        // The QPointer check makes the lambda do nothing once the dialog is gone; because this
        // controller is the connection's context, the connection ends when the controller is
        // destroyed.
        if (m_window && m_window->result() == QDialog::Rejected) {
            m_window->hide();
        }
    });
}

void FWTDocSettingsController::showDocumentSettings() {
    FWTMovieDocument* document = m_windowController ? m_windowController->movieDocument() : nullptr;
    // Without a document there is nothing to edit, so no sheet is made or shown.
    if (!document) {
        return;
    }
    // m_views doubles as the "already built" marker, so the dialog and its views are made only
    // once.
    if (!m_views) {
        makeWindow();
        m_views = std::make_unique<FWTMoviePresetsViews>();
        QWidget* settingsView = m_views->documentSettingsView();
        m_contentBox->layout()->addWidget(settingsView);
        m_window->adjustSize();
    }
    // Every show, including a later reopen after Cancel, starts from the document's stored
    // settings, not from earlier unsaved edits.
    m_views->setSelectedDocumentSetting(document->documentSettings().get());
    m_window->setWindowModality(Qt::WindowModal);
    // Blocks until Save accepts or Cancel, the close button or Save's fallback rejects;
    // window-modal blocks only the document window.
    m_window->exec();
}

void FWTDocSettingsController::saveDocumentSettings() {
    FWTMovieDocument* document = m_windowController ? m_windowController->movieDocument() : nullptr;
    // A missing document, views or selected setting turns Save into Cancel, so the sheet still
    // closes.
    if (!document || !m_views || !m_views->selectedDocumentSetting()) {
        cancelDocumentSettings();
        return;
    }
    const auto current = document->documentSettings();
    // Read before setDocumentSettings replaces the settings; with no current settings the old
    // value stays an invalid QVariant.
    const QVariant oldPreview = current ? current->objectForKey(FWTDocumentSettingPreviewSettingID) : QVariant();
    const QVariant newPreview = m_views->selectedDocumentSetting()->objectForKey(FWTDocumentSettingPreviewSettingID);
    // The document gets copy() of the selection, not the object the views keep editing.
    document->setDocumentSettings(m_views->selectedDocumentSetting()->copy());
    // Posted on every successful save, even when nothing changed.
    platform::NotificationCenter::defaultCenter().postNotificationName(FWTMovieSettingDidChangeNotification, document);
    if (m_window) {
        m_window->accept();
    }
    // Example: no previous settings gives an invalid oldPreview, so the preview notification and
    // change count happen even when the new value matches; with equal, valid, non-null values both
    // are skipped.
    if (!oldPreview.isValid() || oldPreview.isNull() || oldPreview != newPreview) {
        platform::NotificationCenter::defaultCenter().postNotificationName(FWTMoviePreviewSettingDidChangeNotification,
                                                                           document);
        document->updateChangeCount(platform::Document::ChangeType::Done);
    }
}

void FWTDocSettingsController::cancelDocumentSettings() {
    if (m_window) {
        // Rejecting ends exec in showDocumentSettings; the document is left untouched.
        m_window->reject();
    }
}

void FWTDocSettingsController::revertDocumentSettings() {
    FWTMovieDocument* document = m_windowController ? m_windowController->movieDocument() : nullptr;
    if (document && m_views) {
        // Only the views are reset; the sheet stays open and nothing reaches the document until
        // Save.
        m_views->setSelectedDocumentSetting(document->documentSettings().get());
    }
}
