#include "PtpTransport.h"

#include <QtEndian>

namespace platform {

PtpTransport::~PtpTransport() = default;

void PtpTransport::setEventHandler(EventHandler handler) {
    std::lock_guard guard(m_eventMutex);
    m_eventHandler = std::move(handler);
}

void PtpTransport::deliverEvent(const QByteArray& eventRecord) {
    EventHandler handler;
    {
        std::lock_guard guard(m_eventMutex);
        handler = m_eventHandler;
    }
    if (handler) {
        handler(eventRecord);
    }
}

QByteArray PtpTransport::eventRecordFromContainer(const QByteArray& container) {
    if (container.size() < 12) {
        return container;
    }
    QByteArray record = container.left(8);
    record.append(container.mid(12));
    // An event without parameters still reads as one with parameter 0, so that readers of
    // the record find a whole first parameter instead of dropping the event.
    if (record.size() < 12) {
        record.append(QByteArray(12 - record.size(), '\0'));
    }
    qToLittleEndian<quint32>(quint32(record.size()), record.data());
    return record;
}

} // namespace platform
