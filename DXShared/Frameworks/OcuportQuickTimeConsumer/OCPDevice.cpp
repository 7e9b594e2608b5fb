/*
 * Implements the shared behaviour of a remote camera link: one local user and one video target may
 * claim the device, capture requests wait with a time-out, incoming packets are processed on a
 * processing queue, and client and interface status flow both ways. Packets enter through
 * appendProcessingOperationWithData and are parsed in processData. Pictures go to a lazily made
 * image decoder, whose callbacks route each result to a pending capture request, to notifications
 * or to the video target. Settings live under m_mutex, while claims use a separate m_claimMutex.
 * The transport methods here are empty defaults, and create() builds an OCPSocketDevice.
 */
#include "OCPDevice.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "OCPConstants.h"
#include "OCPImageDecoder.h"
#include "OCPLog.h"
#include "OCPMainThreadRelease.h"
#include "OCPPendingCaptureRequest.h"
#include "OCPSocketDevice.h"
#include "OCPUtils.h"
#include "OcuportError.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace {

// isCompatible compares the camera's bundle short version with this one, dot-separated component
// by component.
const QString kMinimumCompatibleVersion = QStringLiteral("1.4.1");

// Pre-release stage of one version component: d 0, a 1, b 2, fc/rc 3, release 4.
int stage(const QString& component) {
    // The tests run in order, so a component holding both 'd' and 'a' counts as stage 0.
    if (component.contains(QLatin1Char('d'))) {
        return 0;
    }
    if (component.contains(QLatin1Char('a'))) {
        return 1;
    }
    if (component.contains(QLatin1Char('b'))) {
        return 2;
    }
    if (component.contains(QLatin1String("fc")) || component.contains(QLatin1String("rc"))) {
        return 3;
    }
    return 4;
}

// The value of a component's leading digits (0 without any).
qint64 leadingNumber(const QString& text) {
    // Example: "12b3" gives 12; "b3" or "" gives an empty left part, which converts to 0.
    qsizetype n = 0;
    while (n < text.size() && text.at(n).isDigit()) {
        ++n;
    }
    return text.left(n).toLongLong();
}

// The number after the last pre-release letter: 2 in "1b2".
qint64 preReleaseNumber(const QString& component) {
    // The string is split on any of d, a, b, f, c and r, so "1rc12" gives "1", "", "12" and the
    // result 12.
    static const QRegularExpression letters(QStringLiteral("[dabfcr]"));
    const QStringList pieces = component.split(letters);
    return pieces.isEmpty() ? 0 : leadingNumber(pieces.last());
}

// Uses the same "X" and "Y" keys that pointFromDictionary reads.
QVariantMap pointDictionary(const QPointF& p) { return {{QStringLiteral("X"), p.x()}, {QStringLiteral("Y"), p.y()}}; }

// Fails when either coordinate is missing or not numeric, leaving *out untouched.
bool pointFromDictionary(const QVariant& value, QPointF* out) {
    const QVariantMap map = value.toMap();
    bool okX = false;
    bool okY = false;
    const double x = map.value(QStringLiteral("X")).toDouble(&okX);
    const double y = map.value(QStringLiteral("Y")).toDouble(&okY);
    if (!okX || !okY) {
        return false;
    }
    *out = QPointF(x, y);
    return true;
}

// The host name goes into the client status as the client name, with "unknown" when the name is
// empty.
QString computerName() {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("unknown") : name;
}

} // namespace

std::shared_ptr<OCPDevice> OCPDevice::create(const QString& host, quint16 port,
                                             const platform::NetServicePtr& netService) {
    return OCPSocketDevice::create(host, port, netService);
}

// The client identifier is unique for each instance and is sent in every client status.
OCPDevice::OCPDevice()
    : m_clientIdentifier(OCPUtils::uniqueReferenceString()),
      m_processingQueue(QStringLiteral("com.draxo.Ocuport.processingQueue")) {
    // Stored without a packet: nothing is connected yet.
    setFocusPoint(QPointF(0.5, 0.5));
    setExposurePoint(QPointF(0.5, 0.5));
}

// m_cleaningUp is set first so that queued work and decoder callbacks that check it return early.
// Then pending queue work is cancelled, the decoder is cleaned up and all requests are dropped.
OCPDevice::~OCPDevice() {
    m_cleaningUp = true;
    m_processingQueue.cancelPending();
    if (auto decoder = imageDecoder()) {
        decoder->cleanup();
    }
    m_requestManager.removeAllRequests();
}

// The decoder is taken out under m_mutex and cleaned up after the lock is released, so
// decoder->cleanup never runs with m_mutex held. processData checks m_cleaningUp before it would
// make a new decoder.
void OCPDevice::cleanup() {
    setDelegate(nullptr);
    m_cleaningUp = true;
    std::shared_ptr<OCPImageDecoder> decoder;
    {
        std::lock_guard lock(m_mutex);
        decoder.swap(m_imageDecoder);
    }
    if (decoder) {
        decoder->cleanup();
    }
}

