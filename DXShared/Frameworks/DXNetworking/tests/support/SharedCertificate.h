#pragma once

// One generated certificate per test process: making it costs a run of the openssl tool.

#include "LocalHttpServer.h"

#include <QSslSocket>

namespace nettest {

// The certificate, or nullopt with the reason to skip (no openssl, no TLS in Qt).
inline const std::optional<TestCertificate>& sharedCertificate(QString* reason) {
    static QString failure;
    static const std::optional<TestCertificate> certificate = []() -> std::optional<TestCertificate> {
        if (!QSslSocket::supportsSsl()) {
            failure = QStringLiteral("Qt has no TLS backend here");
            return std::nullopt;
        }
        return TestCertificate::generate(&failure);
    }();
    if (!certificate && reason) {
        *reason = failure;
    }
    return certificate;
}

} // namespace nettest
