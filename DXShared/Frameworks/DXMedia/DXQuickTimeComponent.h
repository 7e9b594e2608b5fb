#pragma once

// One installed movie-toolbox component (a codec, importer, exporter or video digitizer
// bundle): where it is, what it calls itself, and whether it is a known outside component
// older than the version the application needs.

#include <QString>
#include <QUrl>

class DXQuickTimeComponent {
public:
    DXQuickTimeComponent() = default;
    // Both vendor URLs start empty.
    DXQuickTimeComponent(QUrl path, QString bundleName, QString bundleIdentifier, QString bundleVersion, bool isValid,
                         bool isApple);

    const QUrl& URL() const { return m_url; }
    void setURL(const QUrl& url) { m_url = url; }
    // The bundle name, or its executable name when it has none.
    const QString& CFBundleName() const { return m_name; }
    void setCFBundleName(const QString& name) { m_name = name; }
    const QString& CFBundleIdentifier() const { return m_identifier; }
    void setCFBundleIdentifier(const QString& identifier) { m_identifier = identifier; }
    const QString& CFBundleVersion() const { return m_version; }
    void setCFBundleVersion(const QString& version) { m_version = version; }
    bool isValid() const { return m_valid; }
    void setIsValid(bool valid) { m_valid = valid; }
    bool isApple() const { return m_apple; }
    void setIsApple(bool apple) { m_apple = apple; }
    // The vendor's update page and support contact for an outdated known component.
    const QUrl& vendorUpdateURL() const { return m_updateURL; }
    void setVendorUpdateURL(const QUrl& url) { m_updateURL = url; }
    const QUrl& vendorContactURL() const { return m_contactURL; }
    void setVendorContactURL(const QUrl& url) { m_contactURL = url; }

    bool operator==(const DXQuickTimeComponent&) const = default;

private:
    QUrl m_url;
    QString m_name;
    QString m_identifier;
    QString m_version;
    bool m_valid = true;
    bool m_apple = false;
    QUrl m_updateURL;
    QUrl m_contactURL;
};
