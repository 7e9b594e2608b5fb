/*
 * Specializes the assistant session for feedback reports. It maps the record's keys onto the
 * server's form fields, gathers the system details and logs a report may carry, checks the panes'
 * answers and supplies the progress window's texts. collectSystemInformation stores its items, so
 * the preview built by collectedItems and the values prepareData copies into the record before the
 * post are the same. sendFormWithError turns each failing stage into its own error. Texts come
 * from the feedback bundle when it is loaded, else from the English fallbacks written here.
 */
#include "DXFeedbackSession.h"

#include "Bundle.h"
#include "DXAssistantBundle.h"
#include "DXFeedbackJournal.h"
#include "DXLog.h"
#include "DXMailtoURL.h"
#include "DXPrivateSystemProfile.h"
#include "DXSystemInformation.h"
#include "DXSystemProfiler.h"
#include "DXVCard.h"
#include "Dispatch.h"
#include "InfoPlist.h"
#include "URLReachability.h"

#include <QSysInfo>

#include <mutex>

namespace {

// The crash-report text source set by setCrashReportTextProvider; it is read and written only
// under gCrashLock.
std::mutex gCrashLock;
std::function<QString()> gCrashReportText;

// Texts of the feedback pane bundle when it is loaded, else the fallbacks.
QString ftr(const QString& key, const QString& fallback, const QString& table = QStringLiteral("DXFeedbackAssistant")) {
    // The bundle is looked up on every call, so its texts take over as soon as it is loaded. The
    // table argument lets the unknown-error texts come from the shared DXAssistant table.
    if (const platform::Bundle* bundle = platform::Bundle::bundleWithIdentifier(DXFeedbackBundleIdentifier)) {
        return bundle->localizedString(key, fallback, table);
    }
    return fallback;
}

// Fixes the order in which collected items are listed for the user and copied into the record by
// prepareData.
const QStringList& collectedKeys() {
    static const QStringList keys{QStringLiteral("application"),    QStringLiteral("osVersion"),
                                  QStringLiteral("systemProfiler"), QStringLiteral("quickTimeVersion"),
                                  QStringLiteral("dxLog"),          QStringLiteral("consoleLog"),
                                  QStringLiteral("crashLog")};
    return keys;
}

QString collectedLabel(const QString& key) {
    // These are English fallback labels. Each one is looked up in the bundle under
    // DXFeedbackAssistantCollectedItem- followed by the key.
    static const QMap<QString, QString> labels{
        {QStringLiteral("application"), QStringLiteral("Application")},
        {QStringLiteral("osVersion"), QStringLiteral("System version")},
        {QStringLiteral("systemProfiler"),
         QStringLiteral("System profile (no serial numbers, network addresses, host or user names)")},
        {QStringLiteral("quickTimeVersion"), QStringLiteral("Media library version")},
        {QStringLiteral("dxLog"), QStringLiteral("Framewright's log (last 10 KB)")},
        {QStringLiteral("consoleLog"), QStringLiteral("Framewright's own system-log lines (last 100)")},
        {QStringLiteral("crashLog"), QStringLiteral("Last crash report")}};
    return ftr(QStringLiteral("DXFeedbackAssistantCollectedItem-") + key, labels.value(key));
}

} // namespace

DXFeedbackSession::DXFeedbackSession(QObject* parent) : DXAssistantSession(parent) {}

