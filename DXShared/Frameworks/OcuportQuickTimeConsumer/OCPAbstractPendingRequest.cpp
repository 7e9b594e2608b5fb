/*
 * Gives locked access to the two fields of a pending request: every getter and setter takes the
 * one m_mutex, so a thread that sets an expiry and a thread that checks it each see a whole value.
 */
#include "OCPAbstractPendingRequest.h"

OCPAbstractPendingRequest::~OCPAbstractPendingRequest() = default;

QString OCPAbstractPendingRequest::referenceIdentifier() const {
    std::lock_guard lock(m_mutex);
    return m_referenceIdentifier;
}

void OCPAbstractPendingRequest::setReferenceIdentifier(const QString& identifier) {
    std::lock_guard lock(m_mutex);
    m_referenceIdentifier = identifier;
}

QDateTime OCPAbstractPendingRequest::invalidationDate() const {
    std::lock_guard lock(m_mutex);
    return m_invalidationDate;
}

void OCPAbstractPendingRequest::setInvalidationDate(const QDateTime& date) {
    std::lock_guard lock(m_mutex);
    m_invalidationDate = date;
}
