#pragma once

#include <QPointer>
#include <QVariantList>
#include <QWidget>

class DXPrefsSoftwareUpdate;
class QLabel;
class QPushButton;
class QTableWidget;

// The popover of the Software Update pane: the list of what is sent with every update check,
// without the entries that only name the program. A small frameless window at the details
// button that stays until its own Close button is pressed; the list follows the two settings
// that change it.
class DXPrefsSoftwareUpdateProfileDataViewControllerViewController : public QWidget {
    Q_OBJECT
public:
    explicit DXPrefsSoftwareUpdateProfileDataViewControllerViewController(DXPrefsSoftwareUpdate* pane,
                                                                          QWidget* parent = nullptr);
    ~DXPrefsSoftwareUpdateProfileDataViewControllerViewController() override;

    // The updater's parameters without "appID", "feedtype", "appName", "appVersion", "lang",
    // "option", "versionString" and "locale"; empty without an updater.
    QVariantList profileData() const;
    void closeDetailsWindow();

    QTableWidget* list() const { return m_list; }
    QLabel* windowTitleField() const { return m_windowTitle; }
    QPushButton* closeButton() const { return m_closeButton; }

private:
    void reloadProfileData();

    QPointer<DXPrefsSoftwareUpdate> m_prefsPaneWindowController; // not owned
    QLabel* m_windowTitle = nullptr;
    QPushButton* m_closeButton = nullptr;
    QTableWidget* m_list = nullptr;
    QMetaObject::Connection m_observation;
};