const QList<QPair<QString, QString>>& DXFeedbackSession::formFields() {
    // Pairs each record key with the form parameter it is posted as. generateFormDataDictionary
    // walks this list, so a record key missing here is never sent.
    static const QList<QPair<QString, QString>> fields{
        {QStringLiteral("email"), DXFeedbackAssistantFormParameterEmail},
        {QStringLiteral("firstName"), DXFeedbackAssistantFormParameterFirstName},
        {QStringLiteral("lastName"), DXFeedbackAssistantFormParameterLastName},
        {QStringLiteral("company"), DXFeedbackAssistantFormParameterCompany},
        {QStringLiteral("feedbackType"), DXFeedbackAssistantFormParameterFeedbackType},
        {QStringLiteral("answer2"), DXFeedbackAssistantFormParameterAnswer2},
        {QStringLiteral("answer3"), DXFeedbackAssistantFormParameterAnswer3},
        {QStringLiteral("answer4"), DXFeedbackAssistantFormParameterAnswer4},
        {QStringLiteral("answer5"), DXFeedbackAssistantFormParameterAnswer5},
        {QStringLiteral("answer6"), DXFeedbackAssistantFormParameterAnswer6},
        {QStringLiteral("answer7"), DXFeedbackAssistantFormParameterAnswer7},
        {QStringLiteral("answer8"), DXFeedbackAssistantFormParameterAnswer8},
        {QStringLiteral("answer9"), DXFeedbackAssistantFormParameterAnswer9},
        {QStringLiteral("answer10"), DXFeedbackAssistantFormParameterAnswer10},
        {QStringLiteral("correspondenceNumber"), DXFeedbackAssistantFormParameterCorrespondenceNumber},
        {QStringLiteral("application"), DXFeedbackAssistantFormParameterApplication},
        {QStringLiteral("systemProfiler"), DXFeedbackAssistantFormParameterSystemProfile},
        {QStringLiteral("quickTimeVersion"), DXFeedbackAssistantFormParameterQuickTime},
        {QStringLiteral("dxLog"), DXFeedbackAssistantFormParameterDXLog},
        {QStringLiteral("consoleLog"), DXFeedbackAssistantFormParameterConsoleLog},
        {QStringLiteral("crashLog"), DXFeedbackAssistantFormParameterCrashLog},
        {QStringLiteral("osVersion"), DXFeedbackAssistantFormParameterOSVersion}};
    return fields;
}

QVariantMap DXFeedbackSession::generateFormDataDictionary() {
    QVariantMap fields;
    // Only keys the record holds with a non-nil value become fields, each converted to text; a
    // true flag, for example, goes out as "true".
    for (const auto& [key, field] : formFields()) {
        const QVariant value = objectForKey(key);
        if (!platform::isNil(value))
            fields.insert(field, value.toString());
    }
    // The built form is also stored as the session's form data, so it can still be read after the
    // post.
    setFormDataDict(fields);
    return fields;
}

// Uses code 3000 in the no-connection domain. The user info carries either the transport error
// behind the failure or, when there is none, the address that could not be reached.
platform::Error DXFeedbackSession::connectionError(const QUrl& url, const platform::Error* underlying) const {
    platform::Error error = makeError(
        DXFeedbackFormNoConnectionErrorDomain, 3000,
        ftr(QStringLiteral("DXFeedbackAssistantNoConnectionErrorTitle"),
            QStringLiteral("Could not connect to the feedback server.")),
        ftr(QStringLiteral("DXFeedbackAssistantNoConnectionErrorMessage"),
            QStringLiteral(
                "The assistant could not post your feedback. Please check your internet connection and then try again. "
                "If the problem persists for a longer period of time despite your connection being OK please contact "
                "Draxo Software Support directly.")));
    if (underlying)
        error.setUserInfoValue(platform::UnderlyingErrorKey, QVariant::fromValue(*underlying));
    else
        error.setUserInfoValue(DXFeedbackFormConnectionURLKey, url);
    return error;
}

