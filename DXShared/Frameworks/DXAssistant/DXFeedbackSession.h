#pragma once

// The feedback assistant's session: the feedback type, the answers and contact data, and
// the system information collected for the report (application and system versions, the
// system profile without anything that identifies the computer or user, this program's own
// log and journal lines, the last crash report).
//
// The collected information can be gathered before sending (collectSystemInformation) so
// that a pane shows the user every item; what was shown is then what is sent.

#include "DXAssistantSession.h"

#include <QList>
#include <QPair>

#include <functional>

inline const QString DXFeedbackSessionTypeIssueReport = QStringLiteral("com.draxo.Feedback.IssueReport");
inline const QString DXFeedbackSessionTypeFeatureRequest = QStringLiteral("com.draxo.Feedback.FeatureRequest");
inline const QString DXFeedbackSessionTypeGeneralComment = QStringLiteral("com.draxo.Feedback.GeneralComment");
inline const QString DXFeedbackSessionTypeSupportFollowUp = QStringLiteral("com.draxo.Feedback.SupportFollowUp");
inline const QString DXFeedbackSessionTypeCrashReport = QStringLiteral("com.draxo.Feedback.CrashReport");
inline const QString DXFeedbackBundleIdentifier = QStringLiteral("com.draxo.DXFeedbackAssistant");

inline const QString DXFeedbackAssistantFormParameterEmail = QStringLiteral("email");
inline const QString DXFeedbackAssistantFormParameterFirstName = QStringLiteral("firstname");
inline const QString DXFeedbackAssistantFormParameterLastName = QStringLiteral("lastname");
inline const QString DXFeedbackAssistantFormParameterCompany = QStringLiteral("company");
inline const QString DXFeedbackAssistantFormParameterFeedbackType = QStringLiteral("feedbacktype");
inline const QString DXFeedbackAssistantFormParameterAnswer2 = QStringLiteral("answer2");
inline const QString DXFeedbackAssistantFormParameterAnswer3 = QStringLiteral("answer3");
inline const QString DXFeedbackAssistantFormParameterAnswer4 = QStringLiteral("answer4");
inline const QString DXFeedbackAssistantFormParameterAnswer5 = QStringLiteral("answer5");
inline const QString DXFeedbackAssistantFormParameterAnswer6 = QStringLiteral("answer6");
inline const QString DXFeedbackAssistantFormParameterAnswer7 = QStringLiteral("answer7");
inline const QString DXFeedbackAssistantFormParameterAnswer8 = QStringLiteral("answer8");
inline const QString DXFeedbackAssistantFormParameterAnswer9 = QStringLiteral("answer9");
inline const QString DXFeedbackAssistantFormParameterAnswer10 = QStringLiteral("answer10");
inline const QString DXFeedbackAssistantFormParameterCorrespondenceNumber = QStringLiteral("correspondencenumber");
inline const QString DXFeedbackAssistantFormParameterZipFilePath = QStringLiteral("zipfilepath");
inline const QString DXFeedbackAssistantFormParameterApplication = QStringLiteral("application");
inline const QString DXFeedbackAssistantFormParameterSystemProfile = QStringLiteral("systemProfile");
inline const QString DXFeedbackAssistantFormParameterQuickTime = QStringLiteral("quicktimeversion");
inline const QString DXFeedbackAssistantFormParameterDXLog = QStringLiteral("dxlog");
inline const QString DXFeedbackAssistantFormParameterConsoleLog = QStringLiteral("consolelog");
inline const QString DXFeedbackAssistantFormParameterCrashLog = QStringLiteral("crashlog");
inline const QString DXFeedbackAssistantFormParameterOSVersion = QStringLiteral("osversion");
inline const QString DXFeedbackAssistantFormParameterNewsletter = QStringLiteral("subscriptToNewsletter");

class DXFeedbackSession : public DXAssistantSession {
    Q_OBJECT
public:
    explicit DXFeedbackSession(QObject* parent = nullptr);

