/*
 * Stores an error's domain, code and user info, and reads the localized texts back from the user
 * info under the shared key constants.
 */
#include "Error.h"

namespace platform {

Error::Error(QString domain, qint64 code, QVariantMap userInfo)
    : m_domain(std::move(domain)), m_code(code), m_userInfo(std::move(userInfo)) {}

Error Error::withDescription(const QString& domain, qint64 code, const QString& description) {
    return Error(domain, code, {{LocalizedDescriptionKey, description}});
}

QString Error::localizedDescription() const {
    const QString text = m_userInfo.value(LocalizedDescriptionKey).toString();
    if (!text.isEmpty()) {
        return text;
    }
    // Used when the stored description is missing or empty. For example, domain "X" with code 4
    // yields "(X error 4.)".
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(m_domain).arg(m_code);
}

QString Error::localizedFailureReason() const { return m_userInfo.value(LocalizedFailureReasonErrorKey).toString(); }

QString Error::localizedRecoverySuggestion() const {
    return m_userInfo.value(LocalizedRecoverySuggestionErrorKey).toString();
}

bool setError(Error* out, const Error& error) {
    if (out) {
        *out = error;
    }
    // Returns false whether or not out was null.
    return false;
}

} // namespace platform
