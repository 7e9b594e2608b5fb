#pragma once

// Lists the movie-toolbox components installed in the component folders and marks known
// outside components older than their minimum version as not valid: such versions are
// known to make the application quit. The application runs the check at launch and warns
// about what it reports.
//
// Component folders: "QuickTime" in every data folder of the user and the system
// ($XDG_DATA_HOME, then each of $XDG_DATA_DIRS), in that order. Nothing installs components
// there by default; tests point the validator at folders of their own.

#include "DXQuickTimeComponent.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform {
class UserDefaults;
}

class DXQuickTimeComponentValidator {
public:
    // A known outside component and the first version that behaves.
    struct KnownComponent {
        QString identifier;
        QString minimumVersion;
        QUrl updateURL;
        QUrl contactURL;
    };

    using TraversalBlock =
        std::function<void(const QUrl& url, const QString& name, const QString& identifier, const QString& version)>;
    // nothingToReport, showWarningAgain, the components that are not valid, and a second list
    // (their vendors' update pages) that the application does not use.
    using ValidationHandler = std::function<void(bool nothingToReport, bool showWarningAgain,
                                                 const QList<QUrl>& invalidComponents, const QList<QUrl>& updatePages)>;

    // The user-defaults key that remembers the last reported set of components.
    inline static const QString ReportedComponentsKey = QStringLiteral("DXQuickTimeComponentValidatorReported");

    // A new validator (not shared).
    static std::unique_ptr<DXQuickTimeComponentValidator> validator();

    DXQuickTimeComponentValidator();

    static QStringList defaultSearchFolders();
    const QStringList& searchFolders() const { return m_folders; }
    void setSearchFolders(const QStringList& folders) { m_folders = folders; }

    static const QList<KnownComponent>& knownComponents();

    // One component per item found, in traversal order.
    QList<DXQuickTimeComponent> allQuickTimeComponents() const;

    // Calls the block once per item of every component folder (identifier, version and name
    // are null for an item without a readable information dictionary) and returns the names
    // of all items.
    QStringList traverseQuickTimeComponentsUsingBlock(const TraversalBlock& block) const;

    // The component for one item, with the rules applied: "com.apple..." is valid and
    // Apple's; a known outside component older than its minimum is not valid and carries
    // its vendor's addresses; everything else is valid.
    static DXQuickTimeComponent componentFor(const QUrl& url, const QString& name, const QString& identifier,
                                             const QString& version);

    // The check the application makes at launch. Calls the handler once, on the calling
    // thread (the main thread at launch): nothing to report when every component is valid;
    // "show again" when the set of components that are not valid differs from the set
    // reported last time (remembered in the given defaults), so a newly installed bad
    // component is announced even after the user suppressed the warning.
    void validateQuickTimeComponents(const ValidationHandler& handler, platform::UserDefaults& defaults) const;

private:
    QStringList m_folders;
};
