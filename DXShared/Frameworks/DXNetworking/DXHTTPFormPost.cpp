/*
 * Encodes a map of fields as a form body and posts it in one blocking request.
 * escapedParameterStringForDictionary converts each value with fieldText, strips unpaired
 * surrogates, percent-encodes keys and values as UTF-8 and joins the pairs in the map's key order.
 * postFormData sends the bytes through DXSynchronousRequest. submitForm connects the object's URL,
 * fields, timeout and stored error to those static steps.
 */
#include "DXHTTPFormPost.h"

#include "DXLog.h"
#include "DXSynchronousRequest.h"

#include <QNetworkRequest>

namespace {

// Drops unpaired surrogates: they have no UTF-8 form.
QString encodableText(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is copied whole and both units are consumed. A lone high or low
        // unit is dropped, so "a", a lone high surrogate and then "b" becomes "ab".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(c);
            result.append(text.at(++i));
        } else if (!c.isSurrogate()) {
            result.append(c);
        }
    }
    return result;
}

QByteArray escaped(const QString& text) {
    // Only the unreserved characters stay: every delimiter a form decoder splits on is
    // escaped, so a value can never add, end or change a field.
    return encodableText(text).toUtf8().toPercentEncoding();
}

} // namespace

DXHTTPFormPost::DXHTTPFormPost(QObject* parent) : QObject(parent) {}

DXHTTPFormPost::~DXHTTPFormPost() = default;

QString DXHTTPFormPost::fieldText(const QVariant& value) {
    // Booleans are tested first so they go out as 1/0 rather than as their description.
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return DXFormatArgument(value).description();
}

QString DXHTTPFormPost::escapedParameterStringForDictionary(const QVariantMap& parameters) {
    QByteArray text;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        // The separator goes only between pairs, so an empty map yields an empty string.
        if (!text.isEmpty()) {
            text += '&';
        }
        text += escaped(it.key());
        text += '=';
        text += escaped(fieldText(it.value()));
    }
    // Percent-encoded output is pure ASCII, so the Latin-1 conversion keeps every byte unchanged.
    return QString::fromLatin1(text);
}

QByteArray DXHTTPFormPost::formDataForDictionary(const QVariantMap& parameters) {
    return escapedParameterStringForDictionary(parameters).toLatin1();
}

std::optional<QByteArray> DXHTTPFormPost::postFormData(const QByteArray& data, const QUrl& url, platform::Error* error,
                                                       std::chrono::milliseconds timeout) {
    // Clearing first means that an early return never leaves a previous error in *error.
    if (error) {
        *error = platform::Error();
    }
    if (data.isEmpty() || url.isEmpty()) {
        return std::nullopt;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    platform::Error failure;
    auto response = DXSynchronousRequest::send("POST", request, data, timeout, &failure);
    // Only a transport failure reaches this branch; the HTTP status is not checked, so an error
    // page's body is returned like any other reply.
    if (!response) {
        if (sDomainLevel[127] >= 1) {
            DXLog(QStringLiteral("Error from NSURLConnection: %@\nFor Request: %@\nResponds: %@"),
                  failure.localizedDescription(), QStringLiteral("POST %1").arg(url.toString()), nullptr);
        }
        platform::setError(error, failure);
        return std::nullopt;
    }
    return response->body;
}

std::optional<QByteArray> DXHTTPFormPost::submitForm() {
    // With an empty URL or no fields, postFormData returns nullopt and leaves failure null, so
    // m_error stays as it was.
    const QByteArray data = formDataForDictionary(m_parameterDict);
    platform::Error failure;
    auto reply = postFormData(data, m_url, &failure, m_timeout);
    if (!failure.isNull()) {
        m_error = failure;
    }
    return reply;
}
