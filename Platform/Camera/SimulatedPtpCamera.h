#pragma once

#include "CameraClock.h"
#include "PtpTransport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// An in-process PTP camera behind the transport interface, for tests and tools. It keeps a
// device info, storages, objects and device properties and answers the standard operations
// and Canon's tethering operations from them, on a thread of its own, one command at a time.
// Tests script it: a handler per operation, queued one-off behaviours (a given response,
// busy answers, a delay measured on the camera clock, no answer at all), and events.
class SimulatedPtpCamera : public PtpTransport {
public:
    struct DeviceInfo {
        uint16_t standardVersion = 100;
        uint32_t vendorExtensionID = 0;
        uint16_t vendorExtensionVersion = 100;
        QString vendorExtensionDesc;
        uint16_t functionalMode = 0;
        QList<uint16_t> operations;
        QList<uint16_t> events;
        QList<uint16_t> properties;
        QList<uint16_t> captureFormats;
        QList<uint16_t> imageFormats;
        QString manufacturer;
        QString model;
        QString deviceVersion;
        QString serialNumber;
    };

    struct Storage {
        uint32_t storageID = 0;
        uint16_t storageType = 0x0004;    // removable RAM
        uint16_t filesystemType = 0x0002; // generic hierarchical
        uint16_t accessCapability = 0x0000;
        uint64_t maxCapacity = 0;
        uint64_t freeSpaceInBytes = 0;
        uint32_t freeSpaceInImages = 0;
        QString storageDescription;
        QString volumeLabel;
    };

    struct Object {
        uint32_t handle = 0;
        uint32_t storageID = 0;
        uint16_t objectFormat = 0x3801; // EXIF/JPEG
        uint16_t protectionStatus = 0;
        uint32_t parentObject = 0;
        uint16_t associationType = 0;
        uint32_t associationDesc = 0;
        uint32_t sequenceNumber = 0;
        uint32_t imagePixWidth = 0;
        uint32_t imagePixHeight = 0;
        uint32_t imageBitDepth = 0;
        QString filename;
        QString captureDate;
        QString modificationDate;
        QString keywords;
        QByteArray data;
    };

    // One command as the camera received it.
    struct Command {
        uint16_t operationCode = 0;
        uint32_t transactionID = 0;
        QList<uint32_t> parameters;
        QByteArray dataOut;
        uint32_t parameter(int index) const { return index < parameters.size() ? parameters[index] : 0; }
    };

    // What the camera sends back for a command.
    struct Answer {
        uint16_t responseCode = 0x2001;
        QList<uint32_t> parameters;
        QByteArray dataIn;
        // Sent instead of a well-formed response block (an empty array sends none).
        std::optional<QByteArray> rawResponseBlock;
        // A failure of the link instead of an answer.
        Error transportError;
    };

    // How the next command of one operation is answered.
    struct Behaviour {
        std::optional<Answer> answer;  // none: the camera's own answer
        CameraClock::Duration delay{}; // measured on the camera clock from receipt
        bool neverAnswer = false;      // kept until the camera is destroyed
    };

    using Handler = std::function<Answer(const Command&)>;

    explicit SimulatedPtpCamera(uint16_t usbVendorID, std::shared_ptr<CameraClock> clock = CameraClock::system());
    ~SimulatedPtpCamera() override;

    // A device info listing the standard operations and the vendor operations the library
    // checks for (Canon 1193, Nikon 1200), with fitting texts.
    static DeviceInfo defaultDeviceInfo(uint16_t usbVendorID);

    void setDeviceInfo(const DeviceInfo& info);
    DeviceInfo deviceInfo() const;
    void addStorage(const Storage& storage);
    void addObject(const Object& object);
    void setProperty(uint16_t code, const QByteArray& value);
    QByteArray property(uint16_t code) const;
    // Canon's extended device info: events, properties, capture formats.
    void setCanonDeviceInfoEx(const QList<uint32_t>& events, const QList<uint32_t>& properties,
                              const QList<uint32_t>& captureFormats);
    uint32_t canonRemoteMode() const;
    uint32_t canonEventMode() const;

