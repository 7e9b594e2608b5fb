#pragma once

// Sends a web form: the fields are encoded as an application/x-www-form-urlencoded body
// and posted to an address in one blocking request; the reply's bytes come back.
//
//     DXHTTPFormPost post;
//     post.setUrl(formURL);
//     post.setParameterDict({{"email", address}, {"note", text}});
//     if (auto reply = post.submitForm()) ... else show post.error()
//
// Callers make one object per submission and read error() right after the call. Field
// values may be any property-list value; each is sent as its description (strings as they
// are, numbers in decimal). Pairs go out in the dictionary's key order.

#include "Error.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <optional>

class DXHTTPFormPost : public QObject {
    Q_OBJECT
public:
    explicit DXHTTPFormPost(QObject* parent = nullptr);
    ~DXHTTPFormPost() override;

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url) { m_url = url; }
    QVariantMap parameterDict() const { return m_parameterDict; }
    void setParameterDict(const QVariantMap& parameters) { m_parameterDict = parameters; }
    // The error of the last failed submission (an earlier error stays when a later one
    // succeeds); null before any failure.
    platform::Error error() const { return m_error; }

    // How long a submission may take before it counts as failed (60 s).
    std::chrono::milliseconds timeoutInterval() const { return m_timeout; }
    void setTimeoutInterval(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Posts parameterDict to url; the reply body, or nullopt (and error() set) on a
    // transport failure. nullopt without an error when there is no URL or no field.
    std::optional<QByteArray> submitForm();

    // "name=value&..." with every byte outside A-Z a-z 0-9 - . _ ~ percent-escaped as
    // UTF-8 (a blank as %20, "&" as %26, "=" as %3D, "+" as %2B): any form decoder gives
    // back exactly the fields. Empty for an empty dictionary.
    static QString escapedParameterStringForDictionary(const QVariantMap& parameters);
    // That text as bytes (it is plain ASCII).
    static QByteArray formDataForDictionary(const QVariantMap& parameters);

    // Posts data with "Content-Type: application/x-www-form-urlencoded; charset=UTF-8".
    // Clears *error; with no data or no URL returns nullopt without an error. An HTTP error
    // status is no failure here: its body is returned and callers read it. A failure is
    // logged (domain 127, level 1) and handed out.
    static std::optional<QByteArray> postFormData(const QByteArray& data, const QUrl& url, platform::Error* error,
                                                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // The field text of one value: strings as they are, numbers in decimal, booleans 1/0,
    // others as their description.
    static QString fieldText(const QVariant& value);

private:
    QUrl m_url;
    QVariantMap m_parameterDict;
    platform::Error m_error;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(60)};
};
