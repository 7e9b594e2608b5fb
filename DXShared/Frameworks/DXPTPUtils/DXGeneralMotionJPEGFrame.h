#pragma once

#include <QByteArray>

#include <limits>
#include <memory>

// One live-view frame as the camera sends it: a header of the camera's own, then a JPEG
// picture that runs to the end of the data.
class DXGeneralMotionJPEGFrame {
public:
    struct Range {
        qsizetype location = 0;
        qsizetype length = 0;
        bool operator==(const Range&) const = default;
    };
    static constexpr qsizetype NotFound = std::numeric_limits<qsizetype>::max();

    // None for null data.
    static std::unique_ptr<DXGeneralMotionJPEGFrame> frameWithData(const QByteArray& data);
    explicit DXGeneralMotionJPEGFrame(const QByteArray& data);

    const QByteArray& motionJPEGData() const { return m_motionJPEGData; }
    Range motionJPEGHeaderRange() const { return m_motionJPEGHeaderRange; }
    Range jpegHeaderRange() const { return m_jpegHeaderRange; }
    Range jpegDataRange() const { return m_jpegDataRange; }

    // The JPEG picture, null when the frame holds none.
    QByteArray frameJPEGData() const;

private:
    QByteArray m_motionJPEGData;
    Range m_motionJPEGHeaderRange;
    Range m_jpegHeaderRange;
    Range m_jpegDataRange;
};
