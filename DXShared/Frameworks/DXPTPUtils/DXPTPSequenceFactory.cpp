/*
 * Builds the per-maker sequence table once and hands out new sequences from it. The constructor
 * registers a Maker for each purpose and vendor pair under the key made by keyString.
 * sequenceForKey validates the camera, looks up the pair for the device's USB vendor id, creates
 * the sequence and gives it the device info. The wrapper methods only pick the purpose; the
 * capture, live-view and AF-drive ones also configure the new sequence through a protocol
 * interface and log a warning when it does not adopt that interface.
 */
#include "DXPTPSequenceFactory.h"

#include "DXPTPConsole.h"
#include "DXPTPDeviceValidator.h"
#include "DXPTPNilSequence.h"
#include "DXPTPSequenceCanonAvoidShutdown.h"
#include "DXPTPSequenceCanonCapture.h"
#include "DXPTPSequenceCanonCleanup.h"
#include "DXPTPSequenceCanonDisableLiveView.h"
#include "DXPTPSequenceCanonDisableTethering.h"
#include "DXPTPSequenceCanonEnableLiveView.h"
#include "DXPTPSequenceCanonEnableTethering.h"
#include "DXPTPSequenceCanonGetDeviceInfoEx.h"
#include "DXPTPSequenceCanonGetEvent.h"
#include "DXPTPSequenceCanonIsTetheringEnabled.h"
#include "DXPTPSequenceCaptureProtocol.h"
#include "DXPTPSequenceNikonCapture.h"
#include "DXPTPSequenceNikonCleanup.h"
#include "DXPTPSequenceNikonIsAFDriveEnabled.h"
#include "DXPTPSequenceNikonLiveViewDisable.h"
#include "DXPTPSequenceNikonLiveViewEnable.h"
#include "DXPTPSequenceNikonSetPropAFDrive.h"
#include "DXPTPSequenceSetPropDataProtocol.h"
#include "PtpTransport.h"

#include <QRegularExpression>

#include <typeinfo>

namespace {

// USB vendor ids used as the second half of each map key; a device with any other id finds no
// entry.
constexpr int kCanon = 1193;
constexpr int kNikon = 1200;

// Wraps default construction of T in a Maker, so every lookup builds a fresh, independent
// sequence.
template <typename T>
DXPTPSequenceFactory::Maker maker() {
    return [] { return std::unique_ptr<DXPTPSequence>(std::make_unique<T>()); };
}

// Name of the sequence's dynamic type for log messages, or "(null)" when the factory found no
// sequence.
QString className(const DXPTPSequence* sequence) {
    if (!sequence) {
        return QStringLiteral("(null)");
    }
    const auto& type = typeid(*sequence);
    // typeid names are implementation-defined; the regex strips a leading run of digits, so a
    // length-prefixed name such as 25DXPTPSequenceCanonCapture becomes DXPTPSequenceCanonCapture.
    return QString::fromLatin1(type.name()).remove(QRegularExpression(QStringLiteral("^[0-9]+")));
}

// Only logs; the caller still returns the sequence, unconfigured.
void warnProtocol(const DXPTPSequence* sequence, const char* protocol) {
    DXPTPConsoleLog(QStringLiteral("!!! WARNING !!! %1 does not implement protocoll %2")
                        .arg(className(sequence), QLatin1String(protocol)));
}

} // namespace

// Built on first call and shared by every later caller; the constructor is private, so this is the
// way to get a factory from outside the class.
DXPTPSequenceFactory& DXPTPSequenceFactory::defaultFactory() {
    static DXPTPSequenceFactory factory;
    return factory;
}

