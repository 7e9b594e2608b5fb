/*
 * Gathers the system and application values sent with hits from uname, DMI, /proc/sys, the main
 * bundle, the system locale and the primary screen. When its source can't be read, each value
 * falls back to a fixed text such as "unknown", "0x0", "" or zeros. Screen values go through
 * primaryScreen, which returns null outside a GUI application.
 */
#include "DXTrackerSystemUtils.h"

#include "Bundle.h"
#include "SystemFacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>

#include <sys/utsname.h>

namespace {

QScreen* primaryScreen() {
    // Only a GUI application has screens; a tracker in a tool or test has none.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return nullptr;
    }
    return QGuiApplication::primaryScreen();
}

// The language code of a resource folder name ("English.lproj", "de.lproj").
QString languageOfLocalization(const QString& folder) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("English"), QStringLiteral("en")}, {QStringLiteral("German"), QStringLiteral("de")},
        {QStringLiteral("French"), QStringLiteral("fr")},  {QStringLiteral("Japanese"), QStringLiteral("ja")},
        {QStringLiteral("Spanish"), QStringLiteral("es")}, {QStringLiteral("Italian"), QStringLiteral("it")},
        {QStringLiteral("Dutch"), QStringLiteral("nl")},
    };
    const QString name = QFileInfo(folder).completeBaseName();
    // Names missing from the table are kept as they are, so "de.lproj" gives "de" and
    // "English.lproj" gives "en".
    return names.value(name, name);
}

} // namespace

QString DXTrackerSystemUtils::model() {
    const QString product = platform::SystemFacts().dmi(QStringLiteral("product_name"));
    return product.isEmpty() ? QStringLiteral("unknown") : product;
}

QString DXTrackerSystemUtils::arch() {
#if defined(__x86_64__)
    return QStringLiteral("x86_64");
#elif defined(__i386__)
    return QStringLiteral("x86");
#elif defined(__powerpc64__)
    return QStringLiteral("ppc64");
#elif defined(__powerpc__)
    return QStringLiteral("ppc");
#else
    return QStringLiteral("unknown");
#endif
}

QString DXTrackerSystemUtils::os() { return QStringLiteral("X11"); }

QString DXTrackerSystemUtils::osVersion() {
    utsname names{};
    int parts[3] = {0, 0, 0};
    // Parts missing from the release stay 0 because an empty capture reads as 0: the release
    // "5.15-custom" gives "5.15.0", and a failed uname gives "0.0.0".
    if (uname(&names) == 0) {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"))
                                                  .match(QString::fromLatin1(names.release));
        for (int i = 0; i < 3; ++i) {
            parts[i] = match.captured(i + 1).toInt();
        }
    }
    return QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

QString DXTrackerSystemUtils::osName() {
    utsname names{};
    // The machine field of uname describes the running kernel; arch() describes the build and
    // serves only when uname fails.
    const QString machine = uname(&names) == 0 ? QString::fromLatin1(names.machine) : arch();
    return QStringLiteral("Linux %1").arg(machine);
}

QString DXTrackerSystemUtils::appName() {
    if (!QCoreApplication::instance()) {
        return QString(QLatin1String(""));
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString DXTrackerSystemUtils::appVersion() {
    const platform::Bundle* bundle = platform::Bundle::mainBundle();
    // The short version wins: "2.1" is returned even when a bundle version is also set.
    const QString shortVersion = bundle->objectForInfoDictionaryKey(platform::BundleShortVersionStringKey).toString();
    if (!shortVersion.isEmpty()) {
        return shortVersion;
    }
    const QString version = bundle->objectForInfoDictionaryKey(platform::BundleVersionKey).toString();
    return version.isEmpty() ? QString(QLatin1String("")) : version;
}

QString DXTrackerSystemUtils::locale() {
    const QDir resources(platform::Bundle::mainBundle()->resourcePath());
    QStringList available;
    // Name sorting keeps the available languages in folder-name order, so the first entry is the
    // fallback when neither a preferred language nor "en" matches.
    for (const QString& folder : resources.entryList({QStringLiteral("*.lproj")}, QDir::Dirs, QDir::Name)) {
        available << languageOfLocalization(folder);
    }
    if (available.isEmpty()) {
        return QString(QLatin1String(""));
    }
    // Each preferred language is tried whole, then by its part before the first hyphen: with
    // "de-AT" preferred and "de" available, "de" is returned before any later language is tried.
    for (const QString& wanted : QLocale::system().uiLanguages()) {
        const QString language = wanted.section(QLatin1Char('-'), 0, 0);
        if (available.contains(wanted)) {
            return wanted;
        }
        if (available.contains(language)) {
            return language;
        }
    }
    return available.contains(QStringLiteral("en")) ? QStringLiteral("en") : available.first();
}

QString DXTrackerSystemUtils::screenResolution() {
    QScreen* screen = primaryScreen();
    if (!screen) {
        return QStringLiteral("0x0");
    }
    const QSize size = screen->geometry().size();
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString DXTrackerSystemUtils::screenColorDepth() {
    // The screen's colour space has no name here; its component count describes it.
    QScreen* screen = primaryScreen();
    const int depth = screen ? screen->depth() : 0;
    // A depth of 24 bits or more counts as three components and any smaller positive depth as one;
    // with no screen the count is zero. A depth of 32 gives "3-color-components".
    const int components = depth >= 24 ? 3 : depth > 0 ? 1 : 0;
    return QStringLiteral("%1-color-components").arg(components);
}

QString DXTrackerSystemUtils::hardwareByKey(const QString& key) {
    // hw.model has no /proc/sys file, so it is answered from DMI.
    if (key == QLatin1String("hw.model")) {
        return model();
    }
    // Only dotted names made of letters, digits and underscores pass, with hyphens also allowed
    // after the first part; no key can hold a slash or "..", so the path stays under /proc/sys.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+(\\.[A-Za-z0-9_-]+)*$"));
    if (!valid.match(key).hasMatch()) {
        return QString();
    }
    QFile file(QStringLiteral("/proc/sys/") + QString(key).replace(QLatin1Char('.'), QLatin1Char('/')));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // At most 4096 bytes are read, and the file's trailing newline is trimmed.
    return QString::fromUtf8(file.read(4096)).trimmed();
}
