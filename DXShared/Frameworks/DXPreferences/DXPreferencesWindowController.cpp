/*
 * Discovers pane plug-ins in one folder from their metadata, loads those the order names, and
 * builds on demand a top-level window with one toolbar button and one stacked page per pane.
 * buildWindow calls loadPanes only while no window exists, so index i means the same pane in
 * m_panes, in the action group and in the page stack. selectPane sizes the stack and the window to
 * the chosen page, and each public call that shows or selects builds first. destroyWindow resets
 * all of it, so the next build reads the folder again.
 */
#include "DXPreferencesWindowController.h"

#include "DXLog.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

DXPreferencesWindowController::DXPreferencesWindowController(QString searchPath, QObject* parent)
    : QObject(parent), m_searchPath(std::move(searchPath)) {}

DXPreferencesWindowController::~DXPreferencesWindowController() { destroyWindow(); }

QString DXPreferencesWindowController::builtInPlugInsPath() {
    if (QCoreApplication::instance()) {
        // With the program in <prefix>/bin this is
        // <prefix>/bin/../lib/framewright/PreferencePanes, cleaned to
        // <prefix>/lib/framewright/PreferencePanes.
        const QString installed =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/framewright/PreferencePanes");
        if (QFileInfo(installed).isDir()) {
            return QDir::cleanPath(installed);
        }
    }
    // Used when there is no application object or the installed folder does not exist.
    return QStringLiteral(FW_PREFERENCE_PANES_DIR);
}

QList<DXPreferencesWindowController::PluginInfo> DXPreferencesWindowController::findPlugins(const QString& folder) {
    QList<PluginInfo> found;
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (!QLibrary::isLibrary(file.fileName())) {
            continue;
        }
        // Reading the metadata does not run the plug-in's code.
        const QJsonObject metaData = QPluginLoader(file.absoluteFilePath()).metaData();
        // Must equal the provider interface id exactly; plug-ins of any other interface are passed
        // over.
        if (metaData.value(QStringLiteral("IID")).toString() != QStringLiteral(DXPreferencePaneProvider_iid)) {
            continue;
        }
        const QJsonObject info = metaData.value(QStringLiteral("MetaData")).toObject();
        PluginInfo plugin{file.absoluteFilePath(), info.value(QStringLiteral("BundleIdentifier")).toString(),
                          info.value(QStringLiteral("PrincipalClass")).toString()};
        // The order matches plug-ins by identifier, so one without it could never be loaded; the
        // principal class is read but not required.
        if (plugin.bundleIdentifier.isEmpty()) {
            continue;
        }
        found.append(plugin);
    }
    return found;
}

void DXPreferencesWindowController::loadPanes() {
    const QList<PluginInfo> plugins = findPlugins(m_searchPath);
    QStringList order = m_panesOrder;
    // No order set: every plug-in found, sorted by identifier, so ids "com.b" and "com.a" give the
    // order "com.a", "com.b".
    if (order.isEmpty()) {
        for (const PluginInfo& plugin : plugins) {
            order.append(plugin.bundleIdentifier);
        }
        std::sort(order.begin(), order.end());
    }
    // A duplicated identifier resolves each time to the first plug-in carrying it, so that
    // plug-in's panes are added once per occurrence.
    for (const QString& identifier : order) {
        const auto plugin = std::find_if(plugins.begin(), plugins.end(),
                                         [&](const PluginInfo& p) { return p.bundleIdentifier == identifier; });
        if (plugin == plugins.end()) {
            DXLog(QStringLiteral("%s - No preference pane %@ in %@."), "-[DXPreferencesWindowController loadPanes]",
                  identifier, m_searchPath);
            continue;
        }
        // The loader is destroyed at the end of the iteration without unload(), so the library
        // stays loaded and the panes' code stays available.
        QPluginLoader loader(plugin->path);
        // instance() gives the plug-in's root object, or null when loading fails; the cast
        // succeeds only for a root implementing the provider interface.
        auto* provider = qobject_cast<DXPreferencePaneProvider*>(loader.instance());
        if (!provider) {
            DXLog(QStringLiteral("%s - Could not load the preference pane %@: %@"),
                  "-[DXPreferencesWindowController loadPanes]", plugin->path, loader.errorString());
            continue;
        }
        // Null panes are dropped; the rest follow the panes of earlier plug-ins in the provider's
        // order.
        for (auto& pane : provider->preferencePanes()) {
            if (pane) {
                m_panes.push_back(std::move(pane));
            }
        }
    }
}

