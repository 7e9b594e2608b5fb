/*
 * Scans the component folders, builds a record for each item found and flags known outside
 * components whose version is below a fixed minimum. traverseQuickTimeComponentsUsingBlock reads
 * each item's Info.plist and passes what it finds to a callback. allQuickTimeComponents feeds
 * those values through componentFor. validateQuickTimeComponents reduces the records to a sorted
 * "identifier version" list, compares it with the list stored in the user defaults, and reports
 * through the handler.
 */
#include "DXQuickTimeComponentValidator.h"

#include "DXLog.h"
#include "DXVersionCompare.h"
#include "PropertyList.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Each call returns a new validator; no instance is shared.
std::unique_ptr<DXQuickTimeComponentValidator> DXQuickTimeComponentValidator::validator() {
    return std::make_unique<DXQuickTimeComponentValidator>();
}

// A new validator searches the default folders until setSearchFolders replaces them.
DXQuickTimeComponentValidator::DXQuickTimeComponentValidator() : m_folders(defaultSearchFolders()) {}

QStringList DXQuickTimeComponentValidator::defaultSearchFolders() {
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        // cleanPath removes doubled or trailing separators, so two spellings of one data folder
        // become the same string and removeDuplicates can drop the repeat.
        folders << QDir::cleanPath(data + QStringLiteral("/QuickTime"));
    }
    folders.removeDuplicates();
    return folders;
}

// Built once on first use. Each entry is an identifier, a minimum version, an update page and a
// contact page; either page may be empty.
const QList<DXQuickTimeComponentValidator::KnownComponent>& DXQuickTimeComponentValidator::knownComponents() {
    // Vendor addresses are configuration: the vendors' home pages.
    static const QList<KnownComponent> table = {
        {QStringLiteral("com.allocinit.CamTwistQTC"),
         QStringLiteral("2.4"),
         QUrl(QStringLiteral("https://allocinit.com/")),
         {}},
        // The independent author's USB video-capture viewer; its addresses are placeholders to
        // be configured.
        {QStringLiteral("org.independent.USBVideoViewer"), QStringLiteral("0.5.5a"),
         QUrl(QStringLiteral("https://example.org/usbvideoviewer/download")),
         QUrl(QStringLiteral("https://example.org/usbvideoviewer/contact"))},
        {QStringLiteral("com.DivXInc.DivXCodec"), QStringLiteral("6.8.3.5"),
         QUrl(QStringLiteral("https://www.divx.com/")), QUrl(QStringLiteral("https://www.divx.com/support"))},
        {QStringLiteral("com.DivXInc.DivXDecoder"), QStringLiteral("6.8.4"),
         QUrl(QStringLiteral("https://www.divx.com/")), QUrl(QStringLiteral("https://www.divx.com/support"))},
        {QStringLiteral("org.perian.Perian"),
         QStringLiteral("1.2.3"),
         QUrl(QStringLiteral("https://www.perian.org/")),
         {}},
        {QStringLiteral("net.telestream.wmv.import"), QStringLiteral("2.4.4.2"),
         QUrl(QStringLiteral("https://www.telestream.net/")),
         QUrl(QStringLiteral("https://www.telestream.net/telestream-support/"))},
        {QStringLiteral("net.telestream.wmv.export"), QStringLiteral("2.4.4.2"),
         QUrl(QStringLiteral("https://www.telestream.net/")),
         QUrl(QStringLiteral("https://www.telestream.net/telestream-support/"))},
        {QStringLiteral("net.telestream.wmv.advanced"), QStringLiteral("2.4.4.2"),
         QUrl(QStringLiteral("https://www.telestream.net/")),
         QUrl(QStringLiteral("https://www.telestream.net/telestream-support/"))},
        {QStringLiteral("com.3ivx.qtexporter"), QStringLiteral("505.1"), QUrl(QStringLiteral("https://www.3ivx.com/")),
         QUrl(QStringLiteral("https://www.3ivx.com/support/"))},
        {QStringLiteral("com.3ivx.videocodec"), QStringLiteral("505.1"), QUrl(QStringLiteral("https://www.3ivx.com/")),
         QUrl(QStringLiteral("https://www.3ivx.com/support/"))},
        {QStringLiteral("tw.com.sonix.webcam.sn9c201"), QStringLiteral("1.03.0004"),
         QUrl(QStringLiteral("https://www.sonix.com.tw/")), QUrl(QStringLiteral("https://www.sonix.com.tw/contact"))},
        {QStringLiteral("com.echofx.igrabber.component.digitizer"),
         QStringLiteral("1.4.9"),
         {},
         QUrl(QStringLiteral("https://www.echofx.com/contact"))},
    };
    return table;
}

