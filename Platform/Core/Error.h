#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// User-info keys with the spellings stored in dictionaries and archives.
inline const QString LocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
inline const QString LocalizedFailureReasonErrorKey = QStringLiteral("NSLocalizedFailureReason");
inline const QString LocalizedRecoverySuggestionErrorKey = QStringLiteral("NSLocalizedRecoverySuggestion");
inline const QString UnderlyingErrorKey = QStringLiteral("NSUnderlyingError");
inline const QString FilePathErrorKey = QStringLiteral("NSFilePath");

// A failure: a string domain, an integer code and a dictionary of details. Failing calls
// return false or null and fill an Error* out-parameter when the caller passed one.
class Error {
public:
    Error() = default;
    Error(QString domain, qint64 code, QVariantMap userInfo = {});

    static Error withDescription(const QString& domain, qint64 code, const QString& description);

    bool isNull() const { return m_domain.isEmpty() && m_code == 0; }
    const QString& domain() const { return m_domain; }
    qint64 code() const { return m_code; }
    const QVariantMap& userInfo() const { return m_userInfo; }
    void setUserInfoValue(const QString& key, const QVariant& value) { m_userInfo.insert(key, value); }

    // The description in the user info, or a generic text naming domain and code.
    QString localizedDescription() const;
    QString localizedFailureReason() const;
    QString localizedRecoverySuggestion() const;

    bool operator==(const Error& other) const = default;

private:
    QString m_domain;
    qint64 m_code = 0;
    QVariantMap m_userInfo;
};

// Fills *out when the caller asked for the error; returns false so that callers can write
// `return setError(error, ...);`.
bool setError(Error* out, const Error& error);

} // namespace platform

Q_DECLARE_METATYPE(platform::Error)