void DXPreferencesWindowController::buildWindow() {
    if (m_window) {
        return;
    }
    loadPanes();
    // A parentless top-level window owned by the unique_ptr; the toolbar, stack and action group
    // are its children and are deleted with it.
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("DXPreferencesWindow"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the layout's size hint and cannot be resized by hand; selectPane drives
    // that hint through the stack's fixed size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_toolbar = new QToolBar(m_window.get());
    m_toolbar->setObjectName(QStringLiteral("DXPreferencesToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(32, 32));
    // With one pane or none the toolbar stays hidden unless alwaysShowsToolbar is set.
    m_toolbar->setVisible(m_alwaysShowsToolbar || m_panes.size() > 1);
    layout->addWidget(m_toolbar);
    m_pages = new QStackedWidget(m_window.get());
    layout->addWidget(m_pages);
    m_buttons = new QActionGroup(m_window.get());
    m_buttons->setExclusive(true);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        DXPreferencePane* pane = m_panes[i].get();
        QAction* button = m_toolbar->addAction(pane->paneIcon(), pane->paneName());
        button->setToolTip(pane->paneToolTip());
        button->setObjectName(pane->paneID());
        button->setCheckable(true);
        m_buttons->addAction(button);
        connect(button, &QAction::triggered, this, [this, i] { selectPane(int(i)); });
        // A pane without a page shows an empty one.
        QWidget* page = pane->paneView();
        m_pages->addWidget(page ? page : new QWidget(m_pages));
    }
    // Index -1 (no panes) only clears the title.
    selectPane(m_panes.empty() ? -1 : 0);
}

void DXPreferencesWindowController::selectPane(int index) {
    // Out of range leaves m_selected and the shown page unchanged.
    if (index < 0 || index >= int(m_panes.size())) {
        m_window->setWindowTitle(QString());
        return;
    }
    m_selected = index;
    m_buttons->actions().at(index)->setChecked(true);
    // The window takes the size of the page shown, not of its largest page.
    QWidget* page = m_pages->widget(index);
    page->adjustSize();
    // A minimum size with zero width or height counts as empty and the size hint is used instead,
    // so a minimum of 400x0 gives the hint.
    QSize size = page->minimumSize().isEmpty() ? page->sizeHint() : page->minimumSize();
    // Never narrower than the toolbar: every pane's button stays in view.
    size.setWidth(std::max(size.width(), m_toolbar->sizeHint().width()));
    m_pages->setFixedSize(size);
    page->resize(size);
    m_pages->setCurrentIndex(index);
    m_window->setWindowTitle(m_panes[index]->paneName());
    // Under the fixed-size layout this shrinks or grows the window to the new page.
    m_window->adjustSize();
}

void DXPreferencesWindowController::showWindow() {
    buildWindow();
    // Sized before centring, so frameGeometry gives the real frame.
    m_window->adjustSize();
    if (m_alwaysCentered) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
    m_window->show();
    // Once shown the toolbar knows its real width: size the page again.
    if (m_selected >= 0) {
        selectPane(m_selected);
    }
    m_window->raise();
    m_window->activateWindow();
}

void DXPreferencesWindowController::destroyWindow() {
    // The panes own their pages: they go first, so the window never deletes a page twice.
    m_panes.clear();
    m_window.reset();
    // These were children of the window and are deleted with it; nulling them keeps the accessors
    // from handing out freed pointers.
    m_toolbar = nullptr;
    m_pages = nullptr;
    m_buttons = nullptr;
    m_selected = -1;
}

bool DXPreferencesWindowController::loadAndDisplayPaneNamed(const QString& name) {
    buildWindow();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // First pane with that display name wins; the window is built but not shown.
        if (m_panes[i]->paneName() == name) {
            selectPane(int(i));
            return true;
        }
    }
    return false;
}

bool DXPreferencesWindowController::selectPaneWithIdentifier(const QString& identifier) {
    buildWindow();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // First pane with that id wins; like the name lookup, this builds but does not show.
        if (m_panes[i]->paneID() == identifier) {
            selectPane(int(i));
            return true;
        }
    }
    return false;
}

QList<DXPreferencePane*> DXPreferencesWindowController::panes() const {
    QList<DXPreferencePane*> list;
    for (const auto& pane : m_panes) {
        list.append(pane.get());
    }
    return list;
}

DXPreferencePane* DXPreferencesWindowController::paneWithIdentifier(const QString& identifier) const {
    // Does not build the window, so it answers null until the panes are loaded.
    for (const auto& pane : m_panes) {
        if (pane->paneID() == identifier) {
            return pane.get();
        }
    }
    return nullptr;
}

DXPreferencePane* DXPreferencesWindowController::selectedPane() const {
    // The bounds check covers -1 before any selection and after destroyWindow.
    return m_selected >= 0 && m_selected < int(m_panes.size()) ? m_panes[m_selected].get() : nullptr;
}
