/*
 * Simulates a PTP camera in memory for tests: sendCommand() checks and stamps each command block
 * and queues it, and one worker thread takes the queue in order, answering each command from a
 * script, a test handler or built-in answers over in-memory storages, objects and properties.
 * Events posted by tests share that queue, so they reach the event handler in order with the
 * answers, while events raised by a standard capture go out right after that command's completion.
 * All state is guarded by m_mutex; m_cv wakes the worker and m_progress wakes tests waiting for
 * commands to arrive or be answered. The destructor stops the worker and fails every completion
 * still owed.
 */
#include "SimulatedPtpCamera.h"

#include "PtpDataWriter.h"

#include <QtEndian>

#include <algorithm>

namespace platform {

namespace {

constexpr uint16_t kGeneralError = 0x2002;
constexpr uint16_t kOperationNotSupported = 0x2005;
constexpr uint16_t kInvalidStorageID = 0x2008;
constexpr uint16_t kInvalidObjectHandle = 0x2009;
constexpr uint16_t kDevicePropNotSupported = 0x200A;
constexpr uint16_t kInvalidParameter = 0x201D;
constexpr uint16_t kDeviceBusy = 0x2019;

// Listed for every vendor; builtInAnswer refuses any operation code missing from the current list,
// even one it has a case for.
const QList<uint16_t> kStandardOperations = {0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008,
                                             0x1009, 0x100A, 0x100B, 0x100E, 0x1014, 0x1015, 0x1016};
// Added to the device info only for vendor id 1193; the list below is added only for 1200.
const QList<uint16_t> kCanonOperations = {0x9103, 0x9104, 0x9105, 0x9107, 0x9108, 0x910F, 0x9110,
                                          0x9113, 0x9114, 0x9115, 0x9116, 0x9117, 0x9118, 0x911A,
                                          0x911B, 0x911C, 0x911D, 0x9127, 0x9153, 0x9154};
constexpr uint16_t kCanonRawFormat = 0xB103;
constexpr uint16_t kNikonLiveViewNotActive = 0xA00B;
constexpr uint16_t kCanonNotReady = 0xA102;
const QList<uint16_t> kNikonOperations = {0x90C0, 0x90C1, 0x90C7, 0x90C8, 0x90CB,
                                          0x9201, 0x9202, 0x9203, 0x9204, 0x9207};

// The error every completion still owed receives when the camera is destroyed.
Error linkGone() {
    return Error::withDescription(QStringLiteral("PlatformCamera"), 1,
                                  QStringLiteral("The simulated camera was disconnected."));
}

} // namespace

SimulatedPtpCamera::SimulatedPtpCamera(uint16_t usbVendorID, std::shared_ptr<CameraClock> clock)
    : m_usbVendorID(usbVendorID), m_clock(std::move(clock)), m_deviceInfo(defaultDeviceInfo(usbVendorID)) {
    // Set before the worker exists, so no lock is needed yet; other properties must be added with
    // setProperty before 0x1015 or 0x1016 can reach them.
    m_properties[0x5001] = QByteArray(1, char(100)); // battery level
    // Started last, once every member run() reads has been initialised.
    m_worker = std::thread([this] { run(); });
}

SimulatedPtpCamera::~SimulatedPtpCamera() {
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_all();
    // Joined before the queue is touched, so the loops below run with no other thread and without
    // the lock.
    m_worker.join();
    // Every command is answered exactly once: what was still pending fails as a lost link.
    PtpAnswer gone;
    gone.error = linkGone();
    // Queued events are dropped; only commands are answered.
    for (Task& task : m_queue) {
        if (!task.isEvent && task.completion) {
            gone.commandBlock = task.commandBlock;
            task.completion(gone);
        }
    }
    for (Completion& completion : m_unanswered) {
        // Completions kept back by a never-answer or an interrupted delay no longer have their
        // task, so their answer carries an empty command block.
        gone.commandBlock.clear();
        completion(gone);
    }
}

SimulatedPtpCamera::DeviceInfo SimulatedPtpCamera::defaultDeviceInfo(uint16_t usbVendorID) {
    DeviceInfo info;
    info.operations = kStandardOperations;
    info.events = {0x4002, 0x4003, 0x4004, 0x4006, 0x400C, 0x400D};
    info.properties = {0x5001, 0x5003, 0x5004, 0x5005, 0x5007, 0x500D, 0x500F};
    info.captureFormats = {0x3801};
    info.imageFormats = {0x3000, 0x3001, 0x3801};
    info.deviceVersion = QStringLiteral("1.0.0");
    info.serialNumber = QStringLiteral("0000000001");
    // 1193 and 1200 each add their own extension id, operations, events and properties; any other
    // id stays a plain PTP camera.
    if (usbVendorID == 1193) {
        info.vendorExtensionID = 11;
        info.vendorExtensionDesc = QStringLiteral("Canon Simulated Extensions");
        info.operations += kCanonOperations;
        info.events += {0xC101, 0xC186, 0xC189, 0xC18A};
        info.properties += {0xD11C, 0xD1B0};
        info.manufacturer = QStringLiteral("Canon Inc.");
        info.model = QStringLiteral("Simulated EOS");
    } else if (usbVendorID == 1200) {
        info.vendorExtensionID = 10;
        info.vendorExtensionDesc = QStringLiteral("Nikon Simulated Extensions");
        info.operations += kNikonOperations;
        info.events += {0xC101, 0xC102};
        info.properties += {0xD161, 0xD1A2};
        info.manufacturer = QStringLiteral("Nikon Corporation");
        info.model = QStringLiteral("Simulated D");
    } else {
        info.manufacturer = QStringLiteral("Simulated Cameras");
        info.model = QStringLiteral("Generic PTP");
    }
    return info;
}

void SimulatedPtpCamera::setDeviceInfo(const DeviceInfo& info) {
    std::lock_guard guard(m_mutex);
    m_deviceInfo = info;
}

SimulatedPtpCamera::DeviceInfo SimulatedPtpCamera::deviceInfo() const {
    std::lock_guard guard(m_mutex);
    return m_deviceInfo;
}

void SimulatedPtpCamera::addStorage(const Storage& storage) {
    std::lock_guard guard(m_mutex);
    m_storages.push_back(storage);
}

void SimulatedPtpCamera::addObject(const Object& object) {
    std::lock_guard guard(m_mutex);
    m_objects.push_back(object);
}

void SimulatedPtpCamera::setProperty(uint16_t code, const QByteArray& value) {
    std::lock_guard guard(m_mutex);
    m_properties[code] = value;
}

QByteArray SimulatedPtpCamera::property(uint16_t code) const {
    std::lock_guard guard(m_mutex);
    auto it = m_properties.find(code);
    return it == m_properties.end() ? QByteArray() : it->second;
}

void SimulatedPtpCamera::setCanonDeviceInfoEx(const QList<uint32_t>& events, const QList<uint32_t>& properties,
                                              const QList<uint32_t>& captureFormats) {
    std::lock_guard guard(m_mutex);
    m_canonEvents = events;
    m_canonProperties = properties;
    m_canonCaptureFormats = captureFormats;
}

uint32_t SimulatedPtpCamera::canonRemoteMode() const {
    std::lock_guard guard(m_mutex);
    return m_canonRemoteMode;
}

uint32_t SimulatedPtpCamera::canonEventMode() const {
    std::lock_guard guard(m_mutex);
    return m_canonEventMode;
}

void SimulatedPtpCamera::setHandler(uint16_t operationCode, Handler handler) {
    std::lock_guard guard(m_mutex);
    m_handlers[operationCode] = std::move(handler);
}

// Behaviours queue per operation code and each command of that code takes the front one, so
// scripting twice covers the next two such commands.
void SimulatedPtpCamera::script(uint16_t operationCode, const Behaviour& behaviour) {
    std::lock_guard guard(m_mutex);
    m_scripts[operationCode].push_back(behaviour);
}

void SimulatedPtpCamera::scriptResponse(uint16_t operationCode, uint16_t responseCode) {
    Answer answer;
    answer.responseCode = responseCode;
    script(operationCode, Behaviour{answer, {}, false});
}

// scriptBusy(op, 3) makes the next three commands of that code answer DeviceBusy; the fourth gets
// its normal answer.
void SimulatedPtpCamera::scriptBusy(uint16_t operationCode, int times) {
    for (int i = 0; i < times; ++i) {
        scriptResponse(operationCode, kDeviceBusy);
    }
}

// The delay counts from the command's arrival on the camera clock, and the answer itself still
// comes from a handler or the built-in answers.
void SimulatedPtpCamera::scriptDelay(uint16_t operationCode, CameraClock::Duration delay) {
    script(operationCode, Behaviour{std::nullopt, delay, false});
}

void SimulatedPtpCamera::setCaptureObjects(const QList<Object>& objects) {
    std::lock_guard guard(m_mutex);
    m_captureObjects = objects;
}

void SimulatedPtpCamera::setLiveViewFrame(const QByteArray& jpeg) {
    std::lock_guard guard(m_mutex);
    m_liveViewJPEG = jpeg;
}

bool SimulatedPtpCamera::isLiveViewOn() const {
    std::lock_guard guard(m_mutex);
    // For vendor 1193 live view is read from property 0xD1B0 having first byte 3, the same test
    // 0x9153 makes; other vendors use the flag set by 0x9201 and 0x9202.
    if (m_usbVendorID == 1193) {
        auto it = m_properties.find(0xD1B0);
        return it != m_properties.end() && it->second.size() >= 1 && it->second[0] == 3;
    }
    return m_liveViewOn;
}

void SimulatedPtpCamera::queueNikonEvent(uint16_t code, uint32_t parameter) {
    std::lock_guard guard(m_mutex);
    m_nikonEvents.append({code, parameter});
}

void SimulatedPtpCamera::queueCanonEventRecord(const QByteArray& record) {
    std::lock_guard guard(m_mutex);
    m_canonEventRecords.append(record);
}

// Length, type and argument, then the payload; the length counts its own 12 bytes, so an empty
// payload gives 12.
QByteArray SimulatedPtpCamera::canonEventRecord(uint32_t type, uint32_t argument, const QByteArray& payload) {
    PtpDataWriter w;
    w.u32(uint32_t(12 + payload.size())).u32(type).u32(argument).bytes(payload);
    return w.data();
}

// 40 bytes: storage, format, size and parent, 16 zero bytes, a word that is 6 for kCanonRawFormat
// and 1 otherwise, then 4 zero bytes.
QByteArray SimulatedPtpCamera::canonObjectPayload(const Object& object) {
    PtpDataWriter w;
    w.u32(object.storageID).u32(object.objectFormat).u32(uint32_t(object.data.size())).u32(object.parentObject);
    w.bytes(QByteArray(16, '\0'));
    w.u32(object.objectFormat == kCanonRawFormat ? 6 : 1);
    w.bytes(QByteArray(4, '\0'));
    return w.data();
}

// Runs with m_mutex held, from builtInAnswer. Each prepared capture object joins the camera's
// objects and is announced as the releasing operation expects: 0x100E queues standard event
// containers sent after its response, 0x910F queues records for 0x9116 to return, and any other
// release queues events for 0x90C7. The list is then emptied, so another release adds nothing
// until setCaptureObjects is called again.
void SimulatedPtpCamera::release(uint16_t operationCode) {
    for (const Object& object : m_captureObjects) {
        m_objects.push_back(object);
        if (operationCode == 0x100E) {
            m_pendingEvents.append(PtpDataWriter::container(4, 0x4002, 0, QList<uint32_t>{object.handle}));
        } else if (operationCode == 0x910F) {
            m_canonEventRecords.append(canonEventRecord(0xC186, object.handle, canonObjectPayload(object)));
        } else {
            m_nikonEvents.append({0xC101, object.handle});
        }
    }
    // One closing event ends every release except 0x910F, even when no objects were prepared.
    if (operationCode == 0x100E) {
        m_pendingEvents.append(PtpDataWriter::container(4, 0x400D, 0, QList<uint32_t>{}));
    } else if (operationCode != 0x910F) {
        m_nikonEvents.append({0xC102, 0});
    }
    m_captureObjects.clear();
}

// The header is zero apart from its first 4 bytes, which hold the total size: a 64-byte header
// before a 1000-byte JPEG gives 1064. A header shorter than 4 bytes stays all zero.
QByteArray SimulatedPtpCamera::liveViewData(int headerSize) const {
    QByteArray data(headerSize, '\0');
    if (headerSize >= 4) {
        qToLittleEndian<quint32>(quint32(headerSize + m_liveViewJPEG.size()), data.data());
    }
    return data + m_liveViewJPEG;
}

void SimulatedPtpCamera::postEvent(uint16_t eventCode, const QList<uint32_t>& parameters) {
    uint32_t transactionID = 0;
    {
        std::lock_guard guard(m_mutex);
        // Events take the id of the last command received.
        transactionID = m_nextTransactionID - 1;
    }
    postEventRecord(eventRecordFromContainer(PtpDataWriter::container(4, eventCode, transactionID, parameters)));
}

// Queued as a task, so the record reaches the handler only after every command sent before it has
// been answered.
void SimulatedPtpCamera::postEventRecord(const QByteArray& eventRecord) {
    Task task;
    task.isEvent = true;
    task.eventRecord = eventRecord;
    {
        std::lock_guard guard(m_mutex);
        task.receivedAt = m_clock->now();
        m_queue.push_back(std::move(task));
    }
    m_cv.notify_all();
}

QList<SimulatedPtpCamera::Command> SimulatedPtpCamera::receivedCommands() const {
    std::lock_guard guard(m_mutex);
    return m_received;
}

QList<uint16_t> SimulatedPtpCamera::receivedOperationCodes() const {
    std::lock_guard guard(m_mutex);
    QList<uint16_t> codes;
    for (const Command& c : m_received) {
        codes.append(c.operationCode);
    }
    return codes;
}

bool SimulatedPtpCamera::waitForCommands(int count, std::chrono::milliseconds realLimit) const {
    std::unique_lock lock(m_mutex);
    // Counts commands received, malformed ones included, not commands answered; the wait is in
    // real time whatever clock the camera uses.
    return m_progress.wait_for(lock, realLimit, [&] { return m_received.size() >= count; });
}

bool SimulatedPtpCamera::waitUntilIdle(std::chrono::milliseconds realLimit) const {
    std::unique_lock lock(m_mutex);
    // A command also counts as answered when a never-answer or an interrupted delay sets its
    // completion aside, since run() increments m_answered after every answer() call.
    return m_progress.wait_for(lock, realLimit, [&] { return m_answered >= m_received.size(); });
}

QString SimulatedPtpCamera::name() const {
    std::lock_guard guard(m_mutex);
    return QStringLiteral("%1 %2 (simulated)").arg(m_deviceInfo.manufacturer, m_deviceInfo.model);
}

void SimulatedPtpCamera::sendCommand(const QByteArray& commandBlock, const QByteArray& dataOut, Completion completion) {
    Task task;
    task.commandBlock = commandBlock;
    task.completion = std::move(completion);
    task.command.dataOut = dataOut;
    const int size = int(commandBlock.size());
    // A valid block has the 12-byte header plus whole uint32 parameters, a length field equal to
    // its size and container type 1; a 20-byte block thus carries two parameters.
    if (size < 12 || (size - 12) % 4 != 0 || qFromLittleEndian<quint32>(commandBlock.constData()) != quint32(size)
        || qFromLittleEndian<quint16>(commandBlock.constData() + 4) != 1) {
        // Still queued and counted, and answered in turn with kGeneralError, so its completion is
        // called once like any other.
        task.malformed = true;
    } else {
        task.command.operationCode = qFromLittleEndian<quint16>(commandBlock.constData() + 6);
        for (int offset = 12; offset < size; offset += 4) {
            task.command.parameters.append(qFromLittleEndian<quint32>(commandBlock.constData() + offset));
        }
    }
    {
        std::lock_guard guard(m_mutex);
        // Ids are handed out in arrival order under the lock, malformed blocks included.
        task.command.transactionID = m_nextTransactionID++;
        if (size >= 12) {
            // A block under 12 bytes has no room for the id and goes back as it came.
            qToLittleEndian<quint32>(task.command.transactionID, task.commandBlock.data() + 8);
        }
        task.receivedAt = m_clock->now();
        m_received.append(task.command);
        m_queue.push_back(std::move(task));
    }
    m_cv.notify_all();
    // Wakes waitForCommands.
    m_progress.notify_all();
}

void SimulatedPtpCamera::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The stop flag is checked before the queue, so tasks still queued at shutdown are left
        // for the destructor.
        m_cv.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) {
            return;
        }
        Task task = std::move(m_queue.front());
        m_queue.pop_front();
        if (task.isEvent) {
            // The handler runs without the lock, so it may call back into the camera, for example
            // through postEvent or sendCommand.
            lock.unlock();
            deliverEvent(task.eventRecord);
            lock.lock();
            continue;
        }
        // answer() may unlock around handlers, delays and completions, but returns with the lock
        // held.
        answer(task, lock);
        ++m_answered;
        m_progress.notify_all();
    }
}

