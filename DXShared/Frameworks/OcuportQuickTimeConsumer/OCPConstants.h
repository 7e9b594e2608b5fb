/*
 * Gives the shared wire vocabulary as inline constants, with one copy for every file that includes
 * the header. The string constants name map keys. The enums and int constants are the values some
 * of those keys carry, such as the content type that decides how OCPDevice::processData treats a
 * packet.
 */
#pragma once

#include <QString>

#include <cstdint>

// The names and values of the remote-camera wire format: body keys, info keys of each
// content type, TXT record keys and the service type. The camera app uses the same texts.

inline const QString kOCPBodyContentType = QStringLiteral("ContentType");
// A reply carries, under this key, the reference identifier of the request it answers; OCPDevice
// looks the pending request up by it.
inline const QString kOCPBodyReferenceIdentifier = QStringLiteral("RefId");
// Holds the payload map of each content type; processData reads it as a QVariantMap and hands it
// to the handler for that type.
inline const QString kOCPBodyInfoDictionary = QStringLiteral("InfoDictionary");

// These are keys of the capture status and server status maps. The authorisation value is compared
// with OCPClientAuthorizationStatusAuthorized.
inline const QString kOCPCaptureStatusType = QStringLiteral("CaptureStatusType");
inline const QString kOCPClientAuthorizationStatusType = QStringLiteral("ClientAuthorizationStatus");

// Several picture info keys share their text with an image decoder key below (DeviceOrientation,
// ImageData, ImageDataType, StillImageCapture, IsCaptureImage), so a map built with either
// constant reads the same.
inline const QString kOCPImageInfoDeviceOrientation = QStringLiteral("DeviceOrientation");
inline const QString kOCPImageInfoImageData = QStringLiteral("ImageData");
inline const QString kOCPImageInfoImageDataType = QStringLiteral("ImageDataType");
inline const QString kOCPImageInfoImageOrientation = QStringLiteral("ImageOrientation");
inline const QString kOCPImageInfoStillImageCapture = QStringLiteral("StillImageCapture");
inline const QString kOCPImageInfoSessionPreset = QStringLiteral("SessionPreset");
inline const QString kOCPImageInfoImageDataInfo = QStringLiteral("ImageDataInfo");
inline const QString kOCPImageInfoIsCaptureImage = QStringLiteral("IsCaptureImage");

// The text here differs from the body's "RefId", and OCPDevice matches replies by the body key.
inline const QString kOCPDataTransferReferenceIdentifier = QStringLiteral("ReferenceIdentifier");
inline const QString kOCPDataTransferCommandType = QStringLiteral("CommandType");
// The size a capture request asks for; OCPDevice::captureForObject writes both as doubles.
inline const QString kOCPDataTransferCaptureWidth = QStringLiteral("CaptureWidth");
inline const QString kOCPDataTransferCaptureHeight = QStringLiteral("CaptureHeight");

inline const QString kOCPTXTRecordProtocolVersion = QStringLiteral("ProtocolVersion");
inline const QString kOCPTXTRecordDeviceName = QStringLiteral("DeviceName");
// This key shares the text "DeviceIdentifier" with kOCPUserDefaultsDeviceIdentifier below.
inline const QString kOCPTXTRecordDeviceIdentifier = QStringLiteral("DeviceIdentifier");
inline const QString kOCPTXTRecordDeviceRemotelyUsedState = QStringLiteral("RemotelyUsedState");
inline const QString kOCPTXTRecordDeviceRemoteUserIdentifier = QStringLiteral("RemoteUserIdentifier");
inline const QString kOCPTXTRecordDate = QStringLiteral("Date");
inline const QString kOCPTXTRecordBundleShortVersion = QStringLiteral("RemoteCamBundleShortVersion");
inline const QString kOCPTXTRecordBundleVersion = QStringLiteral("RemoteCamBundleVersion");

inline const QString cOCPYesString = QStringLiteral("YES");
inline const QString cOCPNoString = QStringLiteral("NO");
inline const QString cOCPNoImageReference = QStringLiteral("NoImage");
inline const QString kOCPUserDefaultsDeviceIdentifier = QStringLiteral("DeviceIdentifier");

