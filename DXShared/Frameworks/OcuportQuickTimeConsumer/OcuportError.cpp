/*
 * Turns the link's error codes into texts and errors, and turns errors into a dictionary and back.
 * A code indexes a built-in table of localisation keys with English texts. The resource bundle is
 * registered once per process and is asked for each key's translation, with the English text as
 * the fallback; without a bundle the English text is used as is. The dictionary form carries
 * domain, code and user info, so reading it back can keep the sender's texts or rebuild them from
 * the code alone.
 */
#include "OcuportError.h"

#include "Bundle.h"

namespace {

// One table row: the key looked up in the bundle and the English text used when no translation is
// found.
struct ErrorText {
    const char* key;
    const char* text;
};

// A row's position is its code: code 3 reads row 3, so rows must stay in the enum's order.
constexpr ErrorText kTexts[] = {
    {"OCPErrorUnknownError", "An unknown error occurred. Please disconnect and try to reconnect again."},
    {"OCPErrorAlreadyCapturing", "Device is already capturing. Could not process your request."},
    {"OCPErrorCaptureRequestTimedOut",
     "A timeout occurred while capturing an image. The Wi-Fi transfer rates seem to be too low."},
    {"OCPErrorConnectionTimedOut",
     "A timeout occurred. Please make sure your Wi-Fi is still up and both devices are connected to the "
     "same network."},
    {"OCPErrorClosedByRemoteSide", "The connection has been closed by the remote side."},
    {"OCPErrorUnableToConnect",
     "Please check your network configuration and make sure all devices are connected to the same Wi-Fi."},
};

const QString kTable = QStringLiteral("OCPShared");

} // namespace

platform::Bundle* ocuscanBundle() {
    // A function-local static, so registration runs on the first call only and later calls return
    // the same pointer; callers test it for null.
    static platform::Bundle* bundle = platform::Bundle::registerBundle(QStringLiteral("com.draxo.OcuscanResources"),
                                                                       QStringLiteral("OcuscanResources.bundle"));
    return bundle;
}

namespace OcuportError {

QString ocuportErrorDescriptionWithCode(int code) {
    platform::Bundle* bundle = ocuscanBundle();
    // Negative codes and codes of 6 or more skip the table; e.g. code 7 gets the generic text.
    if (code >= 0 && code < int(std::size(kTexts))) {
        const QString fallback = QString::fromUtf8(kTexts[code].text);
        return bundle ? bundle->localizedString(QString::fromLatin1(kTexts[code].key), fallback, kTable) : fallback;
    }
    const QString fallback = QStringLiteral("Unknown Error with code %1$i.");
    const QString format =
        bundle ? bundle->localizedString(QStringLiteral("OCPErrorErrorUnknown"), fallback, kTable) : fallback;
    // The table's texts use the positional printf form; its one argument is the code.
    QString text = format;
    // Every spelling a translation might use is replaced, so a format written with %i or %d also
    // gets the number; e.g. code 42 with the English text gives "Unknown Error with code 42.".
    return text.replace(QStringLiteral("%1$i"), QString::number(code))
        .replace(QStringLiteral("%i"), QString::number(code))
        .replace(QStringLiteral("%d"), QString::number(code));
}

platform::Error ocuportErrorWithCode(int code) {
    return platform::Error(OcuportErrorDomain, code,
                           {{platform::LocalizedDescriptionKey, ocuportErrorDescriptionWithCode(code)}});
}

QVariantMap ocuportErrorDictionaryRepresentationWithCode(int code) {
    const platform::Error error = ocuportErrorWithCode(code);
    return {{kOCPErrorDomainKey, error.domain()},
            {kOCPErrorCodeKey, error.code()},
            {kOCPErrorUserInfoKey, error.userInfo()}};
}

platform::Error ocuportErrorFromDictionaryRepresentation(const QVariantMap& dictionary, bool relocalize) {
    if (!dictionary.contains(kOCPErrorCodeKey)) {
        return {};
    }
    bool ok = false;
    const qint64 code = dictionary.value(kOCPErrorCodeKey).toLongLong(&ok);
    // ok is false when the value cannot be read as an integer, which also gives the null error.
    if (!ok) {
        return {};
    }
    if (relocalize) {
        // Drops the dictionary's domain and user info; the text comes from this computer's bundle.
        return ocuportErrorWithCode(int(code));
    }
    const QVariant domain = dictionary.value(kOCPErrorDomainKey);
    const QVariant userInfo = dictionary.value(kOCPErrorUserInfoKey);
    // A missing key gives an invalid QVariant, whose type matches neither check, so the result is
    // the null error.
    if (domain.typeId() != QMetaType::QString || userInfo.typeId() != QMetaType::QVariantMap) {
        return {};
    }
    return platform::Error(domain.toString(), code, userInfo.toMap());
}

} // namespace OcuportError
