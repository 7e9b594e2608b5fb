/*
 * Declares the session and the two panes of the welcome assistant. The session checks the first
 * name, last name and mail address and builds the form data that is sent. The first pane only
 * shows text and a logo, and has no session of its own. The second pane names the session class it
 * works with and binds its fields to that session through m_binder. It can also fill the fields
 * from the user's own contact card and show a sheet while the sign-up is sent.
 */
#pragma once
// The welcome assistant: a pane that thanks the buyer, a pane with the maker's online
// services and the newsletter sign-up, and the session that sends the sign-up.
#include "DXAssistantPane.h"
#include "DXAssistantSession.h"
#include "FWTAssistantPaneSupport.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QTextBrowser;

// Inline variables give one shared definition across every translation unit that includes this
// header, so the keys compare equal wherever they are used.
inline const QString kFirstNameKey = QStringLiteral("FirstName");
inline const QString kLastNameKey = QStringLiteral("LastName");
inline const QString kOrganizationKey = QStringLiteral("Organization");
inline const QString kMailAddressKey = QStringLiteral("MailAddress");
inline const QString kMailAddressesKey = QStringLiteral("MailAddresses");
inline const QString kAddDraxoToAddessBook = QStringLiteral("addDraxo");

class DXAppStoreWelcomeAssistantSession : public DXAssistantSession {
    Q_OBJECT
public:
    using DXAssistantSession::DXAssistantSession;
    // Builds the map of fields that the base session sends.
    QVariantMap generateFormDataDictionary() override;
    // Each validator returns false and fills the error when its field is not acceptable.
    bool validateFirstNameWithError(platform::Error* error) const;
    bool validateLastNameWithError(platform::Error* error) const;
    bool validateMailAddressWithError(platform::Error* error) const;
    // Checks a whole field map rather than the session's own stored values.
    bool validateFormDataDictionary(const QVariantMap& fields, platform::Error* error) override;
};

class DXAppStoreWelcomeStep0AssistantPane : public DXAssistantPane {
    Q_OBJECT
public:
    using DXAssistantPane::DXAssistantPane;
    QString paneName() const override;
    QString paneTitle() const override;
    void willShowAssistantPane(DXAssistantController* controller) override;
    // Refreshes the labels of the pane after it has been built.
    void updatePaneView();

protected:
    std::unique_ptr<QWidget> makePaneView() override;

private:
    QLabel* m_logo = nullptr;
    QLabel* m_thanks = nullptr;
    QLabel* m_text = nullptr;
};

// The pane with the sign-up fields. The newsletterSent property exposes m_sent read-only through
// the meta-object system.
class DXAppStoreWelcomeStep1AssistantPane : public DXAssistantPane {
    Q_OBJECT
    Q_PROPERTY(bool newsletterSent READ newsletterSent)
public:
    using DXAssistantPane::DXAssistantPane;
    QString paneName() const override;
    QString paneTitle() const override;
    // The name under which the controller looks up the session class this pane uses.
    QString sessionClassName() const override { return QStringLiteral("DXAppStoreWelcomeAssistantSession"); }
    // The extra buttons shown beside the assistant's own buttons.
    QWidget* customButtonView() override;
    void willShowAssistantPane(DXAssistantController* controller) override;

    void subscribeToNewsletter();
    void subscribeButton();
    void cancelButton();
    void loadAddressBookData();
    void setFetchFromAddressBook(bool fetch);
    void setupSessionData();
    void setContactsFolder(const QString& folder) { m_contactsFolder = folder; }
    bool newsletterSent() const { return m_sent; }

protected:
    std::unique_ptr<QWidget> makePaneView() override;

private:
    // Receives the result code of the dialog held in m_sheet.
    void sheetDidEnd(int returnCode);
    QString text(const QString& key, const QString& english) const;

    // The session is shared, so it outlives the pane for as long as any other owner keeps it.
    std::shared_ptr<DXAssistantSession> m_newsletterSession;
    fwtpanes::SessionBinder m_binder;
    // Contact data read by loadAddressBookData. m_addressBookDataOK tells whether that read
    // succeeded.
    QVariantMap m_addressBookData;
    bool m_addressBookDataOK = false;
    bool m_fetchFromAddressBook = false;
    bool m_sent = false;
    QString m_contactsFolder;
    // QPointer becomes null once the dialog is destroyed, so a stale sheet is never dereferenced.
    QPointer<QDialog> m_sheet;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_organization = nullptr;
    QLineEdit* m_mailAddress = nullptr;
    QComboBox* m_addresses = nullptr;
    QPushButton* m_newsletterButton = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_useFeedback = nullptr;
    QWidget* m_customButtons = nullptr;
    // Each button is paired with a string of its own.
    QList<QPair<QPushButton*, QString>> m_links;
};
