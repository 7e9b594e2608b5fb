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
    qToLittleEndian<quint32>(quint32(record.size()), record.data());
    return record;
}

} // namespace platform