// Each of the twelve purposes gets an entry for both vendors, 24 in all; where a maker has no such
// operation the entry is DXPTPNilSequence, so lookups for either vendor find a Maker.
DXPTPSequenceFactory::DXPTPSequenceFactory() {
    add(DXPTPSequenceCleanup, kCanon, maker<DXPTPSequenceCanonCleanup>());
    add(DXPTPSequenceCleanup, kNikon, maker<DXPTPSequenceNikonCleanup>());
    add(DXPTPSequenceIsAFDriveEnabled, kNikon, maker<DXPTPSequenceNikonIsAFDriveEnabled>());
    add(DXPTPSequenceSetPropAFDrive, kNikon, maker<DXPTPSequenceNikonSetPropAFDrive>());
    add(DXPTPSequenceCapture, kCanon, maker<DXPTPSequenceCanonCapture>());
    add(DXPTPSequenceCapture, kNikon, maker<DXPTPSequenceNikonCapture>());
    add(DXPTPSequenceLivePreviewEnable, kCanon, maker<DXPTPSequenceCanonEnableLiveView>());
    add(DXPTPSequenceLivePreviewEnable, kNikon, maker<DXPTPSequenceNikonLiveViewEnable>());
    add(DXPTPSequenceLivePreviewDisable, kCanon, maker<DXPTPSequenceCanonDisableLiveView>());
    add(DXPTPSequenceLivePreviewDisable, kNikon, maker<DXPTPSequenceNikonLiveViewDisable>());
    add(kDXPTPSequenceGetEvent, kCanon, maker<DXPTPSequenceCanonGetEvent>());
    add(kDXPTPSequenceAvoidShutdown, kCanon, maker<DXPTPSequenceCanonAvoidShutdown>());
    add(DXPTPSequenceIsTetheringEnabled, kCanon, maker<DXPTPSequenceCanonIsTetheringEnabled>());
    add(DXPTPSequenceIsTetheringEnabled, kNikon, maker<DXPTPNilSequence>());
    add(DXPTPSequenceIsAFDriveEnabled, kCanon, maker<DXPTPNilSequence>());
    add(DXPTPSequenceSetPropAFDrive, kCanon, maker<DXPTPNilSequence>());
    add(DXPTPSequenceEnableTethering, kCanon, maker<DXPTPSequenceCanonEnableTethering>());
    add(DXPTPSequenceEnableTethering, kNikon, maker<DXPTPNilSequence>());
    add(DXPTPSequenceDisableTethering, kCanon, maker<DXPTPSequenceCanonDisableTethering>());
    add(DXPTPSequenceDisableTethering, kNikon, maker<DXPTPNilSequence>());
    add(kDXPTPSequenceGetEvent, kNikon, maker<DXPTPNilSequence>());
    add(kDXPTPSequenceAvoidShutdown, kNikon, maker<DXPTPNilSequence>());
    add(kDXPTPSequenceDeviceInfoEx, kCanon, maker<DXPTPSequenceCanonGetDeviceInfoEx>());
    add(kDXPTPSequenceDeviceInfoEx, kNikon, maker<DXPTPNilSequence>());
}

// QHash::insert replaces an existing Maker under the same key, so the last registration for a pair
// wins.
void DXPTPSequenceFactory::add(const QString& purpose, int vendorID, Maker make) {
    m_vendorSequenceMap.insert(keyString(purpose, vendorID), std::move(make));
}