void SimulatedPtpCamera::answer(Task& task, std::unique_lock<std::mutex>& lock) {
    const Command& command = task.command;
    Behaviour behaviour;
    Handler handler;
    // Malformed commands use up no script and reach no handler.
    if (!task.malformed) {
        auto scripted = m_scripts.find(command.operationCode);
        if (scripted != m_scripts.end() && !scripted->second.empty()) {
            behaviour = scripted->second.front();
            scripted->second.pop_front();
        }
        auto handlerIt = m_handlers.find(command.operationCode);
        if (handlerIt != m_handlers.end()) {
            handler = handlerIt->second;
        }
    }

    // Precedence is malformed, then a scripted answer, then a test handler, then the built-in
    // answers; a delay-only script leaves the answer to the last two.
    Answer reply;
    if (task.malformed) {
        reply.responseCode = kGeneralError;
    } else if (behaviour.answer) {
        reply = *behaviour.answer;
    } else if (handler) {
        // Unlocked because the handler may call the camera's public methods, which take m_mutex.
        lock.unlock();
        reply = handler(command);
        lock.lock();
    } else {
        // Runs with the lock held and may change objects, properties or modes before any delay has
        // passed.
        reply = builtInAnswer(command);
    }

    // The completion is kept, not called, until the destructor answers it as a lost link.
    if (behaviour.neverAnswer) {
        m_unanswered.push_back(std::move(task.completion));
        return;
    }
    if (behaviour.delay > CameraClock::Duration::zero()) {
        // The deadline counts from arrival, so a 2 s delay on a command that waited 1.5 s in the
        // queue waits only 0.5 s more; with ManualCameraClock it passes only when the test
        // advances time, and the destructor's stop flag ends it early.
        m_clock->waitUntil(lock, m_cv, task.receivedAt + behaviour.delay, [&] { return m_stopping; });
        if (m_stopping) {
            m_unanswered.push_back(std::move(task.completion));
            return;
        }
    }

    PtpAnswer result;
    result.commandBlock = task.commandBlock;
    result.error = reply.transportError;
    // A transport error replaces the whole answer: no data and no response block go back.
    if (reply.transportError.isNull()) {
        result.dataIn = reply.dataIn;
        // A raw response block is passed on as given, without the transaction id stamped in.
        result.responseBlock =
            reply.rawResponseBlock
                ? *reply.rawResponseBlock
                : PtpDataWriter::container(3, reply.responseCode, command.transactionID, reply.parameters);
    }
    QList<QByteArray> events;
    // Taken out under the lock, so events raised by this command go out with it and no later
    // command sends them again.
    events.swap(m_pendingEvents);
    lock.unlock();
    // The completion runs before the events and without the lock, so the library sees the response
    // first and may send its next command from inside it.
    task.completion(result);
    for (const QByteArray& container : events) {
        QByteArray stamped = container;
        qToLittleEndian<quint32>(command.transactionID, stamped.data() + 8);
        deliverEvent(eventRecordFromContainer(stamped));
    }
    lock.lock();
}

