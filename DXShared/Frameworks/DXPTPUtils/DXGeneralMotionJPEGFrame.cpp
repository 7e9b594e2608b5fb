/*
 * Splits a camera live-view frame at the first startOfImage byte pattern. Bytes before it form the
 * camera header; bytes from it to the end form the JPEG, whose header range is taken as ten bytes
 * from there. All ranges are fixed once in the constructor.
 */
#include "DXGeneralMotionJPEGFrame.h"

#include "Hex.h"

std::unique_ptr<DXGeneralMotionJPEGFrame> DXGeneralMotionJPEGFrame::frameWithData(const QByteArray& data) {
    if (data.isNull()) {
        return nullptr;
    }
    return std::make_unique<DXGeneralMotionJPEGFrame>(data);
}

DXGeneralMotionJPEGFrame::DXGeneralMotionJPEGFrame(const QByteArray& data) : m_motionJPEGData(data) {
    static const QByteArray startOfImage = Hex::dataWithHexString(QStringLiteral("FFD8FF"));
    const qsizetype p = data.indexOf(startOfImage);
    if (p >= 0) {
        // Example: 100 bytes with the pattern at 12 give header {0, 12} and JPEG {12, 88}.
        m_jpegHeaderRange = {p, 10};
        m_motionJPEGHeaderRange = {0, p};
        m_jpegDataRange = {p, data.size() - p};
    } else {
        m_jpegHeaderRange = {NotFound, 0};
        // Without the pattern, all non-empty data counts as camera header.
        m_motionJPEGHeaderRange = data.isEmpty() ? Range{NotFound, 0} : Range{0, data.size()};
        m_jpegDataRange = {NotFound, 0};
    }
}

QByteArray DXGeneralMotionJPEGFrame::frameJPEGData() const {
    if (m_motionJPEGData.isEmpty() || m_jpegDataRange.location == NotFound) {
        return QByteArray();
    }
    return m_motionJPEGData.mid(m_jpegDataRange.location, m_jpegDataRange.length);
}
