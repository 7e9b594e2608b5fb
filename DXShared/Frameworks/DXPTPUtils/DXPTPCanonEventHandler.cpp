/*
 * Filters incoming event lists by the transport's USB vendor ID, parses them with
 * DXPTPCanonEventData, and applies property-change and allowed-values records to a cache of
 * DXPTPCanonProperty objects keyed by code. One mutex guards both the delegate pointer and the
 * cache, while each property's values change under that property's own lock. Delegate calls come
 * only after all records are applied: changed properties first, then one call per record type.
 */
#include "DXPTPCanonEventHandler.h"

#include "PtpTransport.h"

#include <algorithm>
#include <vector>

namespace {
constexpr uint16_t kCanonVendorID = 1193;
}

DXPTPCanonEventHandler::DXPTPCanonEventHandler(platform::PtpTransport* cameraDevice,
                                               std::shared_ptr<DXPTPDeviceInfo> deviceInfo)
    : m_cameraDevice(cameraDevice), m_deviceInfo(std::move(deviceInfo)) {}

DXPTPCanonEventHandler::~DXPTPCanonEventHandler() { setDelegate(nullptr); }

DXPTPCanonEventHandlerDelegate* DXPTPCanonEventHandler::delegate() const {
    std::lock_guard guard(m_mutex);
    return m_delegate;
}

void DXPTPCanonEventHandler::setDelegate(DXPTPCanonEventHandlerDelegate* delegate) {
    std::lock_guard guard(m_mutex);
    m_delegate = delegate;
}

void DXPTPCanonEventHandler::processEventWithData(const QByteArray& data) {
    // Read once, so a setDelegate() call during processing does not change who gets this list's
    // reports.
    DXPTPCanonEventHandlerDelegate* const target = delegate();
    // Lists from another vendor, or with no transport, go back to the delegate unparsed.
    if (!m_cameraDevice || m_cameraDevice->usbVendorID() != kCanonVendorID) {
        if (target) {
            target->eventHandlerDidNotProcessEventWithData(this, data);
        }
        return;
    }
    auto list = DXPTPCanonEventData::eventListWithData(data);
    if (!list) {
        return;
    }
    list->setDeviceInfo(m_deviceInfo);

    std::vector<std::shared_ptr<DXPTPCanonProperty>> changed;
    for (uint32_t type : {DXPTPCanonEventData::kPropValueChanged, DXPTPCanonEventData::kAvailListChanged}) {
        const auto records = list->eventDict().constFind(type);
        if (records == list->eventDict().cend()) {
            continue;
        }
        for (auto entry = records->cbegin(); entry != records->cend(); ++entry) {
            // Record keys are 32-bit; the cache uses their low 16 bits.
            const uint16_t code = uint16_t(entry.key());
            std::shared_ptr<DXPTPCanonProperty> property;
            {
                std::lock_guard guard(m_mutex);
                property = m_propertiesDictionary.value(code);
                // A code seen first here gets a new property, cached even if the update below
                // finds no change.
                if (!property) {
                    property = DXPTPCanonProperty::propertyWithCode(code, m_deviceInfo);
                    m_propertiesDictionary.insert(code, property);
                }
            }
            const bool updated = type == DXPTPCanonEventData::kPropValueChanged
                                     ? property->updateCurrentValueWithObject(entry.value())
                                     : property->updateAvailableValuesWithObject(entry.value());
            // Value and allowed-list changes for one code yield a single report.
            if (updated && std::find(changed.begin(), changed.end(), property) == changed.end()) {
                changed.push_back(property);
            }
        }
    }
    if (!target) {
        return;
    }
    for (const auto& property : changed) {
        target->eventHandlerPropertyDidUpdate(this, property);
    }
    // Record types come in ascending code order, since the dictionary is a QMap.
    for (auto type = list->eventDict().cbegin(); type != list->eventDict().cend(); ++type) {
        target->eventHandlerDidOutputEventWithCode(this, uint16_t(type.key()), type.value());
    }
}

std::shared_ptr<DXPTPCanonProperty> DXPTPCanonEventHandler::propertyForCode(uint16_t code) const {
    std::lock_guard guard(m_mutex);
    return m_propertiesDictionary.value(code);
}

QMap<uint16_t, std::shared_ptr<DXPTPCanonProperty>> DXPTPCanonEventHandler::propertiesDictionary() const {
    std::lock_guard guard(m_mutex);
    return m_propertiesDictionary;
}