// Compares leading numbers first, then the pre-release stage, then the pre-release number. For
// example, "1.4.1b2" against "1.4.1" has equal numbers in the last component but stage 2 against
// 4, so it is incompatible, while "1.5" wins at once because 5 > 4.
bool OCPDevice::isCompatible() const {
    const QString version = deviceBundleShortVersion();
    if (version.isEmpty()) {
        return false;
    }
    const QStringList have = version.toLower().split(QLatin1Char('.'));
    const QStringList need = kMinimumCompatibleVersion.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::min(have.size(), need.size()); ++i) {
        const qint64 a = leadingNumber(have[i]);
        const qint64 b = leadingNumber(need[i]);
        if (a != b) {
            return a > b;
        }
        const int sa = stage(have[i]);
        const int sb = stage(need[i]);
        if (sa != sb) {
            return sa > sb;
        }
        // Two plain releases with equal numbers compare equal, so the next component decides.
        if (sa == 4) {
            continue;
        }
        const qint64 pa = preReleaseNumber(have[i]);
        const qint64 pb = preReleaseNumber(need[i]);
        if (pa != pb) {
            return pa > pb;
        }
    }
    // When all common components are equal, a shorter version loses: "1.4" against "1.4.1" is
    // incompatible.
    return have.size() >= need.size();
}

// --- Claims ---------------------------------------------------------------------------------

bool OCPDevice::becomeLocalUser(OCPDeviceLocalUserProtocol* user, platform::Error*) {
    {
        // Claiming again with the same user succeeds without a notification, while a second
        // claimant or a null user is refused. The notification is posted only after m_claimMutex
        // is released.
        std::lock_guard lock(m_claimMutex);
        if (m_localUser.is(user)) {
            return true;
        }
        if (m_localUser.get()) {
            qCWarning(lcOcuport) << "ERROR: OCPDevice is already in use by someone else.";
            return false;
        }
        if (!user) {
            qCWarning(lcOcuport) << "ERROR: OCPDevice user cannot be nil.";
            return false;
        }
        m_localUser = user;
    }
    postNotification(OCPDeviceLocalUserDidChangeNotification);
    return true;
}

bool OCPDevice::discontinueBeingLocalUser(OCPDeviceLocalUserProtocol* user, platform::Error*) {
    {
        std::lock_guard lock(m_claimMutex);
        // Only the current user may give up the claim.
        if (!m_localUser.is(user)) {
            qCWarning(lcOcuport)
                << "ERROR: you can't discontinue a usership of an OCPDevice if u are not the current user.";
            return false;
        }
        m_localUser = {};
    }
    postNotification(OCPDeviceLocalUserDidChangeNotification);
    return true;
}

// Follows the same rules as becomeLocalUser but posts no notification.
bool OCPDevice::becomeVideoTarget(OCPDeviceVideoTargetProtocol* target, platform::Error*) {
    std::lock_guard lock(m_claimMutex);
    if (m_videoTarget.is(target)) {
        return true;
    }
    if (m_videoTarget.get()) {
        qCWarning(lcOcuport) << "ERROR: OCPDevice is already a video target for someone else.";
        return false;
    }
    if (!target) {
        qCWarning(lcOcuport) << "ERROR: OCPDevice target cannot be nil.";
        return false;
    }
    m_videoTarget = target;
    return true;
}

bool OCPDevice::discontinueBeingVideoTarget(OCPDeviceVideoTargetProtocol* target, platform::Error*) {
    // No call into the target starts once this returns. Pictures reach the target on the
    // main thread, so a target released and destroyed there gets none afterwards.
    std::lock_guard lock(m_claimMutex);
    if (!m_videoTarget.is(target)) {
        qCWarning(lcOcuport) << "ERROR: you can't discontinue being a video target of an OCPDevice if u are "
                                "not the current target.";
        return false;
    }
    m_videoTarget = {};
    return true;
}

OCPDeviceLocalUserProtocol* OCPDevice::localUser() const {
    std::lock_guard lock(m_claimMutex);
    return m_localUser.get();
}

OCPDeviceVideoTargetProtocol* OCPDevice::videoTarget() const {
    std::lock_guard lock(m_claimMutex);
    return m_videoTarget.get();
}

// Ready only when a video target exists and asks for a size with both sides above zero; without a
// target the size stays null.
bool OCPDevice::isReadyToConnect() const {
    QSizeF size;
    withVideoTarget([&](OCPDeviceVideoTargetProtocol* target) {
        size = target->deviceDesiredOutputSize(const_cast<OCPDevice*>(this));
    });
    return !size.isNull() && size.width() > 0 && size.height() > 0;
}

// --- Captures -------------------------------------------------------------------------------

bool OCPDevice::canCaptureForObject(OCPDeviceCaptureProtocol*) const {
    // Only one capture may be pending at a time. The cast lets this const method ask the manager.
    return !const_cast<OCPPendingRequestsManager&>(m_requestManager)
                .hasPendingRequestOfClass<OCPPendingCaptureRequest>();
}

bool OCPDevice::captureForObject(OCPDeviceCaptureProtocol* object, const QSizeF& size) {
    // Uses a default time-out of 30 seconds.
    return captureForObject(object, size, 30.0);
}

