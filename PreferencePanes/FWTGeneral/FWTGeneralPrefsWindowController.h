#pragma once

#include "DXStandardPreferencePane.h"

inline const QString FWTGeneralPaneIdentifier = QStringLiteral("com.draxo.Framewright.FWTGeneral");
inline const QString FWTTimelineMagnificationKey = QStringLiteral("TimelineMagnification");

// The General pane: basic settings, today the timeline's magnification ("TimelineMagnification").
class FWTGeneralPrefsWindowController : public DXStandardPreferencePane {
    Q_OBJECT
public:
    explicit FWTGeneralPrefsWindowController(QObject* parent = nullptr);

    static void localize();
    QString paneName() const override;
    QString paneToolTip() const override;

    // The check box's action: reads the setting and changes nothing (the binding stores it).
    void magnificationCheckbox();
    // Whether the graphics hardware composes windows (the application's answer; false when
    // the application offers none).
    bool hasQuartzExtremeSupport() const;

protected:
    std::unique_ptr<QWidget> loadNib(const QString& nibName) override;
};