// Example: purpose "DXPTPSequenceCapture" with vendor 1200 gives
// "DXPTPSequenceCapture_usbVendorID_1200".
QString DXPTPSequenceFactory::keyString(const QString& purpose, int vendorID) const {
    return purpose + QStringLiteral("_usbVendorID_%1").arg(vendorID);
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::sequenceForKey(const QString& key, const platform::PtpTransport* device,
                                     const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    // A camera the validator rejects gets no sequence, even when its vendor has an entry.
    if (!DXPTPDeviceValidator::doesDevice(device, info.get())) {
        return nullptr;
    }
    // The key is the purpose plus the device's vendor id, so one purpose string serves both
    // makers.
    auto make = m_vendorSequenceMap.constFind(keyString(key, device->usbVendorID()));
    if (make == m_vendorSequenceMap.cend()) {
        return nullptr;
    }
    // Each call builds a new sequence, owned by the caller through the unique_ptr.
    std::unique_ptr<DXPTPSequence> sequence = (*make)();
    // Device info is set before returning, so executeWithDevice can read it through deviceInfo(),
    // as the Canon DeviceInfoEx and object sequences do.
    sequence->setDeviceInfo(info);
    return sequence;
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::cleanupSequenceForDevice(const platform::PtpTransport* device,
                                               const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(DXPTPSequenceCleanup, device, info);
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::isTetheringEnabledSequenceForDevice(const platform::PtpTransport* device,
                                                          const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(DXPTPSequenceIsTetheringEnabled, device, info);
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::isAFDriveEnabledSequenceForDevice(const platform::PtpTransport* device,
                                                        const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(DXPTPSequenceIsAFDriveEnabled, device, info);
}

// Looks up the AF-drive setter and stores enabled in it through DXPTPSequenceSetPropDataProtocol;
// when the entry does not adopt that protocol, or no sequence came back, it only logs and returns
// what it has.
std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::setAFDriveEnabled(bool enabled, const platform::PtpTransport* device,
                                        const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    std::unique_ptr<DXPTPSequence> sequence = sequenceForKey(DXPTPSequenceSetPropAFDrive, device, info);
    if (auto* setter = dynamic_cast<DXPTPSequenceSetPropDataProtocol*>(sequence.get())) {
        setter->setPropertyBoolValue(enabled);
    } else {
        warnProtocol(sequence.get(), "DXPTPSequenceSetPropDataProtocol");
    }
    return sequence;
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::enableTetheringSequenceForDevice(const platform::PtpTransport* device,
                                                       const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(DXPTPSequenceEnableTethering, device, info);
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::disableTetheringSequenceForDevice(const platform::PtpTransport* device,
                                                        const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(DXPTPSequenceDisableTethering, device, info);
}

// Flags are applied only when the new sequence adopts DXPTPSequenceCaptureProtocol; otherwise,
// including when none was found, a warning is logged and the sequence goes back unconfigured.
std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::captureSequenceForDevice(const platform::PtpTransport* device, bool usingAFDrive,
                                               bool capturingRawJpeg,
                                               const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    std::unique_ptr<DXPTPSequence> sequence = sequenceForKey(DXPTPSequenceCapture, device, info);
    if (auto* capture = dynamic_cast<DXPTPSequenceCaptureProtocol*>(sequence.get())) {
        capture->setIsAFDriveOn(usingAFDrive);
        capture->setIsCapturingRawJpeg(capturingRawJpeg);
    } else {
        warnProtocol(sequence.get(), "DXPTPSequenceCaptureProtocol");
    }
    return sequence;
}

// Like capture, but sets only the AF flag, so the raw+JPEG flag keeps the sequence's own default;
// DXPTPSequenceCanonEnableLiveView only stores the flag.
std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::liveViewEnableSequenceForDevice(const platform::PtpTransport* device, bool usingAFDrive,
                                                      const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    std::unique_ptr<DXPTPSequence> sequence = sequenceForKey(DXPTPSequenceLivePreviewEnable, device, info);
    if (auto* capture = dynamic_cast<DXPTPSequenceCaptureProtocol*>(sequence.get())) {
        capture->setIsAFDriveOn(usingAFDrive);
    } else {
        warnProtocol(sequence.get(), "DXPTPSequenceCaptureProtocol");
    }
    return sequence;
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::liveViewDisableSequenceForDevice(const platform::PtpTransport* device,
                                                       const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(DXPTPSequenceLivePreviewDisable, device, info);
}

// The Nikon entry is DXPTPNilSequence, so Nikon cameras get a sequence here too.
std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::getEventSequenceForDevice(const platform::PtpTransport* device,
                                                const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(kDXPTPSequenceGetEvent, device, info);
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::avoidShutdownSequenceForDevice(const platform::PtpTransport* device,
                                                     const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(kDXPTPSequenceAvoidShutdown, device, info);
}

std::unique_ptr<DXPTPSequence>
DXPTPSequenceFactory::getDeviceInfoExForDevice(const platform::PtpTransport* device,
                                               const std::shared_ptr<DXPTPDeviceInfo>& info) const {
    return sequenceForKey(kDXPTPSequenceDeviceInfoEx, device, info);
}