bool OCPDevice::captureForObject(OCPDeviceCaptureProtocol* object, const QSizeF& size, double timeoutInterval) {
    // Refuses a null object, a capture that is already pending, and a time-out that is not above
    // zero; !(x > 0) also rejects NaN.
    if (!object || !canCaptureForObject(object) || !(timeoutInterval > 0)) {
        return false;
    }
    const QString refId = OCPUtils::uniqueReferenceString();
    // The request is registered before the packet goes out, so a quick reply already finds it by
    // refId.
    auto request = std::make_shared<OCPPendingCaptureRequest>(object, shared_from_this(), refId);
    m_requestManager.addRequest(request, timeoutInterval);
    const QVariantMap body{
        {kOCPBodyReferenceIdentifier, refId},
        {kOCPBodyContentType, OCPContentTypeCaptureRequest},
        {kOCPBodyInfoDictionary, QVariantMap{{kOCPDataTransferCaptureWidth, double(size.width())},
                                             {kOCPDataTransferCaptureHeight, double(size.height())}}},
    };
    // Returns true once the packet is handed to sendData, whose outcome is not reported here.
    sendData(OCPUtils::dataForSendingBody(body, OCPPacketTypeForced), kCaptureRequestWriteTimeout, kCaptureRequestTag);
    return true;
}

// --- Decoder callbacks ----------------------------------------------------------------------

void OCPDevice::decoderDidOutputImage(OCPImageDecoder*, const OCPImage& image, const QVariantMap& description,
                                      const QString& referenceIdentifier) {
    // No picture is delivered during teardown.
    if (m_cleaningUp) {
        return;
    }
    if (description.value(kOCPImageDecoderImageInfoIsCaptureImage).toBool()) {
        sendClientStatus();
        // A capture with a reference answers only a request that is still pending. The request is
        // removed before delivery, so a later expiry or error cannot answer it a second time. A
        // capture without a reference was triggered on the camera and goes to the notification and
        // the video target.
        if (!referenceIdentifier.isEmpty()) {
            const auto request = m_requestManager.requestForReferenceIdentifier(referenceIdentifier);
            if (!request) {
                return; // answered or expired already
            }
            m_requestManager.removeRequestForReferenceIdentifier(referenceIdentifier);
            if (auto* capture = dynamic_cast<OCPPendingCaptureRequest*>(request.get())) {
                if (OCPDeviceCaptureProtocol* target = capture->captureObject()) {
                    target->deviceDidCaptureImage(this, image, description);
                }
            }
            return;
        }
        postNotification(OCPDeviceReceivedRemotelyCapturedImageNotification,
                         {{kOCPDeviceNotificationImageKey, QVariant::fromValue(image)},
                          {kOCPDeviceNotificationDescriptionKey, description}});
        withVideoTarget([&](OCPDeviceVideoTargetProtocol* target) {
            target->deviceDidTriggerCaptureImage(this, image, description);
        });
        return;
    }
    // Preview pictures go to the video target only.
    withVideoTarget(
        [&](OCPDeviceVideoTargetProtocol* target) { target->deviceDidOutputImage(this, image, description); });
}

void OCPDevice::decoderFailedDecodingImage(OCPImageDecoder*, const QString& referenceIdentifier) {
    // Only requested captures are decoded with a reference identifier; processData decodes
    // previews with an empty one.
    if (referenceIdentifier.isEmpty()) {
        return;
    }
    if (const auto request = m_requestManager.requestForReferenceIdentifier(referenceIdentifier)) {
        // Expires with a capture time-out at the manager's next check.
        request->setInvalidationDate(m_requestManager.now().addSecs(1));
    }
}

// The rates are stored for the next client status, and that status is sent at once.
void OCPDevice::decoderPreviewRate(OCPImageDecoder*, float previewRate, float receivedFrameRate) {
    {
        std::lock_guard lock(m_mutex);
        m_previewAdvanceRate = previewRate;
        m_readRate = receivedFrameRate;
    }
    sendClientStatus();
}

void OCPDevice::decoderDidReceiveRawFrame(OCPImageDecoder*, const QByteArray& frame, const QVariantMap& description) {
    withVideoTarget(
        [&](OCPDeviceVideoTargetProtocol* target) { target->deviceDidReceiveNewRawFrame(this, frame, description); });
}

// --- Packets --------------------------------------------------------------------------------

void OCPDevice::appendProcessingOperationWithData(const QByteArray& packet) {
    // Packets are dropped during teardown.
    if (m_cleaningUp) {
        return;
    }
    ++m_packetsInFlight;
    std::weak_ptr<OCPDevice> weak = weak_from_this();
    m_processingQueue.async([weak, packet] {
        // The task holds only a weak pointer, so queued packets never keep a released device
        // alive, and a device that is already gone skips the packet.
        const OCPMainThreadRelease<OCPDevice> self(weak.lock());
        if (!self) {
            return;
        }
        self->processData(packet);
        --self->m_packetsInFlight;
        self->processingBacklogDidShrink();
    });
}