// Builds the form first, then stops at the first stage that goes wrong: no usable address, an
// unreachable host, a transport failure, an empty 2xx reply, a reply that is not 2xx UTF-8 text,
// or a text without the success token.
bool DXFeedbackSession::sendFormWithError(platform::Error* error, bool forced) {
    const QVariantMap fields = generateFormDataDictionary();
    const QUrl url = formURL();
    if (!url.isValid() || url.isEmpty()) {
        DXLog(QStringLiteral("No form URL defined."));
        return false;
    }
    // A forced send skips the reachability test, so the post is tried even when the test reports
    // the host unreachable.
    if (!forced && !Reachability::isHostReachable(url)) {
        DXLog(QStringLiteral("Feedback host not reachable"));
        return platform::setError(error, connectionError(url, nullptr));
    }
    FormReply reply;
    platform::Error failure;
    if (!postForm(fields, url, &reply, &failure)) {
        return platform::setError(error, connectionError(url, &failure));
    }
    // An empty body counts as no answer (code 9998) only with a 2xx status. An empty body with
    // another status falls through to decodeReply, fails there and yields code 2000.
    if (reply.body.isEmpty() && reply.status >= 200 && reply.status <= 299) {
        return platform::setError(
            error,
            makeError(DXFeedbackFormBadResponseErrorDomain, 9998,
                      ftr(QStringLiteral("DXFeedbackAssistantNoResponseErrorTitle"),
                          QStringLiteral("Feedback server does not answer your request.")),
                      ftr(QStringLiteral("DXFeedbackAssistantNoResponseErrorMessage"),
                          QStringLiteral(
                              "The assistant does not get answer from our feedback server. You should try it again "
                              "later. If the problem persists for a longer period of time despite your connection "
                              "being OK please contact Draxo Software Support directly."))));
    }
    QString text;
    if (!decodeReply(reply, &text)) {
        DXLog(QStringLiteral("Feedback server %@ answered with status %ld and %lu bytes that are no valid reply."),
              url.host(), static_cast<long>(reply.status), static_cast<unsigned long>(reply.body.size()));
        // With this class's errorForFeedbackFormResult, a null text yields the unknown-error code
        // 2000.
        return platform::setError(error, errorForFeedbackFormResult(QString()));
    }
    DXLog(QStringLiteral("Reply of the feedback server %@:\n%@"), url.host(), text);
    // The reply is logged before it is judged, so a rejected reply still shows up in the log.
    const platform::Error resultError = errorForFeedbackFormResult(text);
    if (!resultError.isNull())
        return platform::setError(error, resultError);
    return true;
}

platform::Error DXFeedbackSession::errorForFeedbackFormResult(const QString& text) const {
    // Success needs the success token anywhere in the text and is checked first. Otherwise a
    // database-error token gives code 2001, and every other text, a null one included, gives code
    // 2000 with texts from the shared DXAssistant table.
    if (!text.isNull() && text.contains(DXFeedbackFormResultSuccessful))
        return {};
    if (text.contains(DXFeedbackFormResultDatabaseError)) {
        return makeError(
            DXFeedbackFormServerErrorErrorDomain, 2001,
            ftr(QStringLiteral("FORM_RESULT_CONNECTION_FAILED_ERROR_TITLE_FEEDBACK"),
                QStringLiteral("Connection to the feedback server failed.")),
            ftr(QStringLiteral("FORM_RESULT_CONNECTION_FAILED_ERROR_MESSAGE_FEEDBACK"),
                QStringLiteral(
                    "A connection to the Draxo Software feedback server could not be established. Please try "
                    "again later. If the problem persists for a longer period of time despite your connection "
                    "being OK please contact Draxo Software Support directly.")));
    }
    return makeError(
        DXFeedbackFormBadResponseErrorDomain, 2000,
        ftr(QStringLiteral("FORM_RESULT_UNKNOWN_ERROR_TITLE"), QStringLiteral("An unknown error occurred"),
            QStringLiteral("DXAssistant")),
        ftr(QStringLiteral("FORM_RESULT_UNKNOWN_ERROR_MESSAGE"),
            QStringLiteral("Please try again later or contact Draxo Software Support directly if problems persist."),
            QStringLiteral("DXAssistant")));
}

