#pragma once
// The image properties of one decoded picture file, as its decoder reported them: colour
// model, embedded profile, resolution, bit depth, orientation tag and pixel size. Immutable; a
// missing property reads as an empty string or 0. The pixel aspect ratio of an imported
// picture is computed from its resolution.
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// Keys of the properties dictionary a decoder hands in.
inline const QString CIImagePropertyColorModel = QStringLiteral("ColorModel");
inline const QString CIImagePropertyProfileName = QStringLiteral("ProfileName");
inline const QString CIImagePropertyDPIHeight = QStringLiteral("DPIHeight");
inline const QString CIImagePropertyDPIWidth = QStringLiteral("DPIWidth");
inline const QString CIImagePropertyDepth = QStringLiteral("Depth");
inline const QString CIImagePropertyOrientation = QStringLiteral("Orientation");
inline const QString CIImagePropertyPixelHeight = QStringLiteral("PixelHeight");
inline const QString CIImagePropertyPixelWidth = QStringLiteral("PixelWidth");

class CIImageInfo {
public:
    CIImageInfo() = default;
    explicit CIImageInfo(const QVariantMap& imageProperties);

    const QString& colorModel() const { return m_colorModel; }
    const QString& profileName() const { return m_profileName; }
    float DPIHeight() const { return m_dpiHeight; }
    float DPIWidth() const { return m_dpiWidth; }
    int depth() const { return m_depth; }
    int orientation() const { return m_orientation; }
    int pixelHeight() const { return m_pixelHeight; }
    int pixelWidth() const { return m_pixelWidth; }

    bool operator==(const CIImageInfo&) const = default;

private:
    QString m_colorModel;
    QString m_profileName;
    float m_dpiHeight = 0;
    float m_dpiWidth = 0;
    int m_depth = 0;
    int m_orientation = 0;
    int m_pixelHeight = 0;
    int m_pixelWidth = 0;
};

Q_DECLARE_METATYPE(CIImageInfo)