// These are keys of the client status that OCPDevice::clientStatusDictionary builds. The two rate
// keys carry the decoder's preview advancing rate and received frame rate.
inline const QString kOCPClientInfoIdentifier = QStringLiteral("ClientIdentifier");
inline const QString kOCPClientInfoName = QStringLiteral("ClientName");
inline const QString kOCPClientInfoBundleShortVersion = QStringLiteral("ClientBundleShortVersion");
inline const QString kOCPClientInfoDocumentWidth = QStringLiteral("DocumentWidth");
inline const QString kOCPClientInfoDocumentHeight = QStringLiteral("DocumentHeight");
inline const QString kOCPClientInfoInterfaceStatus = QStringLiteral("ClientInterfaceStatus");
inline const QString kOCPClientInfoPreferredCaptureImageDataType = QStringLiteral("PreferredCaptureImageDataType");
inline const QString kOCPClientInfoPreviewAdvancingRate = QStringLiteral("ClientInfoPreviewAdvancingRate");
inline const QString kOCPClientInfoPreviewReadRate = QStringLiteral("ClientInfoPreviewReadRate");

inline const QString kOCPServerInfoInterfaceStatus = QStringLiteral("ServerInterfaceStatus");
inline const QString kOCPServerInfoGeneralStatus = QStringLiteral("ServerGeneralStatus");

// OCPDevice::processInterfaceStatus reads these interface status keys, and
// interfaceStatusDictionary writes some of them. A key missing from a received map reads as false
// or 0.
inline const QString kOCPInterfaceStatusSettingsModeEnabled = QStringLiteral("SettingsModeEnabled");
inline const QString kOCPInterfaceStatusIsEditingFocus = QStringLiteral("IsEditingFocus");
inline const QString kOCPInterfaceStatusIsEditingExposure = QStringLiteral("IsEditingExposure");
inline const QString kOCPInterfaceStatusIsEditingWhiteBalance = QStringLiteral("IsEditingWhiteBalance");
inline const QString kOCPInterfaceStatusBatteryLevel = QStringLiteral("BatteryLevel");
inline const QString kOCPInterfaceStatusBatteryState = QStringLiteral("BatteryState");
inline const QString kOCPInterfaceStatusGridEnabled = QStringLiteral("GridEnabled");
// The grid keys are sent to the camera but are not read from a received status.
inline const QString kOCPInterfaceStatusGridRowCount = QStringLiteral("GridRows");
inline const QString kOCPInterfaceStatusGridColumnCount = QStringLiteral("GridColumns");
inline const QString kOCPInterfaceStatusFocusSupported = QStringLiteral("FocusSupported");
inline const QString kOCPInterfaceStatusFocusMode = QStringLiteral("FocusMode");
inline const QString kOCPInterfaceStatusExposureSupported = QStringLiteral("ExposureSupported");
inline const QString kOCPInterfaceStatusExposureMode = QStringLiteral("ExposureMode");
inline const QString kOCPInterfaceStatusWhiteBalanceSupported = QStringLiteral("WhiteBalanceSupported");
inline const QString kOCPInterfaceStatusWhiteBalanceMode = QStringLiteral("WhiteBalanceMode");
inline const QString kOCPInterfaceStatusIsAdjustingFocus = QStringLiteral("IsAdjustingFocus");
inline const QString kOCPInterfaceStatusIsAdjustingExposure = QStringLiteral("IsAdjustingExposure");
inline const QString kOCPInterfaceStatusIsAdjustingWhiteBalance = QStringLiteral("IsAdjustingWhiteBalance");
// Each point-of-interest dictionary holds "X" and "Y" doubles, and a received point is applied
// only when both parse.
inline const QString kOCPInterfaceStatusFocusPIODictionary = QStringLiteral("FocusPOIDict");
inline const QString kOCPInterfaceStatusExposurePIODictionary = QStringLiteral("ExposurePOIDict");
// The camera app spells this key so; the picture info uses "DeviceOrientation".
inline const QString kOCPInterfaceStatusDeviceOrientation = QStringLiteral("DeviceOrienation");
inline const QString kOCPInterfaceStatusInterfaceOrientation = QStringLiteral("InterfaceOrientation");