// These wrappers read the record's name and address keys and pass true for needsIdentification.
// The optional mail check below passes false.
bool DXFeedbackSession::validateFirstNameWithError(platform::Error* error) const {
    return validateFirstName(stringForKey(QStringLiteral("firstName")), true, error);
}
bool DXFeedbackSession::validateLastNameWithError(platform::Error* error) const {
    return validateLastName(stringForKey(QStringLiteral("lastName")), true, error);
}
bool DXFeedbackSession::validateMailAddressWithError(platform::Error* error) const {
    return validateEMailAddress(stringForKey(QStringLiteral("email")), true, error);
}
bool DXFeedbackSession::validateOptionalMailAddressWithError(platform::Error* error) const {
    return validateEMailAddress(stringForKey(QStringLiteral("email")), false, error);
}

// Passes only when validateName returns 0, that is when the value has a character other than
// blanks and tabs. A missing key or "  \t" fails with code 1001 in the bad-data domain, using the
// given title and reason localized by their keys.
bool DXFeedbackSession::checkField(const QString& key, const QString& titleKey, const QString& title,
                                   const QString& reasonKey, const QString& reason, platform::Error* error) const {
    if (validateName(stringForKey(key)) == 0)
        return true;
    return platform::setError(
        error, makeError(DXFeedbackFormBadDataErrorDomain, 1001, ftr(titleKey, title), ftr(reasonKey, reason)));
}

// Each answer check names its record key (answer3 to answer8, then correspondenceNumber) and its
// own title and reason texts.
bool DXFeedbackSession::validateActionPerformedWithError(platform::Error* error) const {
    return checkField(QStringLiteral("answer3"),
                      QStringLiteral("DXFeedbackAssistantWhatActionPerformedEmptyFieldErrorTitle"),
                      QStringLiteral("What action did you perform?"),
                      QStringLiteral("DXFeedbackAssistantWhatActionPerformedEmptyFieldErrorMessage"),
                      QStringLiteral("What you did you do to trigger the issue you are reporting?"), error);
}
bool DXFeedbackSession::validateWhatHappendWithError(platform::Error* error) const {
    return checkField(QStringLiteral("answer4"), QStringLiteral("DXFeedbackAssistantWhatHappenedEmptyFieldErrorTitle"),
                      QStringLiteral("What happend?"),
                      QStringLiteral("DXFeedbackAssistantWhatHappenedEmptyFieldErrorMessage"),
                      QStringLiteral("What was going wrong? What's the issue you want to report?"), error);
}
bool DXFeedbackSession::validateWhatExpectedWithError(platform::Error* error) const {
    return checkField(QStringLiteral("answer5"),
                      QStringLiteral("DXFeedbackAssistantWhatDidYouExpectToHappenEmptyFieldErrorTitle"),
                      QStringLiteral("What did you expect?"),
                      QStringLiteral("DXFeedbackAssistantWhatDidYouExpectToHappenEmptyFieldErrorMessage"),
                      QStringLiteral("It helps us to know what you would consider the regular behavior."), error);
}
bool DXFeedbackSession::validateCameraTypeWithError(platform::Error* error) const {
    return checkField(QStringLiteral("answer6"), QStringLiteral("DXFeedbackAssistantCameraTypeNoSelectionErrorTitel"),
                      QStringLiteral("What type of camera do you use?"),
                      QStringLiteral("DXFeedbackAssistantCameraTypeNoSelectionErrorMessage"),
                      QStringLiteral("What kind of camera did you use when the issue surfaced?"), error);
}
bool DXFeedbackSession::validateCameraModelWithError(platform::Error* error) const {
    return checkField(
        QStringLiteral("answer7"), QStringLiteral("DXFeedbackAssistantWhatCameraModelEmptyFieldErrorTitle"),
        QStringLiteral("What camera model do you use?"),
        QStringLiteral("DXFeedbackAssistantWhatCameraModelEmptyFieldErrorMessage"),
        QStringLiteral("The more details you provide the higher the chance we can reproduce the issue."), error);
}
bool DXFeedbackSession::validateFeatureImportanceWithError(platform::Error* error) const {
    return checkField(QStringLiteral("answer8"),
                      QStringLiteral("DXFeedbackAssistantFeatureImportanceNoSelectionErrorTitle"),
                      QStringLiteral("How important is this feature to you?"),
                      QStringLiteral("DXFeedbackAssistantFeatureImportanceNoSelectionErrorMessage"),
                      QStringLiteral("Giving your request a priority helps us understand."), error);
}
bool DXFeedbackSession::validateCorrespondenceNumberWithError(platform::Error* error) const {
    return checkField(QStringLiteral("correspondenceNumber"),
                      QStringLiteral("DXFeedbackAssistantCorrespondenceNumberEmptyFieldErrorTitle"),
                      QStringLiteral("The Draxo Reference Number is missing."),
                      QStringLiteral("DXFeedbackAssistantCorrespondenceNumberEmptyFieldErrorMessage"),
                      QStringLiteral("Please help us connect your data to the last support incident."), error);
}

