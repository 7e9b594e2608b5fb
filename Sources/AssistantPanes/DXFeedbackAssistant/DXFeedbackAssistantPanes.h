/*
 * Declares the feedback assistant's two panes and the helpers they share around one
 * DXFeedbackSession. The configuration is a list of type entries keyed by the constants below. The
 * question pane fills a pop-up from the entries marked inPopUp, and for the chosen type it stacks
 * the views that the entry lists. Both panes keep every view they can show in m_views by key, and
 * keep the subset on screen in m_viewOrder, which fwtpanes::StackedViews lays out. Each pane holds
 * the shared session only while it is shown. It binds its controls to the session's keys through
 * m_binder, so values typed on one pane are in the session when the other pane is shown.
 */
#pragma once
// The feedback assistant's two panes: the question pane (the kind of feedback and its
// questions) and the contact pane (who sends it, what is sent, and the sending).
#include "DXAssistantPane.h"
#include "DXFeedbackSession.h"
#include "FWTAssistantPaneSupport.h"

#include <QMap>

class QComboBox;
#include <QDialog>
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QLineEdit;

// Keys of one feedback-type entry in the configuration list. useAddressBook is read from inside
// the contactTypes map, not from the entry's top level.
inline const QString DXFeedbackAssistantConfigurationID = QStringLiteral("ID");
inline const QString DXFeedbackAssistantConfigurationName = QStringLiteral("name");
inline const QString DXFeedbackAssistantConfigurationInPopUp = QStringLiteral("inPopUp");
inline const QString DXFeedbackAssistantConfigurationViews = QStringLiteral("views_feedback");
inline const QString DXFeedbackAssistantConfigurationContactViews = QStringLiteral("views_contact");
inline const QString DXFeedbackAssistantConfigurationFiles = QStringLiteral("files");
inline const QString DXFeedbackAssistantConfigurationIdentifyUser = QStringLiteral("identifyUser");
inline const QString DXFeedbackAssistantConfigurationSendLogs = QStringLiteral("sendLogs");
inline const QString DXFeedbackAssistantConfigurationContactTypes = QStringLiteral("contactTypes");
inline const QString DXFeedbackAssistantConfigurationUseAddressBook = QStringLiteral("useAddressBook");

namespace dxfeedback {
// The entry of the type list for `type` (the last one when several match; empty if none).
QVariantMap entryForType(const QVariantList& configuration, const QString& type, bool last = true);
// Copies the entry's identifyUser, sendLogs and useAddressBook into the session, once per
// chosen type: showing a pane again never undoes what the user changed since.
void applyTypeDefaults(DXFeedbackSession& session, const QVariantMap& entry);
} // namespace dxfeedback

// The first pane. It chooses the feedback type, asks that type's questions and validates the
// answers before the assistant moves on.
class DXFeedbackStep0AssistantPane : public DXAssistantPane {
    Q_OBJECT
public:
    using DXAssistantPane::DXAssistantPane;

    // Reads and localizes the type list into the session, so m_session must be set before this is
    // called.
    void loadAssistantConfiguration();
    QString paneName() const override;
    QString paneTitle() const override;
    QWidget* customButtonView() override;
    QString sessionClassName() const override { return QStringLiteral("DXFeedbackSession"); }
    // Next is enabled only once a feedback type has been chosen.
    bool shouldEnableNextStepButton(DXAssistantController* controller) override;
    // Validates the answers of the current type, scrolls to the first failing question and shows
    // the error at its control.
    bool shouldPerformNextStep(DXAssistantController* controller, QObject* sender) override;
    void willShowAssistantPane(DXAssistantController* controller) override;
    // Drops the session, so the next show takes it from the controller again.
    void didHideAssistantPane(DXAssistantController* controller) override;

    // Rebuilds the views, the texts and the defaults for the session's current type.
    void selectionChanged();
    void updatePaneView();
    void buildInitialViewArray();
    // Builds m_viewOrder from the views_feedback list of the type's entry.
    void buildViewsForType(const QString& type);
    void showSystemConfigurationInfo();
    void showCrashLogInfo();
    void closeMoreInfoSheet();