    // Replaces the built-in answer of one operation.
    void setHandler(uint16_t operationCode, Handler handler);
    // Queues a one-off behaviour for the next command of the operation (first in, first out).
    void script(uint16_t operationCode, const Behaviour& behaviour);
    void scriptResponse(uint16_t operationCode, uint16_t responseCode);
    void scriptBusy(uint16_t operationCode, int times);
    void scriptDelay(uint16_t operationCode, CameraClock::Duration delay);

    // The pictures the next release produces, in the order the camera announces them (one
    // for JPEG, a RAW and a JPEG for both). A release adds them to the card and announces
    // them the maker's way: standard events for InitiateCapture, the Nikon event list, or
    // object transfer records in the Canon event list.
    void setCaptureObjects(const QList<Object>& objects);
    // The JPEG picture of live-view frames (the camera puts a header of its own before it).
    void setLiveViewFrame(const QByteArray& jpeg);
    bool isLiveViewOn() const;
    // Entries of the event lists the vendor get-event operations answer with.
    void queueNikonEvent(uint16_t code, uint32_t parameter);
    void queueCanonEventRecord(const QByteArray& record);
    // One Canon event-list record: size, type, first argument, payload.
    static QByteArray canonEventRecord(uint32_t type, uint32_t argument, const QByteArray& payload);
    // The payload of Canon's object transfer request: object size at 8, image type at 32.
    static QByteArray canonObjectPayload(const Object& object);
    // Bytes before the JPEG picture in a live-view frame.
    static constexpr int kNikonLiveViewHeader = 384;
    static constexpr int kCanonLiveViewHeader = 8;

    // Sends a PTP event (delivered in order with the answers, on the camera's thread).
    void postEvent(uint16_t eventCode, const QList<uint32_t>& parameters = {});
    void postEventRecord(const QByteArray& eventRecord);

    QList<Command> receivedCommands() const;
    QList<uint16_t> receivedOperationCodes() const;
    // Blocks (in real time, at most `realLimit`) until `count` commands have arrived.
    bool waitForCommands(int count, std::chrono::milliseconds realLimit = std::chrono::seconds(5)) const;
    // Blocks until every command received so far has been answered or given up.
    bool waitUntilIdle(std::chrono::milliseconds realLimit = std::chrono::seconds(5)) const;

    // PtpTransport
    void sendCommand(const QByteArray& commandBlock, const QByteArray& dataOut, Completion completion) override;
    uint16_t usbVendorID() const override { return m_usbVendorID; }
    QString name() const override;

private:
    struct Task {
        bool isEvent = false;
        QByteArray eventRecord;
        QByteArray commandBlock;
        Command command;
        bool malformed = false;
        CameraClock::TimePoint receivedAt;
        Completion completion;
    };

    void run();
    void answer(Task& task, std::unique_lock<std::mutex>& lock);
    Answer builtInAnswer(const Command& command);
    QByteArray deviceInfoData() const;
    QByteArray storageInfoData(const Storage& storage) const;
    QByteArray objectInfoData(const Object& object) const;
    // Adds the capture objects to the card and announces them; called with the mutex held.
    void release(uint16_t operationCode);
    QByteArray liveViewData(int headerSize) const;

    const uint16_t m_usbVendorID;
    const std::shared_ptr<CameraClock> m_clock;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;       // the worker's queue and its waits
    mutable std::condition_variable m_progress; // commands received and answered
    bool m_stopping = false;
    std::deque<Task> m_queue;
    std::vector<Completion> m_unanswered;
    int m_answered = 0;
    uint32_t m_nextTransactionID = 1;

    DeviceInfo m_deviceInfo;
    std::vector<Storage> m_storages;
    std::vector<Object> m_objects;
    std::map<uint16_t, QByteArray> m_properties;
    QList<uint32_t> m_canonEvents, m_canonProperties, m_canonCaptureFormats;
    uint32_t m_canonRemoteMode = 0;
    uint32_t m_canonEventMode = 0;
    QList<Object> m_captureObjects;
    QByteArray m_liveViewJPEG;
    bool m_liveViewOn = false;
    QList<std::pair<uint16_t, uint32_t>> m_nikonEvents;
    QList<QByteArray> m_canonEventRecords;
    QList<QByteArray> m_pendingEvents; // standard events posted once the answer is out
    std::map<uint16_t, Handler> m_handlers;
    std::map<uint16_t, std::deque<Behaviour>> m_scripts;
    QList<Command> m_received;

    std::thread m_worker;
};

} // namespace platform
