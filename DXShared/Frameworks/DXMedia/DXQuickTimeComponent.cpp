/*
 * Builds a component record by moving the URL and three strings into their fields and storing both
 * flags; the vendor URLs stay empty.
 */
#include "DXQuickTimeComponent.h"

#include <utility>

DXQuickTimeComponent::DXQuickTimeComponent(QUrl path, QString bundleName, QString bundleIdentifier,
                                           QString bundleVersion, bool isValid, bool isApple)
    : m_url(std::move(path)), m_name(std::move(bundleName)), m_identifier(std::move(bundleIdentifier)),
      m_version(std::move(bundleVersion)), m_valid(isValid), m_apple(isApple) {}
