#pragma once

// The record the panes of one assistant run fill in, and its way to the maker's form
// server. Values live in a dictionary (key-value coding and observation land there, so
// controls bind to any key without code); the session also validates names and addresses,
// posts its form, reads the server's reply, tells the progress window what to show at each
// stage (the visual-update notification, object = this session) and can hand its data to
// the user's mail program instead.
//
// Forms are posted only to https addresses, with the system's certificate checks. A reply
// counts as success only with a 2xx status, valid UTF-8 text and the success token.

#include "DXAssistantConstants.h"

#include "Error.h"
#include "Object.h"

#include <QByteArray>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class DXAssistantSession : public platform::Object {
    Q_OBJECT
public:
    explicit DXAssistantSession(QObject* parent = nullptr);
    ~DXAssistantSession() override;

    // --- the record ---
    QVariantMap sessionData() const { return m_sessionData; }
    int count() const { return static_cast<int>(m_sessionData.size()); }
    QStringList allKeys() const { return m_sessionData.keys(); }
    QVariantList allValues() const { return m_sessionData.values(); }
    QVariant objectForKey(const QString& key) const { return m_sessionData.value(key); }
    // Announces only a real change; a removal always announces.
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    // Replaces the whole record (the entries a session is created with).
    void setSessionData(const QVariantMap& data);
    // Text and flag helpers over the record.
    QString stringForKey(const QString& key) const { return m_sessionData.value(key).toString(); }
    bool boolForKey(const QString& key) const { return m_sessionData.value(key).toBool(); }
    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value) { setObject(value, key); }

    // Key-value coding reaches the record for every key.
    QVariant value(const QString& key) const override { return objectForKey(key); }
    bool setValue(const QString& key, const QVariant& value) override;

    // --- form state ---
    QVariantMap formDataDict() const { return m_formDataDict; }
    void setFormDataDict(const QVariantMap& fields) { m_formDataDict = fields; }
    QString formResult() const { return m_formResult; }
    bool forceFormSend() const { return m_forceFormSend; }
    void setForceFormSend(bool force) { m_forceFormSend = force; }
    bool finishAfterError() const { return m_finishAfterError; }
    void setFinishAfterError(bool finish) { m_finishAfterError = finish; }
    bool networkDiagnosisAlreadyRun() const { return m_networkDiagnosisAlreadyRun; }
    void setNetworkDiagnosisAlreadyRun(bool run) { m_networkDiagnosisAlreadyRun = m_networkDiagnosisAlreadyRun || run; }
    bool personalAlerts() const { return m_personalAlerts; }
    void setPersonalAlerts(bool personal) { m_personalAlerts = personal; }

    // --- sending (on the submission's worker thread) ---
    // The online default DXFeedbackAssistantFormURL, else the built-in https address.
    virtual QUrl formURL() const;
    bool sendFormWithError(platform::Error* error) { return sendFormWithError(error, false); }
    virtual bool sendFormWithError(platform::Error* error, bool forced);
    // Sends on a worker thread (which holds the session until it is done) and returns at
    // once, so no window waits on the server; `done` runs on the main thread with the
    // outcome, unless `context` is gone by then.
    static void sendFormAsync(std::shared_ptr<DXAssistantSession> session, const QObject* context,
                              std::function<void(bool sent, const platform::Error& error)> done, bool forced = false);
    virtual QVariantMap generateFormDataDictionary();
    // Runs before the post on the sending thread: adds the maker's card when asked to.
    virtual void prepareData();
    virtual void addDraxoToAddressBook();
    virtual bool validateFormDataDictionary(const QVariantMap& fields, platform::Error* error);

    // --- checks ---
    // 0: has characters other than blanks and tabs; 1: missing.
    static int validateName(const QString& name);
    // 1: missing; 0: valid; 2: invalid (the validator's error handed out).
    static int validateMailAddress(const QString& address, platform::Error* error);
    bool validateFirstName(const QString& name, bool needsIdentification, platform::Error* error) const;
    bool validateLastName(const QString& name, bool needsIdentification, platform::Error* error) const;
    bool validateEMailAddress(const QString& address, bool needsIdentification, platform::Error* error) const;

    // --- errors and stages ---
    virtual platform::Error hostNotReachableErrorForURL(const QUrl& url) const;
    // Null for a successful reply text.
    virtual platform::Error errorForFeedbackFormResult(const QString& text) const;
    void notifyVisualUpdateWithKey(const QString& key);
    void notifyVisualUpdateWithKey(const QString& key, const platform::Error& error);

    virtual QString progressWindowTitle() const;
    virtual QVariantMap submissionWindowConfigurationFetchingData() const;
    virtual QVariantMap submissionWindowConfigurationUploadingData() const;
    virtual QVariantMap submissionWindowConfigurationSending() const;
    virtual QVariantMap submissionWindowConfigurationSuccess() const;
    virtual QVariantMap submissionWindowConfigurationGeneralError() const;
    virtual QVariantMap submissionWindowConfigurationErrorHandlingWithoutErrorOnlyClose() const;
    virtual QVariantMap
    submissionWindowConfigurationErrorHandlingCloseOrTryAgainOrTestConection(const platform::Error& error) const;
    virtual QVariantMap
    submissionWindowConfigurationErrorHandlingCloseOrSendViaMail(const platform::Error& error) const;

    // --- mail and diagnosis ---
    // The mailto address the data would go to (every header value encoded on its own).
    virtual QUrl mailURL() const;
    // Opens mailURL with the user's mail program (nothing is sent without the user).
    void sendViaMail();
    void checkNetworkConnection();

    // The record as "key: value" lines in key order.
    virtual QString description() const;

    // The support address when the online defaults name none (a build setting).
    static QString supportMailAddress();

    // Where online-default values come from (the shared online defaults); tests install
    // their own table. An empty function restores the shared one.
    using OnlineValueProvider = std::function<QVariant(const QString& key)>;
    static void setOnlineValueProvider(OnlineValueProvider provider);
    static QVariant onlineValue(const QString& key);

    // Sessions made by class name ("DXAssistantSession", "DXFeedbackSession" and what
    // plug-ins register); null for an unknown name.
    using Factory = std::function<std::shared_ptr<DXAssistantSession>()>;
    static void registerSessionClass(const QString& className, Factory factory);
    static std::shared_ptr<DXAssistantSession> createSession(const QString& className);

protected:
    // One post of `fields` to `url`. Only https is posted to. Returns false for a transport
    // failure (*transportError set); otherwise the status and body.
    struct FormReply {
        int status = 0;
        QByteArray body;
    };
    static bool postForm(const QVariantMap& fields, const QUrl& url, FormReply* reply, platform::Error* transportError);
    // Whether the reply is a 2xx with text that decodes as UTF-8 (*text set).
    static bool decodeReply(const FormReply& reply, QString* text);
    void setFormResult(const QString& text) { m_formResult = text; }
    static platform::Error makeError(const QString& domain, qint64 code, const QString& title, const QString& reason);
    // The address for sendViaMail (online default, else the support address).
    static QString failureMailAddress();

private:
    QVariantMap m_sessionData;
    QVariantMap m_formDataDict;
    QString m_formResult;
    bool m_forceFormSend = false;
    bool m_finishAfterError = false;
    bool m_networkDiagnosisAlreadyRun = false;
    bool m_personalAlerts = true;
};
