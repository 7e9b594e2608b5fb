// Feeds arbitrary camera bytes to every parser of the library. The first byte picks the
// parser, the rest is the data; a parse may fail but must never read outside the data.
#include "DXGeneralMotionJPEGFrame.h"
#include "DXICCameraFolder.h"
#include "DXPTPCanonDeviceInfoEx.h"
#include "DXPTPDeviceInfo.h"
#include "DXPTPEvent.h"
#include "DXPTPEventArray.h"
#include "DXPTPObjectHandleArray.h"
#include "DXPTPObjectInfo.h"
#include "DXPTPResponse.h"
#include "DXPTPStorageIDArray.h"
#include "DXPTPStorageInfo.h"
#include "PTPArray.h"
#include "PTPString.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {
// Discards every Qt log message so that parser warnings do not flood the fuzzing output.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Splits the data into object infos and builds a tree from them, so that duplicate and
// circular handles reach the tree builder.
void buildTree(const QByteArray& data) {
    QList<std::shared_ptr<DXPTPObjectInfo>> infos;
    // Each full 8-byte slice makes one object info, up to 256 of them. A trailing slice shorter
    // than 8 bytes is ignored, so 20 bytes give 2 infos.
    for (qsizetype offset = 0; offset + 8 <= data.size() && infos.size() < 256; offset += 8) {
        auto info = std::make_shared<DXPTPObjectInfo>();
        const auto* p = reinterpret_cast<const uint8_t*>(data.constData() + offset);
        // Handles and parents modulo 16 give only 16 values, so duplicates and cycles come up
        // often.
        info->setHandle(p[0] % 16);
        info->setParentObject(p[1] % 16);
        // The low bit picks 0x3001 or 0x3801, the formats the tree tests use for folder and file
        // entries.
        info->setObjectFormat(p[2] & 1 ? 0x3001 : 0x3801);
        info->setFilename(QString::number(p[3]));
        infos.append(info);
    }
    auto root = DXICCameraItem::compositeFromObjectInfos(infos);
    // compositeFromObjectInfos can return null, for example when no entry has parent 0.
    if (root) {
        (void)root->contents();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // The handler is installed once, on the first input, through a static initializer.
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    // Without bytes there is no selector byte to read.
    if (size == 0) {
        return 0;
    }
    const QByteArray data(reinterpret_cast<const char*>(bytes + 1), qsizetype(size - 1));
    // The first byte modulo 12 picks the parser, so byte 13 also reaches case 1.
    switch (bytes[0] % 12) {
    case 0: {
        auto response = DXPTPResponse::responseWithResponseData(data, QByteArray());
        (void)response->responseCode();
        (void)response->description();
        break;
    }
    case 1:
        if (auto info = DXPTPDeviceInfo::deviceInfoWithData(data)) {
            (void)info->summaryString();
        }
        break;
    case 2:
        if (auto info = DXPTPDataWrapper::wrapperWithData<DXPTPObjectInfo>(data)) {
            (void)info->summaryString();
        }
        break;
    case 3:
        if (auto info = DXPTPDataWrapper::wrapperWithData<DXPTPStorageInfo>(data)) {
            (void)info->summaryString();
        }
        break;
    case 4:
        (void)DXPTPDataWrapper::wrapperWithData<DXPTPStorageIDArray>(data);
        (void)DXPTPDataWrapper::wrapperWithData<DXPTPObjectHandleArray>(data);
        break;
    case 5:
        (void)DXPTPCanonDeviceInfoEx::deviceInfoExWithData(data);
        break;
    case 6:
        if (auto event = DXPTPDataWrapper::wrapperWithData<DXPTPEvent>(data)) {
            (void)event->summaryString();
        }
        (void)DXPTPEvent::wrapperWithNikonEventArrayTypeAndParameterData(data);
        break;
    case 7:
        if (auto list = DXPTPDataWrapper::wrapperWithData<DXPTPEventArray>(data)) {
            (void)list->summaryString();
        }
        break;
    case 8: {
        qsizetype offset = 0;
        // Reads consecutive strings with one shared offset; the check for an unchanged offset
        // stops the loop should a call ever fail to advance.
        while (offset < data.size()) {
            const qsizetype before = offset;
            (void)PTPString::stringWithPTPData(data, offset);
            if (offset == before) {
                break;
            }
        }
        (void)PTPString::stringWithPTPEnumerationData(data);
        break;
    }
    case 9: {
        // The 32-bit array is read from where the 16-bit one ended, so one input exercises both
        // widths and the carried offset.
        qsizetype offset = 0;
        try {
            (void)PTPArray::sortedArrayFromUInt16PTPData(data, offset);
            (void)PTPArray::arrayFromUInt32PTPData(data, offset);
        } catch (const std::out_of_range&) {
        }
        break;
    }
    // Built directly rather than through frameWithData, so frameJPEGData also runs on data without
    // any JPEG picture.
    case 10:
        (void)DXGeneralMotionJPEGFrame(data).frameJPEGData();
        break;
    case 11:
        buildTree(data);
        break;
    }
    return 0;
}