DXQuickTimeComponent DXQuickTimeComponentValidator::componentFor(const QUrl& url, const QString& name,
                                                                 const QString& identifier, const QString& version) {
    // The prefix test is case-sensitive. Any identifier beginning "com.apple" is valid and marked
    // Apple's without being looked up in the table.
    if (identifier.startsWith(QLatin1String("com.apple"))) {
        return DXQuickTimeComponent(url, name, identifier, version, true, true);
    }
    DXQuickTimeComponent component(url, name, identifier, version, true, false);
    // Items without a readable Info.plist reach here with a null identifier and stay valid.
    if (identifier.isEmpty())
        return component;
    for (const KnownComponent& known : knownComponents()) {
        if (known.identifier != identifier)
            continue;
        // The component is flagged only when compareVersion returns a negative result for the
        // installed version against the minimum. For example, an installed "6.8.3" of
        // com.DivXInc.DivXDecoder against "6.8.4" is flagged and gets its vendor's URLs; an equal
        // or newer version stays valid with empty vendor URLs.
        if (DXVersionCompare::compareVersion(version, known.minimumVersion) < 0) {
            component.setIsValid(false);
            component.setVendorUpdateURL(known.updateURL);
            component.setVendorContactURL(known.contactURL);
        }
        // Only the first table entry with a matching identifier is used.
        break;
    }
    return component;
}

QStringList DXQuickTimeComponentValidator::traverseQuickTimeComponentsUsingBlock(const TraversalBlock& block) const {
    QStringList names;
    for (const QString& folder : m_folders) {
        const QFileInfo folderInfo(folder);
        // Missing folders are skipped without a log entry, so default folders that do not exist
        // cost nothing.
        if (!folderInfo.exists())
            continue; // a missing folder is normal
        QDir dir(folder);
        // A path that exists but is a file or cannot be read is logged and skipped; the scan goes
        // on with the next folder.
        if (!folderInfo.isDir() || !folderInfo.isReadable()) {
            DXLog(QStringLiteral("Error Opening QuickTime folder %@\n%@"), folder,
                  QStringLiteral("The folder cannot be read."));
            continue;
        }
        // Every entry counts, whether a folder or a plain file, including hidden ones. Entries are
        // sorted by name within each folder, and folders are scanned in search-folder order.
        const QStringList items = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString& item : items) {
            const QString path = dir.filePath(item);
            QString identifier;
            QString version;
            QString name;
            const QString infoPath = path + QStringLiteral("/Contents/Info.plist");
            if (QFileInfo(infoPath).isFile()) {
                // Component bundles are outside input: a damaged Info.plist is skipped, never
                // fatal.
                const auto plist = platform::PropertyList::fromFile(infoPath);
                // A plist that fails to parse, or whose root is not a dictionary, leaves
                // identifier, version and name null, but the item is still reported.
                if (plist && plist->typeId() == QMetaType::QVariantMap) {
                    const QVariantMap info = plist->toMap();
                    identifier = info.value(QStringLiteral("CFBundleIdentifier")).toString();
                    version = info.value(QStringLiteral("CFBundleVersion")).toString();
                    name = info.value(QStringLiteral("CFBundleName")).toString();
                    if (name.isEmpty())
                        name = info.value(QStringLiteral("CFBundleExecutable")).toString();
                }
            }
            // The callback is optional. The item's name is collected either way, so a null block
            // only returns the names.
            if (block)
                block(QUrl::fromLocalFile(path), name, identifier, version);
            names << item;
        }
    }
    return names;
}

QList<DXQuickTimeComponent> DXQuickTimeComponentValidator::allQuickTimeComponents() const {
    QList<DXQuickTimeComponent> components;
    traverseQuickTimeComponentsUsingBlock(
        [&](const QUrl& url, const QString& name, const QString& identifier, const QString& version) {
            // Records keep traversal order, one per item, including items with no identifier.
            components << componentFor(url, name, identifier, version);
        });
    return components;
}

void DXQuickTimeComponentValidator::validateQuickTimeComponents(const ValidationHandler& handler,
                                                                platform::UserDefaults& defaults) const {
    QList<QUrl> invalid;
    QList<QUrl> updatePages;
    // Each invalid component adds "identifier version", for example "com.3ivx.videocodec 505.0",
    // to this list.
    QStringList signature;
    for (const DXQuickTimeComponent& component : allQuickTimeComponents()) {
        if (component.isValid())
            continue;
        invalid << component.URL();
        if (!component.vendorUpdateURL().isEmpty())
            updatePages << component.vendorUpdateURL();
        signature << component.CFBundleIdentifier() + QLatin1Char(' ') + component.CFBundleVersion();
    }
    // Sorting makes the comparison ignore folder and scan order; duplicate entries are kept.
    signature.sort();
    const QStringList reported = defaults.stringArrayForKey(ReportedComponentsKey);
    // The warning is shown again only when something is invalid and the set differs from the
    // stored one. If the same DivX decoder is still installed next launch, the lists match and
    // showAgain is false; adding a second bad component makes them differ. If every bad component
    // is removed, the lists differ too, but invalid is empty, so showAgain stays false.
    const bool showAgain = !invalid.isEmpty() && signature != reported;
    if (signature != reported) {
        // The stored value is updated before the handler runs, so the next launch compares against
        // this set whatever the handler does. An empty set is stored as a null QVariant rather
        // than an empty list.
        defaults.setObject(signature.isEmpty() ? QVariant() : QVariant(signature), ReportedComponentsKey);
    }
    // The count is logged only when this level entry is at least 2.
    if (sDomainLevel[127] >= 2) {
        DXLog(QStringLiteral("%s - %ld components not valid"), __func__, static_cast<long>(invalid.size()));
    }
    // nothingToReport is true exactly when the invalid list is empty. With no handler, only the
    // stored defaults change.
    if (handler)
        handler(invalid.isEmpty(), showAgain, invalid, updatePages);
}
