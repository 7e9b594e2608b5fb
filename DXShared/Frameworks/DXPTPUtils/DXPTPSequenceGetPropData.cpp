/*
 * Reads one device property's raw value and decodes it with small helpers that read little-endian
 * integers and fall back to 0 when the data is too short.
 */
#include "DXPTPSequenceGetPropData.h"

#include "DXPTPResponse.h"
#include "DXPTPStandardRequest.h"

#include <QtEndian>

QByteArray DXPTPSequenceGetPropData::executeWithDevice(platform::PtpTransport* device, uint16_t propertyCode,
                                                       platform::Error* error) {
    if (error) {
        *error = platform::Error();
    }
    auto response = executeRequest(DXPTPStandardRequest::requestGetDeviceProperty(propertyCode), device, error);
    // Only response code 0x2001 returns data; otherwise an empty array, and the caller's error
    // holds only what executeRequest set.
    if (response && response->responseCode() == 0x2001) {
        return response->inData();
    }
    return QByteArray();
}

uint8_t DXPTPSequenceGetPropData::uint8FromPropData(const QByteArray& data) {
    return data.size() >= 1 ? uint8_t(data[0]) : 0;
}

uint16_t DXPTPSequenceGetPropData::uint16FromPropData(const QByteArray& data) {
    // Example: bytes 0x34 0x12 decode to 0x1234 (4660); fewer than two bytes give 0.
    return data.size() >= 2 ? qFromLittleEndian<quint16>(data.constData()) : 0;
}

int16_t DXPTPSequenceGetPropData::int16FromPropData(const QByteArray& data) {
    return data.size() >= 2 ? qFromLittleEndian<qint16>(data.constData()) : 0;
}

QString DXPTPSequenceGetPropData::stringFromUint8PropData(const QByteArray& data) {
    return QString::number(uint8FromPropData(data));
}

QString DXPTPSequenceGetPropData::stringFromUint16PropData(const QByteArray& data) {
    return QString::number(uint16FromPropData(data));
}
