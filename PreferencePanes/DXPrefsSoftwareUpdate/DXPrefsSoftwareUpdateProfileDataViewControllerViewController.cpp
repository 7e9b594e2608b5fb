/*
 * A frameless tool window listing what the updater reports as the system profile, minus the
 * entries that identify the program. Each reload makes a throwaway UDUpdater, asks it for its
 * profileData, filters the answer and refills the two-column table. The list reloads once on
 * creation and again whenever the pre-release or send-profile setting changes. Closing goes
 * through the owning pane when there is one, so the pane's own pointer to this window is cleared
 * too.
 */
#include "DXPrefsSoftwareUpdateProfileDataViewControllerViewController.h"

#include "DXEmbossedTextField.h"
#include "DXLog.h"
#include "DXPreferencesHost.h"
#include "DXPrefsSoftwareUpdate.h"
#include "UserDefaults.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

DXPrefsSoftwareUpdateProfileDataViewControllerViewController::
    DXPrefsSoftwareUpdateProfileDataViewControllerViewController(DXPrefsSoftwareUpdate* pane, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_prefsPaneWindowController(pane) {
    setObjectName(QStringLiteral("DXPrefsSoftwareUpdateProfileDataViewControllerViewController"));
    auto* layout = new QVBoxLayout(this);
    m_windowTitle = new DXEmbossedTextField(this);
    m_windowTitle->setObjectName(QStringLiteral("windowTitle"));
    QFont bold = m_windowTitle->font();
    bold.setBold(true);
    m_windowTitle->setFont(bold);
    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("profileData"));
    m_list->horizontalHeader()->hide();
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMinimumSize(420, 220);
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(m_closeButton, &QPushButton::clicked, this, [this] { closeDetailsWindow(); });
    layout->addWidget(m_windowTitle);
    layout->addWidget(m_list);
    layout->addWidget(m_closeButton, 0, Qt::AlignRight);
    // Titles from the pane's own strings table.
    if (pane) {
        m_windowTitle->setText(pane->localized(QStringLiteral("SoftwareUpdateSytemProfileWindowTitle"),
                                               QStringLiteral("Included Information")));
        m_closeButton->setText(
            pane->localized(QStringLiteral("SoftwareUpdateSytemProfileButtonTitle"), QStringLiteral("Close")));
    }
    // The list follows the two settings that change what is sent.
    m_observation = connect(&platform::UserDefaults::standardUserDefaults(), &platform::UserDefaults::valueChanged,
                            this, [this](const QString& key) {
                                // Other keys do not change what is sent, so they are ignored.
                                if (key == DXSoftwareUpdateCheckBetaVersionKey || key == UpdraftSendSystemProfile) {
                                    reloadProfileData();
                                }
                            });
    // Last, because reloadProfileData fills m_list, which must exist by now.
    reloadProfileData();
}

DXPrefsSoftwareUpdateProfileDataViewControllerViewController::
    ~DXPrefsSoftwareUpdateProfileDataViewControllerViewController() {
    disconnect(m_observation);
}

QVariantList DXPrefsSoftwareUpdateProfileDataViewControllerViewController::profileData() const {
    // A fresh updater per call, with no parent; the unique_ptr below deletes it on every return
    // after it is made.
    QObject* updater = DXPreferencesHost::makeObject(QStringLiteral("UDUpdater"), nullptr);
    if (!updater) {
        DXLog(QStringLiteral(
                  "%s - The updater class UDUpdater could not be made: the software-update package must be installed."),
              "-[DXPrefsSoftwareUpdateProfileDataViewControllerViewController profileData]");
        return {};
    }
    const std::unique_ptr<QObject> owner(updater);
    QVariantList list;
    // False when the updater has no profileData returning a QVariantList; the window then shows an
    // empty list.
    if (!QMetaObject::invokeMethod(updater, "profileData", Q_RETURN_ARG(QVariantList, list))) {
        DXLog(QStringLiteral("%s - The updater does not answer profileData."),
              "-[DXPrefsSoftwareUpdateProfileDataViewControllerViewController profileData]");
        return {};
    }
    // Keys of entries that describe the program rather than the system, all left out of the list;
    // an entry that is not a map yields an empty key and is kept.
    static const QStringList identification = {QStringLiteral("appID"),         QStringLiteral("feedtype"),
                                               QStringLiteral("appName"),       QStringLiteral("appVersion"),
                                               QStringLiteral("lang"),          QStringLiteral("option"),
                                               QStringLiteral("versionString"), QStringLiteral("locale")};
    QVariantList kept;
    for (const QVariant& entry : list) {
        if (!identification.contains(entry.toMap().value(QStringLiteral("key")).toString())) {
            kept.append(entry);
        }
    }
    return kept;
}

void DXPrefsSoftwareUpdateProfileDataViewControllerViewController::reloadProfileData() {
    const QVariantList data = profileData();
    // Rows follow the data exactly, so an empty list clears the table; the table takes ownership
    // of each new item.
    m_list->setRowCount(int(data.size()));
    for (int row = 0; row < data.size(); ++row) {
        const QVariantMap entry = data[row].toMap();
        const QVariant display = entry.value(QStringLiteral("displayValue"));
        m_list->setItem(row, 0, new QTableWidgetItem(entry.value(QStringLiteral("displayKey")).toString()));
        // The second column prefers displayValue and falls back to value: an entry with only value
        // 8 shows 8.
        m_list->setItem(
            row, 1,
            new QTableWidgetItem((display.isValid() ? display : entry.value(QStringLiteral("value"))).toString()));
    }
    // Only the key column is sized to fit; the value column stretches over the rest.
    m_list->resizeColumnToContents(0);
}

void DXPrefsSoftwareUpdateProfileDataViewControllerViewController::closeDetailsWindow() {
    // Through the pane, which closes this window and clears its QPointer at once; with no pane the
    // window just closes.
    if (m_prefsPaneWindowController) {
        m_prefsPaneWindowController->closeDetailsWindow();
    } else {
        close();
    }
}
