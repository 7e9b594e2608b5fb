/*
 * Keeps session values in a key-value map whose changes emit willChange/didChange notifications,
 * and posts a form to a feedback server over HTTPS. A subclass fills m_formDataDict in
 * generateFormDataDictionary and may check it in validateFormDataDictionary. sendFormWithError
 * then validates, resolves the address, checks reachability, posts, decodes the reply, and either
 * maps it to an error or stores it as m_formResult. sendFormAsync runs that on a global queue and
 * reports on the main thread. The submissionWindowConfiguration builders describe the progress
 * window's states, notifyVisualUpdateWithKey posts the chosen one, and after a failure the session
 * can open a mail or run network diagnostics.
 */
#include "DXAssistantSession.h"

#include "DXAssistantBundle.h"
#include "DXAssistantURLOpener.h"
#include "DXFeedbackSession.h"
#include "DXHTTPFormPost.h"
#include "DXLog.h"
#include "DXMailtoURL.h"
#include "DXOnlineDefaults.h"
#include "DXSynchronousRequest.h"
#include "DXVCard.h"
#include "Dispatch.h"
#include "Email.h"
#include "NotificationCenter.h"
#include "URLReachability.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

#include <mutex>

namespace {

// Guards gProvider, which setOnlineValueProvider replaces and onlineValue reads, including from
// the background send.
std::mutex gProviderLock;
DXAssistantSession::OnlineValueProvider gProvider;

QString localized(const QString& key, const QString& fallback) { return DXAssistantLocalizedString(key, fallback); }

QString closeTitle() {
    return localized(QStringLiteral("DXAssistantSessionProgressButtonTitleClose"), QStringLiteral("Close"));
}

QString sendingFailedTitle() {
    return localized(QStringLiteral("DXAssistantSessionProgressWindowTitleSendingFailed"),
                     QStringLiteral("Sending failed!"));
}

// True for text made only of spaces and tabs, and for an empty string, since the loop never runs;
// other whitespace such as a newline counts as content.
bool isBlank(const QString& text) {
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

DXAssistantSession::DXAssistantSession(QObject* parent) : platform::Object(parent) {}
DXAssistantSession::~DXAssistantSession() = default;

void DXAssistantSession::setObject(const QVariant& value, const QString& key) {
    // A nil value removes the key instead of storing it.
    if (platform::isNil(value)) {
        removeObjectForKey(key);
        return;
    }
    const auto it = m_sessionData.constFind(key);
    // Storing an equal value is a no-op, so observers see no change notification.
    if (it != m_sessionData.constEnd() && *it == value)
        return;
    willChange(key);
    m_sessionData.insert(key, value);
    didChange(key);
}

// Notifies observers even when the key was not present.
void DXAssistantSession::removeObjectForKey(const QString& key) {
    willChange(key);
    m_sessionData.remove(key);
    didChange(key);
}

void DXAssistantSession::setSessionData(const QVariantMap& data) {
    // Works on a copy because removeObjectForKey changes m_sessionData during the loop. Keys
    // missing from the new data are removed first, then each new value goes through setObject, so
    // unchanged values raise no notifications.
    const QVariantMap old = m_sessionData;
    for (auto it = old.constBegin(); it != old.constEnd(); ++it) {
        if (!data.contains(it.key()))
            removeObjectForKey(it.key());
    }
    for (auto it = data.constBegin(); it != data.constEnd(); ++it)
        setObject(it.value(), it.key());
}

void DXAssistantSession::setString(const QString& key, const QString& value) {
    // Only a null string removes the key; an empty but non-null string is stored.
    if (value.isNull())
        removeObjectForKey(key);
    else
        setObject(value, key);
}

bool DXAssistantSession::setValue(const QString& key, const QVariant& value) {
    setObject(value, key);
    // Always reports success; a nil value removes the key through setObject.
    return true;
}

void DXAssistantSession::setOnlineValueProvider(OnlineValueProvider provider) {
    std::lock_guard guard(gProviderLock);
    gProvider = std::move(provider);
}

// The provider is copied under the lock and called after the lock is released, so a provider that
// calls setOnlineValueProvider does not block on the non-recursive mutex. With no provider set,
// the shared online defaults answer.
QVariant DXAssistantSession::onlineValue(const QString& key) {
    OnlineValueProvider provider;
    {
        std::lock_guard guard(gProviderLock);
        provider = gProvider;
    }
    if (provider)
        return provider(key);
    return DXOnlineDefaults::sharedOnlineDefaults().objectForKey(key);
}

namespace {

std::mutex gClassLock;

QMap<QString, DXAssistantSession::Factory>& sessionClasses() {
    // Built once on first use with the two built-in classes; registerSessionClass adds or replaces
    // entries under gClassLock.
    static QMap<QString, DXAssistantSession::Factory> classes{
        {QStringLiteral("DXAssistantSession"), [] { return std::make_shared<DXAssistantSession>(); }},
        {QStringLiteral("DXFeedbackSession"), [] { return std::make_shared<DXFeedbackSession>(); }}};
    return classes;
}

} // namespace

void DXAssistantSession::registerSessionClass(const QString& className, Factory factory) {
    std::lock_guard guard(gClassLock);
    sessionClasses().insert(className, std::move(factory));
}

std::shared_ptr<DXAssistantSession> DXAssistantSession::createSession(const QString& className) {
    Factory factory;
    {
        std::lock_guard guard(gClassLock);
        factory = sessionClasses().value(className);
    }
    // An unknown name yields an empty std::function from value(), so the result is null.
    return factory ? factory() : nullptr;
}

QUrl DXAssistantSession::formURL() const {
    const QUrl online(onlineValue(DXFeedbackAssistantFormURL).toString());
    // The online value is used only when it parses as an absolute URL; anything else, including an
    // empty value, falls back to the built-in https address.
    if (online.isValid() && !online.isRelative())
        return online;
    return QUrl(QStringLiteral("https://" FW_FEEDBACK_FORM_HOST "/feedback_assistent.lasso"));
}

void DXAssistantSession::sendFormAsync(std::shared_ptr<DXAssistantSession> session, const QObject* context,
                                       std::function<void(bool, const platform::Error&)> done, bool forced) {
    // The callback's context is held through a QPointer: if context is destroyed before the send
    // finishes, or is null from the start, done is never called. The moved-in shared_ptr keeps the
    // session alive until the send returns.
    QPointer<const QObject> receiver(context);
    platform::dispatchGlobal([session = std::move(session), receiver, done = std::move(done), forced] {
        platform::Error error;
        const bool sent = session->sendFormWithError(&error, forced);
        // Result and error are copied into the main-thread closure, so done runs on the main
        // thread.
        platform::dispatchMain([receiver, done, sent, error] {
            if (receiver && done)
                done(sent, error);
        });
    });
}

QVariantMap DXAssistantSession::generateFormDataDictionary() {
    // The base clears the dictionary and logs; subclasses override this to fill m_formDataDict,
    // which sendFormWithError reads.
    m_formDataDict = {};
    DXLog(QStringLiteral("formDataDict is empty - override method %s"), __func__);
    return m_formDataDict;
}

void DXAssistantSession::prepareData() { addDraxoToAddressBook(); }

void DXAssistantSession::addDraxoToAddressBook() {
    // Does nothing unless the session holds a true value under this key.
    if (!boolForKey(QStringLiteral("addDraxo")))
        return;
    // The address book is the main thread's; the worker does not wait for it.
    platform::dispatchMain([] {
        DXVCard card = DXVCard::draxoVCard();
        card.addToAddressBook();
    });
}

bool DXAssistantSession::validateFormDataDictionary(const QVariantMap&, platform::Error*) {
    // The base accepts every dictionary; subclasses override this to reject bad fields and fill
    // error.
    DXLog(QStringLiteral("No validation of formDataDict - override method %s"), __func__);
    return true;
}

bool DXAssistantSession::postForm(const QVariantMap& fields, const QUrl& url, FormReply* reply,
                                  platform::Error* transportError) {
    // The scheme comparison ignores case, so HTTPS also passes. A refusal is logged without the
    // query part and reported as a secure-connection-failed error.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        // Reports carry names, addresses and logs: they never travel in clear text.
        DXLog(QStringLiteral("Refused to post the form to %@: not an https address."), url.toString(QUrl::RemoveQuery));
        platform::setError(transportError,
                           platform::Error(DXURLErrorDomain, DXURLErrorSecureConnectionFailed,
                                           {{platform::LocalizedDescriptionKey,
                                             QStringLiteral("The form address is not a secure (https) address.")}}));
        return false;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    platform::Error failure;
    // The fields are URL-encoded as the body, and the call blocks the calling thread for up to
    // sixty seconds; sendFormAsync runs it on a global queue.
    const auto response = DXSynchronousRequest::send("POST", request, DXHTTPFormPost::formDataForDictionary(fields),
                                                     std::chrono::seconds(60), &failure);
    if (!response) {
        platform::setError(transportError, failure);
        return false;
    }
    // Any HTTP status counts as delivered here; decodeReply judges the status. reply is
    // dereferenced, so it must be non-null.
    reply->status = response->statusCode;
    reply->body = response->body;
    return true;
}

bool DXAssistantSession::decodeReply(const FormReply& reply, QString* text) {
    // Accepts 200 to 299 only; for example, 302 or 500 returns false and leaves text unchanged.
    if (reply.status < 200 || reply.status > 299)
        return false;
    // A stateless UTF-8 decoder over the whole body; any invalid byte sequence sets hasError and
    // the reply is rejected.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(reply.body);
    if (decoder.hasError())
        return false;
    *text = decoded;
    return true;
}

platform::Error DXAssistantSession::makeError(const QString& domain, qint64 code, const QString& title,
                                              const QString& reason) {
    // The title becomes the localized description and the reason becomes the localized failure
    // reason, which the error windows show as title and description.
    return platform::Error(
        domain, code, {{platform::LocalizedDescriptionKey, title}, {platform::LocalizedFailureReasonErrorKey, reason}});
}

bool DXAssistantSession::sendFormWithError(platform::Error* error, bool forced) {
    // Sends a snapshot of m_formDataDict, so the dictionary must be filled before this call.
    const QVariantMap fields = m_formDataDict;
    if (!validateFormDataDictionary(fields, error))
        return false;
    const QUrl url = formURL();
    // Without a usable URL the send returns false without setting error.
    if (!url.isValid() || url.isEmpty()) {
        DXLog(QStringLiteral("No form URL defined."));
        return false;
    }
    // forced skips the reachability probe; the post itself still runs.
    if (!forced && !Reachability::isHostReachable(url)) {
        DXLog(QStringLiteral("Host not reachable"));
        return platform::setError(error, hostNotReachableErrorForURL(url));
    }
    FormReply reply;
    platform::Error failure;
    // The transport error in failure is not passed on. The caller sees the host-not-reachable
    // error, which notifyVisualUpdateWithKey turns into the try-again or test-connection choice.
    if (!postForm(fields, url, &reply, &failure)) {
        return platform::setError(error, hostNotReachableErrorForURL(url));
    }
    // An empty 2xx body is treated as a failed connection, not as a bad reply.
    if (reply.body.isEmpty() && reply.status >= 200 && reply.status <= 299) {
        return platform::setError(error, hostNotReachableErrorForURL(url));
    }
    QString text;
    if (!decodeReply(reply, &text)) {
        // A failing status or a reply that is not text (a proxy's page, binary data) never
        // counts as delivered.
        DXLog(QStringLiteral("Form server %@ answered with status %ld and %lu bytes that are no valid reply."),
              url.host(), static_cast<long>(reply.status), static_cast<unsigned long>(reply.body.size()));
        // A null text makes errorForFeedbackFormResult fall through to its unknown-error case,
        // code 9999.
        return platform::setError(error, errorForFeedbackFormResult(QString()));
    }
    DXLog(QStringLiteral("Reply of the form server %@:\n%@"), url.host(), text);
    // The server's text decides: the success marker yields a null error, and the text is kept in
    // m_formResult.
    const platform::Error resultError = errorForFeedbackFormResult(text);
    if (!resultError.isNull())
        return platform::setError(error, resultError);
    m_formResult = text;
    return true;
}

// Returns 1 for a null or blank name and 0 otherwise; for example, " \t" gives 1 and "x" gives 0.
int DXAssistantSession::validateName(const QString& name) { return name.isNull() || isBlank(name) ? 1 : 0; }

// Returns 0 for a valid address, 1 when it is null or blank, and 2 when the mail check rejects it,
// leaving that check's error in error.
int DXAssistantSession::validateMailAddress(const QString& address, platform::Error* error) {
    if (address.isNull() || isBlank(address))
        return 1;
    return Email::isValidEmailAddressWithError(address, error) ? 0 : 2;
}

bool DXAssistantSession::validateFirstName(const QString& name, bool needsIdentification,
                                           platform::Error* error) const {
    if (validateName(name) == 0)
        return true;
    // When identification is not required, a blank name still fails, but no error is set.
    if (!needsIdentification)
        return false;
    // m_personalAlerts picks the personal or the formal wording of the failure reason.
    return platform::setError(
        error, makeError(DXFeedbackFormBadDataErrorDomain, 1001,
                         localized(QStringLiteral("NO_FIRST_NAME_TITLE"), QStringLiteral("First name is missing.")),
                         m_personalAlerts
                             ? localized(QStringLiteral("NO_FIRST_NAME_MESSAGE_PRIVATE"),
                                         QStringLiteral("You need to enter your first name before you can continue."))
                             : localized(QStringLiteral("NO_FIRST_NAME_MESSAGE_FORMAL"),
                                         QStringLiteral("Please provide a first name."))));
}

bool DXAssistantSession::validateLastName(const QString& name, bool needsIdentification, platform::Error* error) const {
    if (validateName(name) == 0)
        return true;
    if (!needsIdentification)
        return false;
    return platform::setError(
        error, makeError(DXFeedbackFormBadDataErrorDomain, 1002,
                         localized(QStringLiteral("NO_LAST_NAME_TITLE"), QStringLiteral("Last name is missing.")),
                         m_personalAlerts
                             ? localized(QStringLiteral("NO_LAST_NAME_MESSAGE_PRIVATE"),
                                         QStringLiteral("You need to enter your last name before you can continue."))
                             : localized(QStringLiteral("NO_LAST_NAME_MESSAGE_FORMAL"),
                                         QStringLiteral("Please provide a last name."))));
}

bool DXAssistantSession::validateEMailAddress(const QString& address, bool needsIdentification,
                                              platform::Error* error) const {
    platform::Error invalid;
    // The address check's error goes into a local so it can be wrapped below rather than handed
    // out as it is.
    switch (validateMailAddress(address, &invalid)) {
    case 0:
        return true;
    case 1:
        // A missing address is accepted when identification is not required, unlike a missing
        // name.
        if (!needsIdentification)
            return true;
        return platform::setError(
            error,
            makeError(DXFeedbackFormBadDataErrorDomain, 1002,
                      localized(QStringLiteral("NO_MAIL_ADDRESS_TITLE"), QStringLiteral("E-mail address is missing")),
                      m_personalAlerts ? localized(
                          QStringLiteral("NO_MAIL_ADDRESS_MESSAGE_PRIVATE"),
                          QStringLiteral(
                              "Please enter your valid e-mail address so we can contact you regarding your request."))
                                       : localized(QStringLiteral("NO_MAIL_ADDRESS_MESSAGE_FORMAL"),
                                                   QStringLiteral("Please enter your valid e-mail address."))));
    default: {
        // Keeps the mail check's details and adds that error as the underlying error, under code
        // 1003.
        QVariantMap info = invalid.userInfo();
        info.insert(platform::UnderlyingErrorKey, QVariant::fromValue(invalid));
        return platform::setError(error, platform::Error(DXFeedbackFormBadDataErrorDomain, 1003, info));
    }
    }
}

platform::Error DXAssistantSession::hostNotReachableErrorForURL(const QUrl& url) const {
    platform::Error error = makeError(
        DXFeedbackFormNoConnectionErrorDomain, 3000,
        localized(QStringLiteral("HOST_NOT_REACHABLE_GENERIC_ERROR_TITLE"),
                  QStringLiteral("Could not connect to the Draxo server.")),
        localized(
            QStringLiteral("HOST_NOT_REACHABLE_GENERIC_ERROR_MESSAGE"),
            QStringLiteral(
                "The assistant could not post your request. Please check your internet connection and then try again. "
                "If the problem persists for a longer period of time despite your connection being OK please contact "
                "Draxo Software Support directly.")));
    // Stores the address that could not be reached in the error's user info.
    error.setUserInfoValue(DXFeedbackFormConnectionURLKey, url);
    return error;
}

platform::Error DXAssistantSession::errorForFeedbackFormResult(const QString& text) const {
    // Success wins when the success marker appears, even alongside the database marker. A null
    // text matches neither marker and ends in the unknown error.
    if (!text.isNull() && text.contains(DXFeedbackFormResultSuccessful))
        return {};
    if (text.contains(DXFeedbackFormResultDatabaseError)) {
        return makeError(
            DXFeedbackFormServerErrorErrorDomain, 2001,
            localized(QStringLiteral("FORM_RESULT_CONNECTION_FAILED_ERROR_TITLE"),
                      QStringLiteral("Connection to the server failed.")),
            localized(QStringLiteral("FORM_RESULT_CONNECTION_FAILED_ERROR_MESSAGE"),
                      QStringLiteral(
                          "A connection to the Draxo Software server could not be established. Please try again later. "
                          "If the problem persists for a longer period of time despite your connection being OK please "
                          "contact Draxo Software Support directly.")));
    }
    // Any reply without either marker is reported as an unknown server answer.
    return makeError(
        DXFeedbackFormBadResponseErrorDomain, 9999,
        localized(QStringLiteral("FORM_RESULT_UNKNOWN_ERROR_TITLE"), QStringLiteral("An unknown error occurred")),
        localized(
            QStringLiteral("FORM_RESULT_UNKNOWN_ERROR_MESSAGE"),
            QStringLiteral("Please try again later or contact Draxo Software Support directly if problems persist.")));
}

void DXAssistantSession::notifyVisualUpdateWithKey(const QString& key) {
    QVariantMap configuration;
    // Each of the five keys maps to one window configuration; an unknown key is logged and posts
    // nothing.
    if (key == DXSessionVisualUpdateFetchingDataKey)
        configuration = submissionWindowConfigurationFetchingData();
    else if (key == DXSessionVisualUpdateUploadingDataKey)
        configuration = submissionWindowConfigurationUploadingData();
    else if (key == DXSessionVisualUpdateSendingKey)
        configuration = submissionWindowConfigurationSending();
    else if (key == DXSessionVisualUpdateSuccessKey)
        configuration = submissionWindowConfigurationSuccess();
    else if (key == DXSessionVisualUpdateErrorKey)
        configuration = submissionWindowConfigurationGeneralError();
    else {
        DXLog(QStringLiteral("%s – Not handled Key: %@"), __func__, key);
        return;
    }
    if (!configuration.isEmpty()) {
        // The session is passed as the notification's object.
        platform::NotificationCenter::defaultCenter().postNotificationName(DXSessionVisualUpdateNeededNotification,
                                                                           this, configuration);
    }
}

void DXAssistantSession::notifyVisualUpdateWithKey(const QString& key, const platform::Error& error) {
    QVariantMap configuration;
    // Only the error key with a non-null error gets the error choices; anything else gets the
    // close-only internal-error window.
    if (key == DXSessionVisualUpdateErrorKey && !error.isNull()) {
        // A connection failure offers a network test until checkNetworkConnection has run once.
        // After that, and for every other domain, the window offers sending the data by mail
        // instead.
        if (error.domain() == DXFeedbackFormNoConnectionErrorDomain && !m_networkDiagnosisAlreadyRun) {
            configuration = submissionWindowConfigurationErrorHandlingCloseOrTryAgainOrTestConection(error);
        } else {
            configuration = submissionWindowConfigurationErrorHandlingCloseOrSendViaMail(error);
        }
    } else {
        DXLog(QStringLiteral("Called %s: without error."), __func__);
        configuration = submissionWindowConfigurationErrorHandlingWithoutErrorOnlyClose();
    }
    platform::NotificationCenter::defaultCenter().postNotificationName(DXSessionVisualUpdateNeededNotification, this,
                                                                       configuration);
}

QString DXAssistantSession::progressWindowTitle() const {
    return localized(QStringLiteral("DXAssistantSessionProgressWindowTitleSending"), QStringLiteral("Sending…"));
}

namespace {

// A progress view with no button keys; animates turns the progress bar on.
QVariantMap progress(const QString& windowTitle, const QString& title, bool animates) {
    return {{DXSubmissionWindowTypeKey, DXSubmissionWindowViewTypeProgressKey},
            {DXSubmissionWindowWindowTitleKey, windowTitle},
            {DXSubmissionWindowTitleKey, title},
            {DXSubmissionWindowProgressBarKey, animates}};
}

QVariantMap message(const QString& type, const QString& windowTitle, const QString& title, const QString& description) {
    // Every message window gets a Close default button and no progress bar. Title and description
    // are added only when non-empty, so an error without a failure reason shows no description.
    QVariantMap configuration{{DXSubmissionWindowTypeKey, type},
                              {DXSubmissionWindowWindowTitleKey, windowTitle},
                              {DXSubmissionWindowProgressBarKey, false},
                              {DXSubmissionWindowDefaultButtonTitleKey, closeTitle()},
                              {DXSubmissionWindowDefaultButtonActionKey, DXSubmissionButtonActionCloseKey}};
    if (!title.isEmpty())
        configuration.insert(DXSubmissionWindowTitleKey, title);
    if (!description.isEmpty())
        configuration.insert(DXSubmissionWindowDescriptionKey, description);
    return configuration;
}

} // namespace

QVariantMap DXAssistantSession::submissionWindowConfigurationFetchingData() const {
    return progress(progressWindowTitle(),
                    localized(QStringLiteral("DXAssistantSessionProgressMessageFetchingDataTitle"),
                              QStringLiteral("Fetching Data…")),
                    true);
}

QVariantMap DXAssistantSession::submissionWindowConfigurationUploadingData() const {
    return progress(progressWindowTitle(),
                    localized(QStringLiteral("DXAssistantSessionProgressMessageSendingFilesTitle"),
                              QStringLiteral("Transferring files to Draxo…")),
                    true);
}

QVariantMap DXAssistantSession::submissionWindowConfigurationSending() const {
    return progress(
        progressWindowTitle(),
        localized(QStringLiteral("DXAssistantSessionProgressMessageSendingTitle"), QStringLiteral("Sending data…")),
        true);
}

QVariantMap DXAssistantSession::submissionWindowConfigurationSuccess() const {
    // Uses the progress view type but goes through message, so the success state shows a Close
    // button and a stopped bar.
    return message(DXSubmissionWindowViewTypeProgressKey,
                   localized(QStringLiteral("DXAssistantSessionProgressWindowTitleSendingFinished"),
                             QStringLiteral("Sending done")),
                   localized(QStringLiteral("DXAssistantSessionProgressMessageSendingSuccessfulTitle"),
                             QStringLiteral("Thank you!")),
                   localized(QStringLiteral("DXAssistantSessionProgressMessageSendingSuccessfulMessage"),
                             QStringLiteral("Your data has been submitted.")));
}

QVariantMap DXAssistantSession::submissionWindowConfigurationGeneralError() const {
    return message(
        DXSubmissionWindowViewTypeMediumTextKey, sendingFailedTitle(),
        localized(QStringLiteral("DXAssistantSessionProgressMessageGeneralErrorTitle"),
                  QStringLiteral("Unknown error occurred.")),
        localized(
            QStringLiteral("DXAssistantSessionProgressMessageGeneralErrorMessage"),
            QStringLiteral("Unfortunately we don't know what went wrong. Please bear with us and try again later. "
                           "If the error persists contact Draxo Software Support directly.")));
}

QVariantMap DXAssistantSession::submissionWindowConfigurationErrorHandlingWithoutErrorOnlyClose() const {
    return message(
        DXSubmissionWindowViewTypeMediumTextKey, sendingFailedTitle(),
        localized(QStringLiteral("DXAssistantSessionProgressInternalErrorTitle"),
                  QStringLiteral("Your request can't be submitted because of an internal error.")),
        localized(
            QStringLiteral("DXAssistantSessionProgressInternalErrorMessage"),
            QStringLiteral("Please bear with us and try again later. If this error persists inform Draxo Software "
                           "Support about that error and what lead to it.")));
}

QVariantMap DXAssistantSession::submissionWindowConfigurationErrorHandlingCloseOrTryAgainOrTestConection(
    const platform::Error& error) const {
    // Title and description come from the error's localized description and failure reason, as set
    // by makeError.
    QVariantMap configuration = message(DXSubmissionWindowViewTypeMediumTextKey, sendingFailedTitle(),
                                        error.localizedDescription(), error.localizedFailureReason());
    configuration.insert(
        DXSubmissionWindowAlternateButtonTitleKey,
        localized(QStringLiteral("DXAssistantSessionProgressButtonTitleTryAgain"), QStringLiteral("Try again")));
    // Three buttons result: Close, Try again with the retry action, and Test Connection with the
    // network diagnosis action.
    configuration.insert(DXSubmissionWindowAlternateButtonActionKey, DXSubmissionButtonActionRetryKey);
    configuration.insert(DXSubmissionWindowOtherButtonTitleKey,
                         localized(QStringLiteral("DXAssistantSessionProgressButtonTitleTestConnection"),
                                   QStringLiteral("Test Connection…")));
    configuration.insert(DXSubmissionWindowOtherButtonActionKey, DXSubmissionButtonActionRunNetworkDiagnosisKey);
    return configuration;
}

QVariantMap
DXAssistantSession::submissionWindowConfigurationErrorHandlingCloseOrSendViaMail(const platform::Error& error) const {
    QVariantMap configuration = message(DXSubmissionWindowViewTypeMediumTextKey, sendingFailedTitle(),
                                        error.localizedDescription(), error.localizedFailureReason());
    configuration.insert(DXSubmissionWindowAlternateButtonTitleKey,
                         localized(QStringLiteral("DXAssistantSessionProgressButtonTitleContactSupport"),
                                   QStringLiteral("Send E-mail…")));
    // Close plus Send E-mail, whose action key asks for the session to be sent by mail.
    configuration.insert(DXSubmissionWindowAlternateButtonActionKey, DXSubmissionButtonActionSendSessionViaMailKey);
    return configuration;
}

QString DXAssistantSession::supportMailAddress() { return QStringLiteral(FW_SUPPORT_MAIL); }

QString DXAssistantSession::failureMailAddress() {
    // Prefers the online defaults value; an empty one is logged and replaced by the built-in
    // support address.
    const QString address = onlineValue(DXFeedbackFailureMail).toString();
    if (!address.isEmpty())
        return address;
    DXLog(QStringLiteral("Developer: Please provide value for key %@ in online defaults."), DXFeedbackFailureMail);
    return supportMailAddress();
}

QString DXAssistantSession::description() const {
    QStringList lines;
    // One "key: value" line per entry, in the map's sorted key order, with each value rendered by
    // DXHTTPFormPost::fieldText.
    for (auto it = m_sessionData.constBegin(); it != m_sessionData.constEnd(); ++it) {
        lines << it.key() + QStringLiteral(": ") + DXHTTPFormPost::fieldText(it.value());
    }
    return lines.join(QLatin1Char('\n'));
}

QUrl DXAssistantSession::mailURL() const {
    // The body is the localized introduction followed by description(), so the mail carries every
    // session value.
    return DXMailtoURL::make(
        failureMailAddress(),
        localized(QStringLiteral("DXAssistantSessionMailSubject"), QStringLiteral("Draxo Software General Assistant")),
        localized(QStringLiteral("DXAssistantSessionMailBody"),
                  QStringLiteral("Draxo Software General Assistant failed.\n\nThis is the data provided:\n"))
            + description());
}

void DXAssistantSession::sendViaMail() { DXAssistantURLOpener::open(mailURL()); }

void DXAssistantSession::checkNetworkConnection() {
    // The flag is set before the diagnosis runs, so a later connection error offers mail instead
    // of another test.
    setNetworkDiagnosisAlreadyRun(true);
    Reachability::showNetworkDiagnostics(formURL());
}