SimulatedPtpCamera::Answer SimulatedPtpCamera::builtInAnswer(const Command& command) {
    Answer reply;
    // Checked against the current device info, so setDeviceInfo can take an operation away even
    // though a case below handles it.
    if (!m_deviceInfo.operations.contains(command.operationCode)) {
        reply.responseCode = kOperationNotSupported;
        return reply;
    }
    // Storage and object lookups both use the first parameter; each case uses whichever fits.
    const uint32_t p1 = command.parameter(0);
    auto storage =
        std::find_if(m_storages.begin(), m_storages.end(), [&](const Storage& s) { return s.storageID == p1; });
    auto object = std::find_if(m_objects.begin(), m_objects.end(), [&](const Object& o) { return o.handle == p1; });
    // 0xFFFFFFFF selects the objects of every storage.
    auto objectsIn = [&](uint32_t storageID) {
        QList<uint32_t> handles;
        for (const Object& o : m_objects) {
            if (storageID == 0xFFFFFFFF || o.storageID == storageID) {
                handles.append(o.handle);
            }
        }
        return handles;
    };

    switch (command.operationCode) {
    case 0x1001: // GetDeviceInfo
        reply.dataIn = deviceInfoData();
        break;
    case 0x1002: // OpenSession
    case 0x1003: // CloseSession
        break;
    case 0x1004: { // GetStorageIDs
        QList<uint32_t> ids;
        for (const Storage& s : m_storages) {
            ids.append(s.storageID);
        }
        reply.dataIn = PtpDataWriter().u32Array(ids).data();
        break;
    }
    case 0x1005: // GetStorageInfo
        if (storage == m_storages.end()) {
            reply.responseCode = kInvalidStorageID;
        } else {
            reply.dataIn = storageInfoData(*storage);
        }
        break;
    case 0x1006: // GetNumObjects
        // 0xFFFFFFFF passes without a matching storage; any other id must name a storage added
        // with addStorage.
        if (p1 != 0xFFFFFFFF && storage == m_storages.end()) {
            reply.responseCode = kInvalidStorageID;
        } else {
            // The count goes back as a response parameter, not as a data phase.
            reply.parameters = {uint32_t(objectsIn(p1).size())};
        }
        break;
    case 0x1007: // GetObjectHandles
        if (p1 != 0xFFFFFFFF && storage == m_storages.end()) {
            reply.responseCode = kInvalidStorageID;
        } else {
            reply.dataIn = PtpDataWriter().u32Array(objectsIn(p1)).data();
        }
        break;
    case 0x1008: // GetObjectInfo
        if (object == m_objects.end()) {
            reply.responseCode = kInvalidObjectHandle;
        } else {
            reply.dataIn = objectInfoData(*object);
        }
        break;
    case 0x9103: // Canon GetObjectInfo
        if (object == m_objects.end()) {
            reply.responseCode = kInvalidObjectHandle;
        } else {
            reply.dataIn = objectInfoData(*object);
        }
        break;
    case 0x9107: { // Canon GetPartialObject: handle, offset, length
        if (object == m_objects.end()) {
            reply.responseCode = kInvalidObjectHandle;
        } else {
            const qsizetype offset = qsizetype(command.parameter(1));
            // An offset at or past the end gives an empty data phase; mid clamps the length, so
            // offset 90 and length 50 on 100 bytes give the last 10.
            reply.dataIn = offset >= object->data.size() ? QByteArray("")
                                                         : object->data.mid(offset, qsizetype(command.parameter(2)));
        }
        break;
    }
    case 0x100E: // InitiateCapture
    case 0x90C0: // Nikon InitiateCapture
    case 0x90CB: // Nikon capture with autofocus
    case 0x910F: // Canon RemoteRelease
        release(command.operationCode);
        break;
    case 0x90C7: { // Nikon GetEvent
        PtpDataWriter w;
        // The count comes first, then 6 bytes per event (uint16 code, uint32 parameter); the list
        // is emptied so each event is returned once.
        w.u16(uint16_t(m_nikonEvents.size()));
        for (const auto& [code, parameter] : m_nikonEvents) {
            w.u16(code).u32(parameter);
        }
        m_nikonEvents.clear();
        reply.dataIn = w.data();
        break;
    }
    case 0x9116: { // Canon GetEvent: the records, then the terminating record
        QByteArray list;
        for (const QByteArray& record : m_canonEventRecords) {
            list += record;
        }
        m_canonEventRecords.clear();
        // The terminating record is 8 bytes: size 8, then type 0.
        reply.dataIn = list + PtpDataWriter().u32(8).u32(0).data();
        break;
    }
    case 0x9201: // Nikon StartLiveView
        m_liveViewOn = true;
        break;
    case 0x9202: // Nikon EndLiveView
        m_liveViewOn = false;
        break;
    case 0x9203: // Nikon GetLiveViewImage
        if (!m_liveViewOn) {
            reply.responseCode = kNikonLiveViewNotActive;
        } else {
            reply.dataIn = liveViewData(kNikonLiveViewHeader);
        }
        break;
    case 0x9153: { // Canon GetViewFinderData
        auto output = m_properties.find(0xD1B0);
        // Data comes only while property 0xD1B0 exists and starts with byte 3, the same test
        // isLiveViewOn makes.
        if (output == m_properties.end() || output->second.isEmpty() || output->second[0] != 3) {
            reply.responseCode = kCanonNotReady;
        } else {
            reply.dataIn = liveViewData(kCanonLiveViewHeader);
        }
        break;
    }
    case 0x90C1: // Nikon AF drive
    case 0x90C8: // Nikon DeviceReady
    case 0x9117: // Canon TransferComplete
    case 0x9118: // Canon CancelTransfer
    case 0x911D: // Canon KeepDeviceOn
    case 0x9154: // Canon DoAf
        break;
    case 0x1009: // GetObject
    case 0x9104: // Canon GetObject
        if (object == m_objects.end()) {
            reply.responseCode = kInvalidObjectHandle;
        } else {
            reply.dataIn = object->data;
        }
        break;
    case 0x1015: { // GetDevicePropValue
        auto it = m_properties.find(uint16_t(p1));
        // Only properties already stored answer; the code is the low 16 bits of the first
        // parameter.
        if (command.parameters.isEmpty() || it == m_properties.end()) {
            reply.responseCode = kDevicePropNotSupported;
        } else {
            reply.dataIn = it->second;
        }
        break;
    }
    case 0x1016: { // SetDevicePropValue
        auto it = m_properties.find(uint16_t(p1));
        // A value can replace an existing property but not create one, and an empty data phase is
        // refused.
        if (command.parameters.isEmpty() || it == m_properties.end()) {
            reply.responseCode = kDevicePropNotSupported;
        } else if (command.dataOut.isEmpty()) {
            reply.responseCode = kInvalidParameter;
        } else {
            it->second = command.dataOut;
        }
        break;
    }
    case 0x9108: { // Canon GetDeviceInfoEx
        PtpDataWriter w;
        // The leading uint32 is a placeholder, overwritten below with the size of the whole block.
        w.u32(0).u32Array(m_canonEvents).u32Array(m_canonProperties).u32Array(m_canonCaptureFormats);
        QByteArray data = w.data();
        qToLittleEndian<quint32>(quint32(data.size()), data.data());
        reply.dataIn = data;
        break;
    }
    case 0x9113: // Canon GetRemoteMode
        reply.parameters = {m_canonRemoteMode};
        break;
    case 0x9114: // Canon SetRemoteMode
        m_canonRemoteMode = p1;
        break;
    case 0x9115: // Canon SetEventMode
        m_canonEventMode = p1;
        break;
    case 0x9110: { // Canon SetDevicePropValueEx: uint32 size, then (key, value) pairs
        const QByteArray& d = command.dataOut;
        // The size field must equal the block size and the rest must be whole 8-byte pairs, so a
        // 20-byte block carries two pairs.
        if (d.size() < 4 || qFromLittleEndian<quint32>(d.constData()) != quint32(d.size()) || (d.size() - 4) % 8 != 0) {
            reply.responseCode = kInvalidParameter;
            break;
        }
        for (int offset = 4; offset + 8 <= d.size(); offset += 8) {
            const quint32 key = qFromLittleEndian<quint32>(d.constData() + offset);
            // Unlike 0x1016 this creates properties that did not exist; each key is cut to 16 bits
            // and its value stored as 4 bytes.
            m_properties[uint16_t(key)] = d.mid(offset + 4, 4);
        }
        break;
    }
    case 0x911A: // Canon SetPCHDDCapacity
        break;
    default:
        // Operations listed in the device info without a case here, such as 0x100A, 0x100B or
        // 0x1014, are refused as not supported.
        reply.responseCode = kOperationNotSupported;
    }
    return reply;
}