// Every feedback type checks answer2 and differs only in the texts shown. A type not listed gets
// the general comment texts.
bool DXFeedbackSession::validateCommentFieldForFeedbackTypeWithError(platform::Error* error) {
    const QString type = feedbackType();
    bool ok = false;
    if (type == DXFeedbackSessionTypeSupportFollowUp) {
        ok = checkField(
            QStringLiteral("answer2"), QStringLiteral("DXFeedbackAssistantSupportFollowUpCommentEmptyFieldErrorTitle"),
            QStringLiteral("Provide additional information."),
            QStringLiteral("DXFeedbackAssistantSupportFollowUpCommentEmptyFieldErrorMessage"),
            QStringLiteral("Please provide some additional information you may have for our support team."), error);
    } else if (type == DXFeedbackSessionTypeFeatureRequest) {
        ok = checkField(
            QStringLiteral("answer2"), QStringLiteral("DXFeedbackAssistantFeatureRequestEmptyFieldErrorTitle"),
            QStringLiteral("What feature are you looking for?"),
            QStringLiteral("DXFeedbackAssistantFeatureRequestEmptyFieldErrorMessage"),
            QStringLiteral("Please describe the feature you are missing and how it would benefit your work."), error);
    } else if (type == DXFeedbackSessionTypeCrashReport) {
        ok = checkField(
            QStringLiteral("answer2"),
            QStringLiteral("DXFeedbackAssistantCrashReportLastThingDoneEmptyFieldErrorTitle"),
            QStringLiteral("What lead to the crash?"),
            QStringLiteral("DXFeedbackAssistantCrashReportLastThingDoneEmptyFieldErrorMessage"),
            QStringLiteral("Chances to fix a crashing issue are a lot higher if we can reproduce it. Your description "
                           "helps."),
            error);
        // For crash reports a missing comment is raised once: the first failure sets the flag and
        // returns false with the error, and any later failure returns true, so the user can go on
        // without a comment.
        if (!ok && m_alreadyNaggedForComment)
            return true;
        if (!ok)
            m_alreadyNaggedForComment = true;
    } else {
        ok = checkField(QStringLiteral("answer2"),
                        QStringLiteral("DXFeedbackAssistantGeneralCommentEmptyFieldErrorTitle"),
                        QStringLiteral("You provided no comment."),
                        QStringLiteral("DXFeedbackAssistantGeneralCommentEmptyFieldErrorMessage"),
                        QStringLiteral("What is it you were wanting to comment on?"), error);
    }
    return ok;
}

// Stored under gCrashLock. collectSystemInformation copies the provider under the same lock and
// calls it outside, so a slow provider does not hold the lock.
void DXFeedbackSession::setCrashReportTextProvider(std::function<QString()> provider) {
    std::lock_guard guard(gCrashLock);
    gCrashReportText = std::move(provider);
}