// The decoder is made on the first packet, with the device as a weak delegate so the decoder does
// not keep it alive. A copy of the pointer lets decoding run without m_mutex.
void OCPDevice::processData(const QByteArray& packet) {
    if (m_cleaningUp) {
        return;
    }
    std::shared_ptr<OCPImageDecoder> decoder;
    {
        std::lock_guard lock(m_mutex);
        if (!m_imageDecoder) {
            m_imageDecoder = std::make_shared<OCPImageDecoder>(std::weak_ptr<OCPImageDecoderDelegate>(
                std::static_pointer_cast<OCPImageDecoderDelegate>(shared_from_this())));
        }
        decoder = m_imageDecoder;
    }
    // Missing body keys read as 0 or empty, so a packet without a content type falls to the
    // default branch and is ignored.
    const OCPPacketHeader header = OCPUtils::headerFromData(packet);
    const QVariantMap body = OCPUtils::plistFromData(packet, header);
    const int contentType = body.value(kOCPBodyContentType).toInt();
    const QVariantMap info = body.value(kOCPBodyInfoDictionary).toMap();
    const QString refId = body.value(kOCPBodyReferenceIdentifier).toString();

    switch (contentType) {
    case OCPContentTypePreviewImage:
        // Before authorisation, previews are dropped. While preview processing is paused, each
        // preview is answered with a client status instead of being decoded, which gives the
        // camera the current rates.
        if (!m_streamAuthorized) {
            qCDebug(lcOcuport) << "preview picture before authorisation ignored";
        } else if (isPreviewProcessingPaused()) {
            sendClientStatus();
        } else {
            // The empty reference marks the picture as a preview.
            decoder->decodeImageFromData(OCPUtils::dataFromData(packet, header), info, QString());
        }
        break;
    case OCPContentTypeCaptureImage:
        if (!m_streamAuthorized) {
            // An unrequested picture would become a frame of the movie: only a camera that
            // accepted this computer may deliver one.
            qCWarning(lcOcuport) << "captured picture before authorisation ignored";
            break;
        }
        if (const auto request = m_requestManager.requestForReferenceIdentifier(refId)) {
            // Decoding has begun: the request waits for its outcome, which always comes, but
            // still expires should anything go wrong on the way.
            request->setInvalidationDate(m_requestManager.now().addMSecs(qint64(kCaptureDecodeTimeout * 1000)));
        }
        decoder->decodeImageFromData(OCPUtils::dataFromData(packet, header), info, refId);
        break;
    case OCPContentTypeServerStatus:
        processServerStatus(info);
        break;
    case OCPContentTypeCaptureStatus:
        processCaptureStatus(info);
        break;
    case OCPContentTypeInterfaceStatus:
        processInterfaceStatus(info);
        break;
    case OCPContentTypeError:
        // An error matters only when it answers a request that is still pending.
        if (const auto request = m_requestManager.requestForReferenceIdentifier(refId)) {
            handleError(OcuportError::ocuportErrorFromDictionaryRepresentation(info, true), request);
        }
        break;
    default:
        break;
    }
}

void OCPDevice::handleError(const platform::Error& error, const OCPPendingRequestsManager::Request& request) {
    // Only the already-capturing and time-out errors of OcuportErrorDomain end a request early;
    // other errors leave it to expire.
    if (error.domain() != OcuportErrorDomain
        || (error.code() != OcuportErrorAlreadyCapturing && error.code() != OcuportErrorCaptureRequestTimedOut)) {
        return;
    }
    m_requestManager.removeRequestForReferenceIdentifier(request->referenceIdentifier());
    // Capture objects hear from the link on the main thread only.
    platform::dispatchMain([request, error] { request->invalideWithError(error); });
}

void OCPDevice::processServerStatus(const QVariantMap& status) {
    // A status without the authorisation key changes nothing. Value 2 sends both statuses and
    // announces authorisation, while any other value announces denial and disconnects.
    if (!status.contains(kOCPClientAuthorizationStatusType)) {
        return;
    }
    setAuthorizationType(status.value(kOCPClientAuthorizationStatusType).toInt());
    // m_streamAuthorized gates preview and capture pictures in processData.
    m_streamAuthorized =
        status.value(kOCPClientAuthorizationStatusType).toInt() == OCPClientAuthorizationStatusAuthorized;
    if (m_streamAuthorized) {
        sendClientStatus();
        sendInterfaceStatus();
        postNotification(OCPDeviceConnectionAuthorizedNotification);
    } else {
        postNotification(OCPDeviceConnectionDeniedNotification);
        disconnect();
    }
}

void OCPDevice::processCaptureStatus(const QVariantMap& status) {
    if (!status.contains(kOCPCaptureStatusType)) {
        return;
    }
    switch (status.value(kOCPCaptureStatusType).toInt()) {
    case OCPCaptureStatusBegan:
        postNotification(OCPDeviceDidBeginCapturingNotification);
        break;
    case OCPCaptureStatusFinished:
        postNotification(OCPDeviceDidFinishCapturingNotification);
        break;
    default:
        break;
    }
}

