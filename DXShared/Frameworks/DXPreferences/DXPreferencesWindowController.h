#pragma once

#include "DXPreferencePane.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class QActionGroup;
class QStackedWidget;
class QToolBar;

// The preferences window: one page per preference pane, a toolbar button per pane. Panes
// come from plug-ins (Qt plugin modules) in one folder; each plug-in's metadata names its
// bundle identifier ("BundleIdentifier") and principal class ("PrincipalClass"), so the
// folder is read without loading any code, and only the plug-ins the pane order names are
// loaded, in that order. A plug-in the order names but the folder lacks is skipped; one the
// folder holds but the order does not name is not shown. Without an order every plug-in
// found is shown, by identifier.
//
// The window is built on first show and kept until destroyWindow(), which also lets go of
// the panes, so the next show builds it anew with the order then in force.
class DXPreferencesWindowController : public QObject {
    Q_OBJECT
public:
    struct PluginInfo {
        QString path;
        QString bundleIdentifier;
        QString principalClass;
    };

    explicit DXPreferencesWindowController(QString searchPath, QObject* parent = nullptr);
    ~DXPreferencesWindowController() override;

    // The program's pane folder: <prefix>/lib/framewright/PreferencePanes beside an installed
    // program, else the build's PreferencePanes folder. Never taken from the environment or
    // the working folder: this folder's plug-ins run as part of the program.
    static QString builtInPlugInsPath();
    // The pane plug-ins of a folder by their metadata, by file name; plug-ins of another
    // interface and files that are no plug-ins are left out.
    static QList<PluginInfo> findPlugins(const QString& folder);

    QString searchPath() const { return m_searchPath; }
    bool alwaysCentered() const { return m_alwaysCentered; }
    void setAlwaysCentered(bool centered) { m_alwaysCentered = centered; }
    bool alwaysShowsToolbar() const { return m_alwaysShowsToolbar; }
    void setAlwaysShowsToolbar(bool shows) { m_alwaysShowsToolbar = shows; }

    // Pane identifiers in toolbar order.
    QStringList panesOrder() const { return m_panesOrder; }
    void setPanesOrder(const QStringList& order) { m_panesOrder = order; }

    // Builds the window when needed, shows it (centred when so set) and brings it forward.
    void showWindow();
    // Closes and forgets the window and its panes.
    void destroyWindow();
    // Builds the window when needed and shows the page of the pane with that toolbar label;
    // false when no pane has it.
    bool loadAndDisplayPaneNamed(const QString& name);
    bool selectPaneWithIdentifier(const QString& identifier);

    QWidget* window() const { return m_window.get(); }
    QToolBar* toolbar() const { return m_toolbar; }
    // The panes shown, in toolbar order.
    QList<DXPreferencePane*> panes() const;
    DXPreferencePane* paneWithIdentifier(const QString& identifier) const;
    DXPreferencePane* selectedPane() const;

private:
    void buildWindow();
    void loadPanes();
    void selectPane(int index);

    QString m_searchPath;
    bool m_alwaysCentered = false;
    bool m_alwaysShowsToolbar = false;
    QStringList m_panesOrder;
    std::vector<std::unique_ptr<DXPreferencePane>> m_panes;
    std::unique_ptr<QWidget> m_window;
    QToolBar* m_toolbar = nullptr;
    QStackedWidget* m_pages = nullptr;
    QActionGroup* m_buttons = nullptr;
    int m_selected = -1;
};
