#pragma once

#include "DXStandardPreferencePane.h"

class QCheckBox;

inline const QString FWTUserDebugPaneIdentifier = QStringLiteral("com.draxo.Framewright.FWTUserDebug");
inline const QString FWTShowDebugMenuKey = QStringLiteral("Show Debug Menu");
inline const QString FWTIgnoreCameraWhitelistKey = QStringLiteral("Ignore Camera Whitelist");

// The user's Debug pane (shown when Alt is held as the preferences open): the Debug menu and
// still cameras outside the supported list, both taking effect at the next start.
class FWTUserDebugPrefs : public DXStandardPreferencePane {
    Q_OBJECT
public:
    explicit FWTUserDebugPrefs(QObject* parent = nullptr);

    static void localize();
    QString paneName() const override;
    QString paneToolTip() const override;

    QCheckBox* debugMenuEnabledButton() const { return m_debugMenuEnabledButton; }
    QCheckBox* ignoreDigitalStillCameraWhilelistButton() const { return m_ignoreDigitalStillCameraWhilelistButton; }

protected:
    std::unique_ptr<QWidget> loadNib(const QString& nibName) override;
    void awakeFromNib() override;

private:
    QCheckBox* m_debugMenuEnabledButton = nullptr;
    QCheckBox* m_ignoreDigitalStillCameraWhilelistButton = nullptr;
};
