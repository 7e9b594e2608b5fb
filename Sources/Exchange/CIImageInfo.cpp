/*
 * Builds an image-info value from a decoder's property map. Each field reads its key through
 * QVariant conversion, so an absent or unconvertible entry becomes an empty string or zero.
 */
#include "CIImageInfo.h"

CIImageInfo::CIImageInfo(const QVariantMap& p)
    : m_colorModel(p.value(CIImagePropertyColorModel).toString()),
      m_profileName(p.value(CIImagePropertyProfileName).toString()),
      m_dpiHeight(p.value(CIImagePropertyDPIHeight).toFloat()), m_dpiWidth(p.value(CIImagePropertyDPIWidth).toFloat()),
      m_depth(p.value(CIImagePropertyDepth).toInt()), m_orientation(p.value(CIImagePropertyOrientation).toInt()),
      m_pixelHeight(p.value(CIImagePropertyPixelHeight).toInt()),
      m_pixelWidth(p.value(CIImagePropertyPixelWidth).toInt()) {}