// Builds the items from scratch on each call and stores them as the collected set. put drops empty
// values, so a key is present only when its source returned text.
QVariantMap DXFeedbackSession::collectSystemInformation() {
    QVariantMap items;
    auto put = [&](const QString& key, const QString& value) {
        if (!value.isEmpty())
            items.insert(key, value);
    };
    put(QStringLiteral("application"), InfoPlist::bundleName() + QLatin1Char(' ') + InfoPlist::versionString());
    // The system's own name for itself, from os-release.
    put(QStringLiteral("osVersion"), QSysInfo::prettyProductName());
    // The system profile and the media library version are gathered only when sendSystemProfile is
    // on. The logs, the journal lines and the crash report are gathered only when sendLogs is on.
    if (sendSystemProfile()) {
        put(QStringLiteral("systemProfiler"), DXPrivateSystemProfile::text());
        put(QStringLiteral("quickTimeVersion"), DXSystemProfiler::quickTimeVersionString());
    }
    if (sendLogs()) {
        put(QStringLiteral("dxLog"), DXLogContent());
        put(QStringLiteral("consoleLog"), DXFeedbackJournal::ownLines(100));
        // The crash report is added only outside the sandbox and only when a provider is
        // installed.
        if (!DXIsSandboxed()) {
            std::function<QString()> provider;
            {
                std::lock_guard guard(gCrashLock);
                provider = gCrashReportText;
            }
            if (provider)
                put(QStringLiteral("crashLog"), provider());
        }
    }
    // Stored so that collectedItems and prepareData use exactly these values instead of gathering
    // them again.
    m_collected = items;
    return items;
}

// Empty until collectSystemInformation has run. After that it lists label and value pairs in
// collectedKeys order, skipping keys that were not collected.
QList<QPair<QString, QString>> DXFeedbackSession::collectedItems() const {
    QList<QPair<QString, QString>> result;
    if (!m_collected)
        return result;
    for (const QString& key : collectedKeys()) {
        if (m_collected->contains(key))
            result.append({collectedLabel(key), m_collected->value(key).toString()});
    }
    return result;
}

// Runs on the sending thread before the post. The address-book card is handled first. Then each
// collected key is copied into the record, and a key with no item is set to empty text rather than
// left as it was.
void DXFeedbackSession::prepareData() {
    addDraxoToAddressBook();
    // What the user was shown is what goes out; without a preview it is collected now.
    const QVariantMap items = m_collected ? *m_collected : collectSystemInformation();
    for (const QString& key : collectedKeys())
        setString(key, items.value(key).toString());
}

// Does nothing unless addDraxo is on. The card is added on the main thread, since this is reached
// from prepareData on the sending thread.
void DXFeedbackSession::addDraxoToAddressBook() {
    if (!addDraxo())
        return;
    platform::dispatchMain([] { DXVCard::draxoVCard().addToAddressBook(); });
}

QString DXFeedbackSession::progressWindowTitle() const {
    // Crash reports get their own window title; every other feedback type shares the general one.
    if (feedbackType() == DXFeedbackSessionTypeCrashReport) {
        return ftr(QStringLiteral("DXFeedbackAssistantProgressWindowTitleSendingCrashReport"),
                   QStringLiteral("Sending Crash Report…"));
    }
    return ftr(QStringLiteral("DXFeedbackAssistantProgressWindowTitleSendingFeedback"), QStringLiteral("Sending…"));
}

// Describes a progress view with a progress bar, whose window title comes from
// progressWindowTitle.
QVariantMap DXFeedbackSession::submissionWindowConfigurationSending() const {
    return {{DXSubmissionWindowTypeKey, DXSubmissionWindowViewTypeProgressKey},
            {DXSubmissionWindowWindowTitleKey, progressWindowTitle()},
            {DXSubmissionWindowTitleKey, ftr(QStringLiteral("DXFeedbackAssistantProgressMessageSendingTitle"),
                                             QStringLiteral("Transmitting Feedback…"))},
            {DXSubmissionWindowProgressBarKey, true}};
}

