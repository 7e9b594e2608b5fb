#pragma once

#include "DXPTPDataWrapper.h"

#include <QList>

#include <cstdint>

// The answer to Canon's GetDeviceInfoEx: the events, properties and capture formats the
// camera offers in its extended mode, each list sorted ascending.
class DXPTPCanonDeviceInfoEx : public DXPTPDataWrapper {
public:
    static std::shared_ptr<DXPTPCanonDeviceInfoEx> deviceInfoExWithData(const QByteArray& data);

    const QList<uint32_t>& supportedEvents() const { return m_supportedEvents; }
    void setSupportedEvents(const QList<uint32_t>& v) { m_supportedEvents = v; }
    const QList<uint32_t>& supportedDeviceProperties() const { return m_supportedDeviceProperties; }
    void setSupportedDeviceProperties(const QList<uint32_t>& v) { m_supportedDeviceProperties = v; }
    const QList<uint32_t>& supportedCaptureFormats() const { return m_supportedCaptureFormats; }
    void setSupportedCaptureFormats(const QList<uint32_t>& v) { m_supportedCaptureFormats = v; }

    QString summaryString() const override;

protected:
    void parse() override;

private:
    QList<uint32_t> m_supportedEvents;
    QList<uint32_t> m_supportedDeviceProperties;
    QList<uint32_t> m_supportedCaptureFormats;
};
