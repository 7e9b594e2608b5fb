#pragma once

#include "DXStandardPreferencePane.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
#include "DXPrefsSoftwareUpdateProfileDataViewControllerViewController.h"

inline const QString DXPrefsSoftwareUpdatePaneIdentifier =
    QStringLiteral("com.draxo.DXPreferences.DXPrefsSoftwareUpdate");
inline const QString DXSoftwareUpdateCheckIntervalKey = QStringLiteral("SoftwareUpdateCheckInterval");
inline const QString DXSoftwareUpdateCheckBetaVersionKey = QStringLiteral("SoftwareUpdateBetaVersion");
inline const QString UpdraftFeedURL = QStringLiteral("UDFeedURL");
inline const QString UpdraftScheduledCheckInterval = QStringLiteral("UDScheduledCheckInterval");
inline const QString UpdraftSendSystemProfile = QStringLiteral("UDSendProfileInfo");
inline const QString UpdraftAutomaticallyUpdate = QStringLiteral("UDAutomaticallyUpdate");

// The Software Update pane: how the program looks for new versions, a check at once, the
// choice of pre-release versions, and a popover listing what is sent with every check. The
// check itself is the updater's ("UDUpdater", made by name); the pane talks to it only
// through its two calls and the user defaults above.
class DXPrefsSoftwareUpdate : public DXStandardPreferencePane {
    Q_OBJECT
public:
    enum class BuildKind { Release, PreRelease, Seeding };

    explicit DXPrefsSoftwareUpdate(QObject* parent = nullptr);
    // Tests: a pane as a build of another kind would make it.
    DXPrefsSoftwareUpdate(BuildKind kind, QObject* parent);
    ~DXPrefsSoftwareUpdate() override;

    QString paneName() const override;
    QString paneToolTip() const override;
    // A text of the pane's own strings table; `fallback` (else the key) when it has none.
    QString localized(const QString& key, const QString& fallback = {}) const;

    void checkNow();
    void showBetaVersions();
    void showDetailsWindow();
    void closeDetailsWindow();

    QString descriptiveText() const { return m_descriptiveText; }
    bool runningBetaVersion() const { return m_runningBetaVersion; }
    bool enableBetaVersionOption() const { return m_enableBetaVersionOption; }
    QPushButton* detailsButton() const { return m_detailsButton; }
    DXPrefsSoftwareUpdateProfileDataViewControllerViewController* profilePopover() const { return m_profilePopover; }

    static BuildKind buildKind();

protected:
    std::unique_ptr<QWidget> loadNib(const QString& nibName) override;
    void awakeFromNib() override;

private:
    void registerForKeyValueObserving();
    void unregisterFromKeyValueObserving();
    void defaultChanged(const QString& key);

    BuildKind m_kind;
    QString m_descriptiveText;
    bool m_runningBetaVersion = false;
    bool m_enableBetaVersionOption = true;
    QLabel* m_descriptiveLabel = nullptr;
    QCheckBox* m_betaCheckBox = nullptr;
    QPushButton* m_detailsButton = nullptr;
    QPointer<DXPrefsSoftwareUpdateProfileDataViewControllerViewController> m_profilePopover;
    QMetaObject::Connection m_observation;
};
