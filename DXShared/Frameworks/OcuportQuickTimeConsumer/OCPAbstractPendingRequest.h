#pragma once

#include "Error.h"

#include <QDateTime>
#include <QString>

#include <mutex>

// A request that waits for the camera's answer, known by its reference identifier, and
// that expires at its invalidation date. Subclasses say what expiry means.
class OCPAbstractPendingRequest {
public:
    virtual ~OCPAbstractPendingRequest();

    // The request failed (expired): tell whoever waits. Called on the main thread.
    virtual void invalideWithError(const platform::Error& error) = 0;

    QString referenceIdentifier() const;
    void setReferenceIdentifier(const QString& identifier);
    QDateTime invalidationDate() const;
    void setInvalidationDate(const QDateTime& date);

protected:
    OCPAbstractPendingRequest() = default;

private:
    mutable std::mutex m_mutex;
    QString m_referenceIdentifier;
    QDateTime m_invalidationDate;
};