QByteArray SimulatedPtpCamera::deviceInfoData() const {
    // Fields follow the DeviceInfo dataset order; each array is a uint32 count followed by uint16
    // codes.
    const DeviceInfo& i = m_deviceInfo;
    PtpDataWriter w;
    w.u16(i.standardVersion).u32(i.vendorExtensionID).u16(i.vendorExtensionVersion);
    w.string(i.vendorExtensionDesc).u16(i.functionalMode);
    w.u16Array(i.operations).u16Array(i.events).u16Array(i.properties);
    w.u16Array(i.captureFormats).u16Array(i.imageFormats);
    w.string(i.manufacturer).string(i.model).string(i.deviceVersion).string(i.serialNumber);
    return w.data();
}

QByteArray SimulatedPtpCamera::storageInfoData(const Storage& s) const {
    PtpDataWriter w;
    w.u16(s.storageType).u16(s.filesystemType).u16(s.accessCapability);
    // The capacities are 64-bit, the free image count 32-bit.
    w.u64(s.maxCapacity).u64(s.freeSpaceInBytes).u32(s.freeSpaceInImages);
    w.string(s.storageDescription).string(s.volumeLabel);
    return w.data();
}

QByteArray SimulatedPtpCamera::objectInfoData(const Object& o) const {
    PtpDataWriter w;
    // The compressed size is the object's data size, the same bytes GetObject returns.
    w.u32(o.storageID).u16(o.objectFormat).u16(o.protectionStatus).u32(uint32_t(o.data.size()));
    w.u16(0).u32(0).u32(0).u32(0); // no thumbnail
    w.u32(o.imagePixWidth).u32(o.imagePixHeight).u32(o.imageBitDepth);
    w.u32(o.parentObject).u16(o.associationType).u32(o.associationDesc).u32(o.sequenceNumber);
    w.string(o.filename).string(o.captureDate).string(o.modificationDate).string(o.keywords);
    return w.data();
}

} // namespace platform