// An empty map is ignored as a whole. Otherwise battery values and the support and adjusting flags
// are always applied, with a missing key reading as 0 or false.
void OCPDevice::processInterfaceStatus(const QVariantMap& status) {
    if (status.isEmpty()) {
        return;
    }
    setBatteryLevel(status.value(kOCPInterfaceStatusBatteryLevel).toFloat());
    setBatteryState(status.value(kOCPInterfaceStatusBatteryState).toInt());

    // Observers hear of a flag only when its value changes, and the write sits under m_mutex
    // between willChange and didChange.
    auto announceFlag = [this](const char* key, bool& field, bool value) {
        if (read(field) == value) {
            return;
        }
        willChange(QString::fromLatin1(key));
        {
            std::lock_guard lock(m_mutex);
            field = value;
        }
        didChange(QString::fromLatin1(key));
    };
    announceFlag("hasFocus", m_hasFocus, status.value(kOCPInterfaceStatusFocusSupported).toBool());
    announceFlag("hasExposure", m_hasExposure, status.value(kOCPInterfaceStatusExposureSupported).toBool());
    announceFlag("hasWhiteBalance", m_hasWhiteBalance, status.value(kOCPInterfaceStatusWhiteBalanceSupported).toBool());
    announceFlag("adjustingFocus", m_adjustingFocus, status.value(kOCPInterfaceStatusIsAdjustingFocus).toBool());
    announceFlag("adjustingExposure", m_adjustingExposure,
                 status.value(kOCPInterfaceStatusIsAdjustingExposure).toBool());
    announceFlag("adjustingWhiteBalance", m_adjustingWhiteBalance,
                 status.value(kOCPInterfaceStatusIsAdjustingWhiteBalance).toBool());

    if (status.contains(kOCPInterfaceStatusFocusMode)) {
        // Modes from the camera use sendInfo false, so observers are told and nothing is echoed
        // back.
        setFocusMode(status.value(kOCPInterfaceStatusFocusMode).toInt(), false);
    }
    if (status.contains(kOCPInterfaceStatusExposureMode)) {
        setExposureMode(status.value(kOCPInterfaceStatusExposureMode).toInt(), false);
    }
    if (status.contains(kOCPInterfaceStatusWhiteBalanceMode)) {
        setWhiteBalanceMode(status.value(kOCPInterfaceStatusWhiteBalanceMode).toInt(), false);
    }

    bool pointsChanged = false;
    // Points are taken only from the second status on. On first contact the local points stay and
    // are sent to the camera by the reply below.
    if (hasReceivedInterfaceStatus()) {
        QPointF p;
        if (status.contains(kOCPInterfaceStatusFocusPIODictionary)
            && pointFromDictionary(status.value(kOCPInterfaceStatusFocusPIODictionary), &p) && p != focusPoint()) {
            setFocusPoint(p, false);
            pointsChanged = true;
        }
        if (status.contains(kOCPInterfaceStatusExposurePIODictionary)
            && pointFromDictionary(status.value(kOCPInterfaceStatusExposurePIODictionary), &p)
            && p != exposurePoint()) {
            setExposurePoint(p, false);
            pointsChanged = true;
        }
    }

    // A missing orientation reads as 0 and counts as a change when the stored value differs.
    const int orientation = status.value(kOCPInterfaceStatusDeviceOrientation).toInt();
    if (orientation != deviceOrientation()) {
        {
            std::lock_guard lock(m_mutex);
            m_deviceOrientation = orientation;
        }
        postNotification(OCPDeviceDeviceOrientationDidChangeNotification);
    }
    const int interface = status.value(kOCPInterfaceStatusInterfaceOrientation).toInt();
    if (interface != interfaceOrientation()) {
        {
            std::lock_guard lock(m_mutex);
            m_interfaceOrientation = interface;
        }
        postNotification(OCPDeviceInterfaceOrientationDidChangeNotification);
    }

    if (status.contains(kOCPInterfaceStatusIsEditingFocus)) {
        setEditingFocus(status.value(kOCPInterfaceStatusIsEditingFocus).toBool(), false);
    }
    if (status.contains(kOCPInterfaceStatusIsEditingExposure)) {
        setEditingExposure(status.value(kOCPInterfaceStatusIsEditingExposure).toBool(), false);
    }
    if (status.contains(kOCPInterfaceStatusIsEditingWhiteBalance)) {
        setEditingWhiteBalance(status.value(kOCPInterfaceStatusIsEditingWhiteBalance).toBool(), false);
    }
    if (status.contains(kOCPInterfaceStatusSettingsModeEnabled)) {
        const bool enabled = status.value(kOCPInterfaceStatusSettingsModeEnabled).toBool();
        // A change of settings mode also posts its own notification besides the observer change.
        if (enabled != isSettingsModeEnabled()) {
            setSettingsModeEnabled(enabled, false);
            postNotification(OCPDeviceSettingsModeEnabledDidChangeNotification);
        }
    }

    // The first status received is answered once with this side's interface status.
    if (!hasReceivedInterfaceStatus()) {
        sendInterfaceStatus();
    }
    {
        std::lock_guard lock(m_mutex);
        m_hasReceivedInterfaceStatus = true;
    }
    // A single notification covers both points.
    if (pointsChanged) {
        postNotification(OCPDevicePointsOfInterestDidUpdateNotification);
    }
}

// --- Sending --------------------------------------------------------------------------------

void OCPDevice::sendInterfaceStatusDelayed() {
    // Sends the interface status 200 ms later through performCoalescedAfterDelay, keyed by this
    // object and the method name.
    platform::performCoalescedAfterDelay(this, "sendInterfaceStatus", QVariant(), std::chrono::milliseconds(200),
                                         [this](const QVariant&) { sendInterfaceStatus(); });
}

void OCPDevice::sendClientStatusDelayed() {
    platform::performCoalescedAfterDelay(this, "sendClientStatus", QVariant(), std::chrono::milliseconds(200),
                                         [this](const QVariant&) { sendClientStatus(); });
}