    // Read-only access to the pane's state and widgets.
    DXFeedbackSession* feedbackSession() const { return m_session.get(); }
    QWidget* viewForKey(const QString& key) const { return m_views.value(key); }
    QList<QWidget*> viewOrder() const { return m_viewOrder; }
    QComboBox* feedbackTypePopUp() const { return m_typePopUp; }
    // The sheet, or null before the first sheet is shown or after it is destroyed.
    QDialog* moreInfoSheet() const { return m_sheet; }
    // True when the current type's views include whatCamera, which adds the two camera checks.
    bool validateCameraView() const { return m_validateCameraView; }

protected:
    std::unique_ptr<QWidget> makePaneView() override;

private:
    void setTexts(const QString& commentTitle, const QString& productName);
    void showMoreInfoSheet(const QString& title, const QString& description, const QString& text);
    QString tr_(const QString& text) const;

    std::shared_ptr<DXFeedbackSession> m_session;
    fwtpanes::SessionBinder m_binder;
    std::unique_ptr<fwtpanes::StackedViews> m_stack;
    // Every question view by its configuration key. One widget can sit under more than one key.
    QMap<QString, QWidget*> m_views;
    QMap<QString, QWidget*> m_controls; // the control each check points at
    // The views currently stacked, in the order they are shown.
    QList<QWidget*> m_viewOrder;
    // The entries that are shown in the pop-up, in pop-up order, but without its first placeholder
    // row.
    QVariantList m_feedbackTypes;
    bool m_validateCameraView = false;
    // The system profile text, built once because it is slow to produce.
    QString m_systemProfileText;
    QWidget* m_buttonView = nullptr;
    QPushButton* m_firstButton = nullptr;
    QPushButton* m_secondButton = nullptr;
    QComboBox* m_typePopUp = nullptr;
    QLabel* m_commentTitle = nullptr;
    QLabel* m_crashIntro = nullptr;
    QLabel* m_sendFilesDescription = nullptr;
    QPointer<QDialog> m_sheet;
};

// The second pane. It asks for the sender's contact details, shows what will be sent, and goes on
// only when these checks pass.
class DXFeedbackStep1AssistantPane : public DXAssistantPane {
    Q_OBJECT
public:
    using DXAssistantPane::DXAssistantPane;

    QString paneName() const override;
    QString paneTitle() const override;
    QString sessionClassName() const override { return QStringLiteral("DXFeedbackSession"); }
    void willShowAssistantPane(DXAssistantController* controller) override;
    bool shouldPerformNextStep(DXAssistantController* controller, QObject* sender) override;
    void didHideAssistantPane(DXAssistantController* controller) override;

    void updatePaneView();
    // Builds m_viewOrder for the contact views of the current type.
    void buildViewOrderHierarchy();
    // Reads the user's own card from m_contactsFolder and sets m_addressBookDataOK to the result.
    void loadAddressBookData();
    // Where the user's own card is read from (tests point it elsewhere).
    void setContactsFolder(const QString& folder) { m_contactsFolder = folder; }

    DXFeedbackSession* feedbackSession() const { return m_session.get(); }
    QWidget* viewForKey(const QString& key) const { return m_views.value(key); }
    QList<QWidget*> viewOrder() const { return m_viewOrder; }
    bool addressBookDataOK() const { return m_addressBookDataOK; }
    // Looks up one of the pane's controls by name.
    QWidget* control(const QString& name) const;

protected:
    std::unique_ptr<QWidget> makePaneView() override;

private:
    bool addressFieldsShown() const;
    void showCollectedItems();
    QString tr_(const QString& key, const QString& text) const;

    std::shared_ptr<DXFeedbackSession> m_session;
    fwtpanes::SessionBinder m_binder;
    std::unique_ptr<fwtpanes::StackedViews> m_stack;
    QMap<QString, QWidget*> m_views;
    QList<QWidget*> m_viewOrder;
    QVariantMap m_addressBookData;
    // The mail addresses taken from the card, which fill m_addressChoice.
    QStringList m_eMailAddresses;
    bool m_addressBookDataOK = false;
    // The configuration entry of the current feedback type.
    QVariantMap m_typeEntry;
    bool m_validateCorrespondenceNumberView = false;
    QString m_contactsFolder;
    QCheckBox* m_useAddressBook = nullptr;
    QComboBox* m_addressChoice = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_organization = nullptr;
    QLineEdit* m_mailAddress = nullptr;
    QLineEdit* m_correspondenceNumber = nullptr;
    QPlainTextEdit* m_collected = nullptr;
};
