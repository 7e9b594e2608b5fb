/*
 * Declares the factory that maps a purpose string and USB vendor id to a Maker and creates
 * configured sequences from it. Only defaultFactory gives an instance, since the constructor is
 * private. Each public method resolves to sequenceForKey with one of the purpose strings declared
 * below, so a new purpose needs a new string and add calls in the constructor.
 */
#pragma once

#include "DXPTPSequence.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// Forward-declared: the factory only passes it on by shared_ptr.
class DXPTPDeviceInfo;

// Turns a purpose (capture, enable live view, clean up, ...) into a new sequence of the
// right class for the camera's maker, after checking that the camera offers the operations
// the library needs. Makers are told apart by USB vendor id (1193 Canon, 1200 Nikon).
class DXPTPSequenceFactory {
public:
    using Maker = std::function<std::unique_ptr<DXPTPSequence>()>;

    // The single shared instance, built on first call.
    static DXPTPSequenceFactory& defaultFactory();

    // A new sequence, or none for a camera that fails the validator or a maker without an
    // entry for the purpose.
    std::unique_ptr<DXPTPSequence> sequenceForKey(const QString& key, const platform::PtpTransport* device,
                                                  const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    // "<purpose>_usbVendorID_<id>".
    QString keyString(const QString& purpose, int vendorID) const;

    // Read-only view of the registered keys and Makers; only the constructor adds to it.
    const QHash<QString, Maker>& vendorSequenceMap() const { return m_vendorSequenceMap; }

    // Each of these returns nullptr when the validator rejects the camera or its vendor has no
    // entry for the purpose.
    std::unique_ptr<DXPTPSequence> cleanupSequenceForDevice(const platform::PtpTransport* device,
                                                            const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    // Canon answers from its remote mode; the Nikon entry is DXPTPNilSequence.
    std::unique_ptr<DXPTPSequence>
    isTetheringEnabledSequenceForDevice(const platform::PtpTransport* device,
                                        const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    std::unique_ptr<DXPTPSequence>
    isAFDriveEnabledSequenceForDevice(const platform::PtpTransport* device,
                                      const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    // The returned sequence already holds enabled when it adopts DXPTPSequenceSetPropDataProtocol.
    std::unique_ptr<DXPTPSequence> setAFDriveEnabled(bool enabled, const platform::PtpTransport* device,
                                                     const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    std::unique_ptr<DXPTPSequence> enableTetheringSequenceForDevice(const platform::PtpTransport* device,
                                                                    const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    std::unique_ptr<DXPTPSequence>
    disableTetheringSequenceForDevice(const platform::PtpTransport* device,
                                      const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    // usingAFDrive and capturingRawJpeg reach the sequence through the
    // DXPTPSequenceCaptureProtocol setters.
    std::unique_ptr<DXPTPSequence> captureSequenceForDevice(const platform::PtpTransport* device, bool usingAFDrive,
                                                            bool capturingRawJpeg,
                                                            const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    // Only usingAFDrive is passed on here.
    std::unique_ptr<DXPTPSequence> liveViewEnableSequenceForDevice(const platform::PtpTransport* device,
                                                                   bool usingAFDrive,
                                                                   const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    std::unique_ptr<DXPTPSequence> liveViewDisableSequenceForDevice(const platform::PtpTransport* device,
                                                                    const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    // The Nikon entries for events, shutdown avoidance and DeviceInfoEx are DXPTPNilSequence.
    std::unique_ptr<DXPTPSequence> getEventSequenceForDevice(const platform::PtpTransport* device,
                                                             const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    std::unique_ptr<DXPTPSequence> avoidShutdownSequenceForDevice(const platform::PtpTransport* device,
                                                                  const std::shared_ptr<DXPTPDeviceInfo>& info) const;
    std::unique_ptr<DXPTPSequence> getDeviceInfoExForDevice(const platform::PtpTransport* device,
                                                            const std::shared_ptr<DXPTPDeviceInfo>& info) const;

private:
    // Private: instances come only from defaultFactory, and the constructor fills the whole table.
    DXPTPSequenceFactory();
    // Registers or replaces the Maker under keyString(purpose, vendorID).
    void add(const QString& purpose, int vendorID, Maker maker);

    // Maps "<purpose>_usbVendorID_<id>" to the Maker that builds that vendor's class for the
    // purpose.
    QHash<QString, Maker> m_vendorSequenceMap;
};

// Purpose names of the factory's map.
inline const QString DXPTPSequenceCleanup = QStringLiteral("DXPTPSequenceCleanup");
// Each string's value equals its name, so a key reads as the purpose name followed by the vendor
// suffix.
inline const QString DXPTPSequenceIsTetheringEnabled = QStringLiteral("DXPTPSequenceIsTetheringEnabled");
inline const QString DXPTPSequenceIsAFDriveEnabled = QStringLiteral("DXPTPSequenceIsAFDriveEnabled");
inline const QString DXPTPSequenceSetPropAFDrive = QStringLiteral("DXPTPSequenceSetPropAFDrive");
inline const QString DXPTPSequenceEnableTethering = QStringLiteral("DXPTPSequenceEnableTethering");
inline const QString DXPTPSequenceDisableTethering = QStringLiteral("DXPTPSequenceDisableTethering");
inline const QString DXPTPSequenceCapture = QStringLiteral("DXPTPSequenceCapture");
inline const QString DXPTPSequenceLivePreviewEnable = QStringLiteral("DXPTPSequenceLivePreviewEnable");
inline const QString DXPTPSequenceLivePreviewDisable = QStringLiteral("DXPTPSequenceLivePreviewDisable");
inline const QString kDXPTPSequenceGetEvent = QStringLiteral("kDXPTPSequenceGetEvent");
inline const QString kDXPTPSequenceAvoidShutdown = QStringLiteral("kDXPTPSequenceAvoidShutdown");
inline const QString kDXPTPSequenceDeviceInfoEx = QStringLiteral("kDXPTPSequenceDeviceInfoEx");