// The snapshot is built under one lock, and a point goes out only for a feature the camera
// reported as supported.
QVariantMap OCPDevice::interfaceStatusDictionary() const {
    std::lock_guard lock(m_mutex);
    QVariantMap status{
        {kOCPInterfaceStatusSettingsModeEnabled, m_settingsModeEnabled},
        {kOCPInterfaceStatusIsEditingFocus, m_editingFocus},
        {kOCPInterfaceStatusIsEditingExposure, m_editingExposure},
        {kOCPInterfaceStatusIsEditingWhiteBalance, m_editingWhiteBalance},
        {kOCPInterfaceStatusExposureMode, m_exposureMode},
        {kOCPInterfaceStatusWhiteBalanceMode, m_whiteBalanceMode},
        {kOCPInterfaceStatusGridEnabled, m_gridEnabled},
        {kOCPInterfaceStatusGridRowCount, m_gridRows},
        {kOCPInterfaceStatusGridColumnCount, m_gridColumns},
    };
    if (m_hasFocus) {
        status.insert(kOCPInterfaceStatusFocusPIODictionary, pointDictionary(m_focusPoint));
    }
    if (m_hasExposure) {
        status.insert(kOCPInterfaceStatusExposurePIODictionary, pointDictionary(m_exposurePoint));
    }
    return status;
}

void OCPDevice::sendInterfaceStatus() {
    // Interface status waits for authorisation, while client status below does not.
    if (!isAuthorized()) {
        return;
    }
    const QVariantMap body{{kOCPBodyContentType, OCPContentTypeInterfaceStatus},
                           {kOCPBodyInfoDictionary, interfaceStatusDictionary()}};
    sendData(OCPUtils::dataForSendingBody(body, OCPPacketTypeForced), kStatusWriteTimeout, kInterfaceStatusTag);
}

QVariantMap OCPDevice::clientStatusDictionary() const {
    // The target is asked for its size before m_mutex is taken, so its callback runs without the
    // lock held.
    QSizeF size;
    withVideoTarget([&](OCPDeviceVideoTargetProtocol* target) {
        size = target->deviceDesiredOutputSize(const_cast<OCPDevice*>(this));
    });
    std::lock_guard lock(m_mutex);
    return {
        {kOCPClientInfoIdentifier, m_clientIdentifier},
        {kOCPClientInfoName, computerName()},
        {kOCPClientInfoBundleShortVersion, QStringLiteral("1.4")},
        {kOCPClientInfoDocumentWidth, double(size.width())},
        {kOCPClientInfoDocumentHeight, double(size.height())},
        {kOCPClientInfoPreferredCaptureImageDataType,
         m_deviceBundleShortVersion.isEmpty() ? int(OCPImageDataTypePNG) : int(OCPImageDataTypeYUV420)},
        {kOCPClientInfoPreviewAdvancingRate, double(m_previewAdvanceRate)},
        {kOCPClientInfoPreviewReadRate, double(m_readRate)},
    };
}

void OCPDevice::sendClientStatus() {
    const QVariantMap body{{kOCPBodyContentType, OCPContentTypeClientStatus},
                           {kOCPBodyInfoDictionary, clientStatusDictionary()}};
    sendData(OCPUtils::dataForSendingBody(body, OCPPacketTypeForced), kStatusWriteTimeout, kClientStatusTag);
}

// The values are stored in any case, but a packet is scheduled only when something changed and the
// link is connected.
void OCPDevice::setGridEnabled(bool enabled, int rowCount, int columnCount) {
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = m_gridEnabled != enabled || m_gridRows != rowCount || m_gridColumns != columnCount;
        m_gridEnabled = enabled;
        m_gridRows = rowCount;
        m_gridColumns = columnCount;
    }
    if (changed && isConnected()) {
        sendInterfaceStatusDelayed();
    }
}

// --- Connection (none in the base) ------------------------------------------------------------

void OCPDevice::sendData(const QByteArray&, std::chrono::milliseconds, long) {}
// These base defaults have no transport: connecting reports success and isConnected is false, so
// setters never schedule a send on the base class.
bool OCPDevice::connectWithError(platform::Error*) { return true; }
void OCPDevice::disconnect() {}
bool OCPDevice::isConnected() const { return false; }
void OCPDevice::updatePropertiesWithDictionary(const QVariantMap&) {}
platform::NetServicePtr OCPDevice::netService() const { return nullptr; }
QDateTime OCPDevice::TXTRecordDate() const { return {}; }
QString OCPDevice::host() const { return {}; }

// Every notification names the device as its sender.
void OCPDevice::postNotification(const QString& name, const QVariantMap& userInfo) {
    platform::NotificationCenter::defaultCenter().postNotificationName(name, this, userInfo);
}

// Clears the per-connection flags and sets authorisation type 0, which makes isAuthorized false
// and tells observers when the type changed. m_streamAuthorized is left to markConnectionBoundary.
void OCPDevice::resetConnectionState() {
    {
        std::lock_guard lock(m_mutex);
        m_hasReceivedInterfaceStatus = false;
        m_hasSentInterfaceStatus = false;
        m_previewProcessingPaused = false;
    }
    setAuthorizationType(0);
}

// Clears stream authorisation from work on the processing queue, the same queue that sets it
// through processData.
void OCPDevice::markConnectionBoundary() {
    std::weak_ptr<OCPDevice> weak = weak_from_this();
    m_processingQueue.async([weak] {
        const OCPMainThreadRelease<OCPDevice> self(weak.lock());
        if (self) {
            self->m_streamAuthorized = false;
        }
    });
}

