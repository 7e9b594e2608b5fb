#pragma once

#include "DXPTPCanonEventData.h"
#include "DXPTPCanonProperty.h"

#include <QByteArray>
#include <QMap>

#include <memory>
#include <mutex>

class DXPTPCanonEventHandler;
class DXPTPDeviceInfo;
namespace platform {
class PtpTransport;
}

// What a Canon event handler tells its owner. Called on the thread that processes the list.
class DXPTPCanonEventHandlerDelegate {
public:
    virtual ~DXPTPCanonEventHandlerDelegate() = default;
    virtual void eventHandlerPropertyDidUpdate(DXPTPCanonEventHandler* handler,
                                               const std::shared_ptr<DXPTPCanonProperty>& property) = 0;
    virtual void eventHandlerDidOutputEventWithCode(DXPTPCanonEventHandler* handler, uint16_t code,
                                                    const DXPTPCanonEventObjectDict& eventObjectDict) = 0;
    virtual void eventHandlerDidNotProcessEventWithData(DXPTPCanonEventHandler* handler, const QByteArray& data) = 0;
};

// Keeps one property per code from a Canon camera's event lists and tells its delegate what
// changed and which events came. It has no thread of its own: it runs, and calls its delegate,
// on the thread that hands it a list. The property cache is guarded, so propertyForCode() may
// be asked from any thread while a list is processed.
class DXPTPCanonEventHandler {
public:
    // `cameraDevice` must outlive the handler.
    DXPTPCanonEventHandler(platform::PtpTransport* cameraDevice, std::shared_ptr<DXPTPDeviceInfo> deviceInfo);
    ~DXPTPCanonEventHandler();
    DXPTPCanonEventHandler(const DXPTPCanonEventHandler&) = delete;
    DXPTPCanonEventHandler& operator=(const DXPTPCanonEventHandler&) = delete;

    // The delegate is not owned.
    DXPTPCanonEventHandlerDelegate* delegate() const;
    void setDelegate(DXPTPCanonEventHandlerDelegate* delegate);
    platform::PtpTransport* cameraDevice() const { return m_cameraDevice; }
    const std::shared_ptr<DXPTPDeviceInfo>& deviceInfo() const { return m_deviceInfo; }

    // Parses one event list (lists of other makers go back unprocessed), updates the
    // properties, then reports each changed property once and each record type once. A list
    // that cannot be parsed produces no call.
    void processEventWithData(const QByteArray& data);

    // None when the camera never reported the code.
    std::shared_ptr<DXPTPCanonProperty> propertyForCode(uint16_t code) const;
    // A snapshot of the cache.
    QMap<uint16_t, std::shared_ptr<DXPTPCanonProperty>> propertiesDictionary() const;

private:
    platform::PtpTransport* const m_cameraDevice;
    const std::shared_ptr<DXPTPDeviceInfo> m_deviceInfo;
    mutable std::mutex m_mutex;
    DXPTPCanonEventHandlerDelegate* m_delegate = nullptr;
    QMap<uint16_t, std::shared_ptr<DXPTPCanonProperty>> m_propertiesDictionary;
};