QVariantMap DXFeedbackSession::submissionWindowConfigurationSuccess() const {
    // Starts from the base success configuration and replaces only its title and description.
    QVariantMap configuration = DXAssistantSession::submissionWindowConfigurationSuccess();
    configuration.insert(DXSubmissionWindowTitleKey,
                         ftr(QStringLiteral("DXFeedbackAssistantProgressMessageSendingSuccessfulTitle"),
                             QStringLiteral("Thank You for Your Feedback.")));
    configuration.insert(DXSubmissionWindowDescriptionKey,
                         ftr(QStringLiteral("DXFeedbackAssistantProgressMessageSendingSuccessfulMessage"),
                             QStringLiteral("We will handle your feedback as soon as possible.")));
    return configuration;
}

QVariantMap DXFeedbackSession::submissionWindowConfigurationErrorHandlingWithoutErrorOnlyClose() const {
    // Keeps the base configuration and adds an alternate button whose action asks for the session
    // to be sent by mail instead.
    QVariantMap configuration = DXAssistantSession::submissionWindowConfigurationErrorHandlingWithoutErrorOnlyClose();
    configuration.insert(DXSubmissionWindowTitleKey,
                         ftr(QStringLiteral("DXFeedbackAssistantProgressInternalErrorTitle"),
                             QStringLiteral("Some obscure error prevented the feedback from being sent.")));
    configuration.insert(
        DXSubmissionWindowDescriptionKey,
        ftr(QStringLiteral("DXFeedbackAssistantProgressInternalErrorMessage"),
            QStringLiteral("Please bear with us and contact Draxo Support about that error and what lead to it, so we "
                           "can fix it in future versions. Send your Feedback using the contact support button.")));
    configuration.insert(
        DXSubmissionWindowAlternateButtonTitleKey,
        DXAssistantLocalizedString(QStringLiteral("DXAssistantSessionProgressButtonTitleContactSupport"),
                                   QStringLiteral("Send E-mail…")));
    configuration.insert(DXSubmissionWindowAlternateButtonActionKey, DXSubmissionButtonActionSendSessionViaMailKey);
    return configuration;
}

QUrl DXFeedbackSession::mailURL() const {
    // The body lists every answer and collected item as labeled lines. Answers 2 to 10 are listed
    // even when empty, and the correspondence number shares a line with the application.
    auto v = [this](const char* key) { return stringForKey(QLatin1String(key)); };
    QStringList lines{QStringLiteral("Draxo Software Feedback Assistant failed."),
                      QString(),
                      QStringLiteral("This is the data provided."),
                      QStringLiteral("Name: ") + v("firstName") + QLatin1Char(' ') + v("lastName"),
                      QStringLiteral("Organization: ") + v("company"),
                      QStringLiteral("E-mail address: ") + v("email"),
                      QString(),
                      QStringLiteral("Feedback Type: ") + v("feedbackType")};
    for (int i = 2; i <= 10; ++i)
        lines << QStringLiteral("Answer %1: ").arg(i) + stringForKey(QStringLiteral("answer%1").arg(i));
    lines << QStringLiteral("Korrespondenz Nr.") + v("correspondenceNumber") + QStringLiteral("  Application: ")
                 + v("application")
          << QStringLiteral("Crash Log: ") + v("crashLog") << QStringLiteral("System Profiler: ") + v("systemProfiler")
          << QStringLiteral("QuickTime Version: ") + v("quickTimeVersion") << QStringLiteral("DX Log: ") + v("dxLog")
          << QStringLiteral("OS-Version: ") + v("osVersion");
    // DXMailtoURL combines the failure mail address, the localized subject and the body lines
    // joined with line feeds.
    return DXMailtoURL::make(
        failureMailAddress(),
        ftr(QStringLiteral("DXFeedbackAssistantSupportMailSubject"), QStringLiteral("Draxo Software Feedback")),
        lines.join(QLatin1Char('\n')));
}

// Puts a label in front of the base class's key and value lines.
QString DXFeedbackSession::description() const {
    return QStringLiteral("Feedback Session ") + DXAssistantSession::description();
}