void OCPDevice::setHasSentInterfaceStatus(bool sent) {
    std::lock_guard lock(m_mutex);
    m_hasSentInterfaceStatus = sent;
}

void OCPDevice::setAuthorizationType(int type) {
    if (read(m_authorizationType) == type) {
        return;
    }
    willChange(QStringLiteral("authorizationType"));
    {
        std::lock_guard lock(m_mutex);
        m_authorizationType = type;
    }
    didChange(QStringLiteral("authorizationType"));
}

void OCPDevice::setDeviceProperties(const QString& identifier, const QString& name, const QString& bundleVersion,
                                    const QString& bundleShortVersion) {
    // Only a change of name is announced, but all four values are written together under one lock.
    const bool nameChanged = deviceName() != name;
    if (nameChanged) {
        willChange(QStringLiteral("deviceName"));
    }
    {
        std::lock_guard lock(m_mutex);
        m_deviceIdentifier = identifier;
        m_deviceName = name;
        m_deviceBundleVersion = bundleVersion;
        m_deviceBundleShortVersion = bundleShortVersion;
    }
    if (nameChanged) {
        didChange(QStringLiteral("deviceName"));
    }
}

std::shared_ptr<OCPImageDecoder> OCPDevice::imageDecoder() const {
    std::lock_guard lock(m_mutex);
    return m_imageDecoder;
}

// --- Accessors ------------------------------------------------------------------------------

QString OCPDevice::deviceIdentifier() const { return read(m_deviceIdentifier); }
QString OCPDevice::deviceName() const { return read(m_deviceName); }
// Example: name "Cam" with host "studio" gives "Cam (studio)"; without a host, only the name is
// returned.
QString OCPDevice::displayName() const {
    const QString name = deviceName();
    const QString address = host();
    return address.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, address);
}
QString OCPDevice::deviceBundleVersion() const { return read(m_deviceBundleVersion); }
QString OCPDevice::deviceBundleShortVersion() const { return read(m_deviceBundleShortVersion); }
QString OCPDevice::clientIdentifier() const { return m_clientIdentifier; }
// This returns the same value as clientIdentifier.
QString OCPDevice::identifier() const { return m_clientIdentifier; }
bool OCPDevice::isRemotelyUsed() const { return read(m_remotelyUsed); }
void OCPDevice::setRemotelyUsed(bool used) {
    if (read(m_remotelyUsed) == used) {
        return;
    }
    willChange(QStringLiteral("remotelyUsed"));
    {
        std::lock_guard lock(m_mutex);
        m_remotelyUsed = used;
    }
    didChange(QStringLiteral("remotelyUsed"));
}
bool OCPDevice::isGridEnabled() const { return read(m_gridEnabled); }
int OCPDevice::gridRows() const { return read(m_gridRows); }
int OCPDevice::gridColumns() const { return read(m_gridColumns); }
bool OCPDevice::hasFocus() const { return read(m_hasFocus); }
bool OCPDevice::hasExposure() const { return read(m_hasExposure); }
bool OCPDevice::hasWhiteBalance() const { return read(m_hasWhiteBalance); }
bool OCPDevice::isAdjustingFocus() const { return read(m_adjustingFocus); }
bool OCPDevice::isAdjustingExposure() const { return read(m_adjustingExposure); }
bool OCPDevice::isAdjustingWhiteBalance() const { return read(m_adjustingWhiteBalance); }
int OCPDevice::deviceOrientation() const { return read(m_deviceOrientation); }
int OCPDevice::interfaceOrientation() const { return read(m_interfaceOrientation); }
int OCPDevice::authorizationType() const { return read(m_authorizationType); }
// True only for authorisation type 2.
bool OCPDevice::isAuthorized() const { return authorizationType() == OCPClientAuthorizationStatusAuthorized; }
bool OCPDevice::hasReceivedInterfaceStatus() const { return read(m_hasReceivedInterfaceStatus); }
bool OCPDevice::hasSentInterfaceStatus() const { return read(m_hasSentInterfaceStatus); }
bool OCPDevice::isPreviewProcessingPaused() const { return read(m_previewProcessingPaused); }
// While paused, processData answers preview packets with a client status instead of decoding them.
void OCPDevice::setPreviewProcessingPaused(bool paused) {
    std::lock_guard lock(m_mutex);
    m_previewProcessingPaused = paused;
}
float OCPDevice::imageDecoderPreviewAdvanceRate() const { return read(m_previewAdvanceRate); }
float OCPDevice::imageDecoderReadRate() const { return read(m_readRate); }
void OCPDevice::setDelegate(OCPDeviceDelegate* delegate) {
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
}
OCPDeviceDelegate* OCPDevice::delegate() const { return read(m_delegate); }

// --- Remote settings ------------------------------------------------------------------------

template <typename T>
bool OCPDevice::setRemoteSetting(const char* key, T& field, const T& value, bool sendInfo) {
    // Returns false when the value is unchanged. A change from the camera (sendInfo false) is
    // announced to observers and not sent back.
    if (read(field) == value) {
        return false;
    }
    if (sendInfo) {
        // The application's own change: observers are not told, the camera is.
        {
            std::lock_guard lock(m_mutex);
            field = value;
        }
        if (isConnected()) {
            sendInterfaceStatusDelayed();
        }
        return true;
    }
    const QString k = QString::fromLatin1(key);
    willChange(k);
    {
        std::lock_guard lock(m_mutex);
        field = value;
    }
    didChange(k);
    return true;
}