// Keys of the description map the image decoder hands back; OCPDevice checks IsCaptureImage to
// tell a capture from a preview.
inline const QString kOCPImageDecoderImageInfoImage = QStringLiteral("Image");
inline const QString kOCPImageDecoderImageInfoDeviceOrientation = QStringLiteral("DeviceOrientation");
inline const QString kOCPImageDecoderImageInfoPreset = QStringLiteral("Preset");
inline const QString kOCPImageDecoderImageInfoStillImageCapture = QStringLiteral("StillImageCapture");
inline const QString kOCPImageDecoderImageInfoIsCaptureImage = QStringLiteral("IsCaptureImage");
inline const QString kOCPImageDecoderImageData = QStringLiteral("ImageData");
inline const QString kOCPImageDecoderImageDataType = QStringLiteral("ImageDataType");

// These are DNS-SD service types: a service label followed by the _tcp protocol label.
inline const QString OCPBonjourServiceType = QStringLiteral("_dxcam._tcp");
inline const QString OCPGameKitServiceType = QStringLiteral("_dxgkcam._tcp");
inline constexpr std::uint8_t OCPHeaderProtocolVersion = 1;
inline constexpr float OCPImageJPEGCompressionQuality = 0.95f;

// Keys of the picture layout ("ImageDataInfo") of YUV and H.264 pictures.
inline const QString kOCPImageDataInfoBufferWidth = QStringLiteral("bufferWidth");
inline const QString kOCPImageDataInfoBufferHeight = QStringLiteral("bufferHeight");
inline const QString kOCPImageDataInfoWidth = QStringLiteral("width");
inline const QString kOCPImageDataInfoHeight = QStringLiteral("height");
inline const QString kOCPImageDataInfoFrameNumber = QStringLiteral("frameNumber");
inline const QString kOCPImageDataInfoFrameRate = QStringLiteral("frameRate");
inline const QString kOCPImageDataInfoAvcC = QStringLiteral("avcC");
inline const QString kOCPImageDataInfoFrameDataOffset = QStringLiteral("frameDataOffset");
inline const QString kOCPImageDataInfoFrameDataLength = QStringLiteral("frameDataLength");

// Content types of a packet body.
enum OCPContentType : int {
    // This side sends 1 (capture request), 4 (client status) and 7 (interface status). processData
    // acts on 2, 3, 5, 6, 7 and 8 and ignores any other value, including the 0 of a missing key.
    OCPContentTypeCaptureRequest = 1,
    OCPContentTypePreviewImage = 2,
    OCPContentTypeCaptureImage = 3,
    OCPContentTypeClientStatus = 4,
    OCPContentTypeServerStatus = 5,
    OCPContentTypeCaptureStatus = 6,
    OCPContentTypeInterfaceStatus = 7,
    OCPContentTypeError = 8,
};

// Packet types of the header: 1 must be delivered, 2 may be dropped by a busy sender.
enum OCPPacketType : std::uint8_t {
    // Every packet that OCPDevice.cpp builds is sent as OCPPacketTypeForced.
    OCPPacketTypeSkipped = 0,
    OCPPacketTypeForced = 1,
    OCPPacketTypeDroppable = 2,
};

// "ImageDataType" values.
enum OCPImageDataType : int {
    // clientStatusDictionary asks for PNG captures until the camera's bundle short version is
    // known, and for YUV420 after that.
    OCPImageDataTypeJPEG = 1,
    OCPImageDataTypePNG = 2,
    OCPImageDataTypeH264 = 3,
    OCPImageDataTypeYUV420 = 4,
};

// "ClientAuthorizationStatus" of an authorised client; "CaptureStatusType" values.
inline constexpr int OCPClientAuthorizationStatusAuthorized = 2;
// processCaptureStatus maps 1 and 2 to the begin and finish notifications and ignores other
// values. Any authorisation value other than 2 makes OCPDevice disconnect.
inline constexpr int OCPCaptureStatusBegan = 1;
inline constexpr int OCPCaptureStatusFinished = 2;