    // Record key → form field, in the order the form lists them.
    static const QList<QPair<QString, QString>>& formFields();

    QString feedbackType() const { return stringForKey(QStringLiteral("feedbackType")); }
    void setFeedbackType(const QString& type) { setString(QStringLiteral("feedbackType"), type); }

    bool sendSystemProfile() const { return boolForKey(QStringLiteral("sendSystemProfile")); }
    void setSendSystemProfile(bool send) { setBool(QStringLiteral("sendSystemProfile"), send); }
    bool useAddressBook() const { return boolForKey(QStringLiteral("useAddressBook")); }
    void setUseAddressBook(bool use) { setBool(QStringLiteral("useAddressBook"), use); }
    bool addDraxo() const { return boolForKey(QStringLiteral("addDraxo")); }
    void setAddDraxo(bool add) { setBool(QStringLiteral("addDraxo"), add); }
    bool identifyUser() const { return boolForKey(QStringLiteral("identifyUser")); }
    void setIdentifyUser(bool identify) { setBool(QStringLiteral("identifyUser"), identify); }
    bool sendLogs() const { return boolForKey(QStringLiteral("sendLogs")); }
    void setSendLogs(bool send) { setBool(QStringLiteral("sendLogs"), send); }

    QVariantList assistantConfiguration() const { return m_assistantConfiguration; }
    void setAssistantConfiguration(const QVariantList& configuration) { m_assistantConfiguration = configuration; }
    bool alreadyNaggedForComment() const { return m_alreadyNaggedForComment; }

    bool sendFormWithError(platform::Error* error, bool forced) override;
    using DXAssistantSession::sendFormWithError;
    QVariantMap generateFormDataDictionary() override;

    bool validateFirstNameWithError(platform::Error* error) const;
    bool validateLastNameWithError(platform::Error* error) const;
    bool validateMailAddressWithError(platform::Error* error) const;
    bool validateOptionalMailAddressWithError(platform::Error* error) const;
    bool validateActionPerformedWithError(platform::Error* error) const;
    bool validateWhatHappendWithError(platform::Error* error) const;
    bool validateWhatExpectedWithError(platform::Error* error) const;
    bool validateCameraTypeWithError(platform::Error* error) const;
    bool validateCameraModelWithError(platform::Error* error) const;
    bool validateFeatureImportanceWithError(platform::Error* error) const;
    // The crash report type refuses an empty comment once per session.
    bool validateCommentFieldForFeedbackTypeWithError(platform::Error* error);
    bool validateCorrespondenceNumberWithError(platform::Error* error) const;

    // Gathers the information the flags ask for (record key → text; missing items are
    // left out) and keeps it, so that a pane can show the user every item before sending.
    QVariantMap collectSystemInformation();
    // The kept items with their labels, in form order, for showing.
    QList<QPair<QString, QString>> collectedItems() const;
    void prepareData() override;
    void addDraxoToAddressBook() override;

    QString progressWindowTitle() const override;
    QVariantMap submissionWindowConfigurationSending() const override;
    QVariantMap submissionWindowConfigurationSuccess() const override;
    QVariantMap submissionWindowConfigurationErrorHandlingWithoutErrorOnlyClose() const override;
    platform::Error errorForFeedbackFormResult(const QString& text) const override;
    QUrl mailURL() const override;
    QString description() const override;

    // The application's last crash report, from the crash reporter; tests and the
    // application install it.
    static void setCrashReportTextProvider(std::function<QString()> provider);

private:
    bool checkField(const QString& key, const QString& titleKey, const QString& title, const QString& reasonKey,
                    const QString& reason, platform::Error* error) const;
    platform::Error connectionError(const QUrl& url, const platform::Error* underlying) const;

    QVariantList m_assistantConfiguration;
    bool m_alreadyNaggedForComment = false;
    std::optional<QVariantMap> m_collected;
};