bool OCPDevice::isSettingsModeEnabled() const { return read(m_settingsModeEnabled); }
void OCPDevice::setSettingsModeEnabled(bool enabled) { setSettingsModeEnabled(enabled, true); }
void OCPDevice::setSettingsModeEnabled(bool enabled, bool sendInfo) {
    setRemoteSetting("settingsModeEnabled", m_settingsModeEnabled, enabled, sendInfo);
}
bool OCPDevice::isEditingFocus() const { return read(m_editingFocus); }
void OCPDevice::setEditingFocus(bool editing) { setEditingFocus(editing, true); }
void OCPDevice::setEditingFocus(bool editing, bool sendInfo) {
    setRemoteSetting("editingFocus", m_editingFocus, editing, sendInfo);
}
bool OCPDevice::isEditingExposure() const { return read(m_editingExposure); }
void OCPDevice::setEditingExposure(bool editing) { setEditingExposure(editing, true); }
void OCPDevice::setEditingExposure(bool editing, bool sendInfo) {
    setRemoteSetting("editingExposure", m_editingExposure, editing, sendInfo);
}
bool OCPDevice::isEditingWhiteBalance() const { return read(m_editingWhiteBalance); }
void OCPDevice::setEditingWhiteBalance(bool editing) { setEditingWhiteBalance(editing, true); }
void OCPDevice::setEditingWhiteBalance(bool editing, bool sendInfo) {
    setRemoteSetting("editingWhiteBalance", m_editingWhiteBalance, editing, sendInfo);
}
QPointF OCPDevice::focusPoint() const { return read(m_focusPoint); }
void OCPDevice::setFocusPoint(const QPointF& point) { setFocusPoint(point, true); }
void OCPDevice::setFocusPoint(const QPointF& point, bool sendInfo) {
    // A point change posts the focus notification only when it came from the camera.
    if (setRemoteSetting("focusPoint", m_focusPoint, point, sendInfo) && !sendInfo) {
        sendFocusSettingDidChangeNotification();
    }
}
QPointF OCPDevice::exposurePoint() const { return read(m_exposurePoint); }
void OCPDevice::setExposurePoint(const QPointF& point) { setExposurePoint(point, true); }
void OCPDevice::setExposurePoint(const QPointF& point, bool sendInfo) {
    if (setRemoteSetting("exposurePoint", m_exposurePoint, point, sendInfo) && !sendInfo) {
        sendExposureSettingDidChangeNotification();
    }
}
int OCPDevice::focusMode() const { return read(m_focusMode); }
void OCPDevice::setFocusMode(int mode) { setFocusMode(mode, true); }
void OCPDevice::setFocusMode(int mode, bool sendInfo) {
    // A mode change posts its notification whichever side made it.
    if (setRemoteSetting("focusMode", m_focusMode, mode, sendInfo)) {
        sendFocusSettingDidChangeNotification();
    }
}
int OCPDevice::exposureMode() const { return read(m_exposureMode); }
void OCPDevice::setExposureMode(int mode) { setExposureMode(mode, true); }
void OCPDevice::setExposureMode(int mode, bool sendInfo) {
    if (setRemoteSetting("exposureMode", m_exposureMode, mode, sendInfo)) {
        sendExposureSettingDidChangeNotification();
    }
}
int OCPDevice::whiteBalanceMode() const { return read(m_whiteBalanceMode); }
void OCPDevice::setWhiteBalanceMode(int mode) { setWhiteBalanceMode(mode, true); }
void OCPDevice::setWhiteBalanceMode(int mode, bool sendInfo) {
    if (setRemoteSetting("whiteBalanceMode", m_whiteBalanceMode, mode, sendInfo)) {
        sendWhiteBalanceSettingDidChangeNotification();
    }
}
float OCPDevice::batteryLevel() const { return read(m_batteryLevel); }
void OCPDevice::setBatteryLevel(float level) {
    // Floats are compared exactly, so any different level is announced.
    if (read(m_batteryLevel) == level) {
        return;
    }
    willChange(QStringLiteral("batteryLevel"));
    {
        std::lock_guard lock(m_mutex);
        m_batteryLevel = level;
    }
    didChange(QStringLiteral("batteryLevel"));
}
int OCPDevice::batteryState() const { return read(m_batteryState); }
void OCPDevice::setBatteryState(int state) {
    if (read(m_batteryState) == state) {
        return;
    }
    willChange(QStringLiteral("batteryState"));
    {
        std::lock_guard lock(m_mutex);
        m_batteryState = state;
    }
    didChange(QStringLiteral("batteryState"));
}

// These helpers post their notification with no user info.
void OCPDevice::sendFocusSettingDidChangeNotification() {
    postNotification(OCPDeviceFocusSettingDidChangeNotification);
}
void OCPDevice::sendExposureSettingDidChangeNotification() {
    postNotification(OCPDeviceExposureSettingDidChangeNotification);
}
void OCPDevice::sendWhiteBalanceSettingDidChangeNotification() {
    postNotification(OCPDeviceWhiteBalanceSettingDidChangeNotification);
}
