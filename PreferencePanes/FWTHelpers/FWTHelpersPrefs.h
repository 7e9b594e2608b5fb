#pragma once

#include "DXStandardPreferencePane.h"

#include <QIcon>

#include <functional>

class QLabel;

inline const QString FWTHelpersPaneIdentifier = QStringLiteral("com.draxo.Framewright.FWTHelpers");
inline const QString FWTGraphicsApplicationPathKey = QStringLiteral("Graphics Application Path");

// The Helpers pane: the graphics application the user edits frames with, chosen by its
// path ("Graphics Application Path": a program's .desktop file or the program itself).
class FWTHelpersPrefs : public DXStandardPreferencePane {
    Q_OBJECT
public:
    explicit FWTHelpersPrefs(QObject* parent = nullptr);

    static void localize();
    QString paneName() const override;
    QString paneToolTip() const override;

    // The choose button: asks for one program and stores its path; a cancel changes nothing.
    void selectGraphicsApplication();
    // Name and icon from the stored path; none when no program is chosen.
    void updateGraphicsAppData();
    // The stored program's icon, else the desktop's default program icon; 128 by 128.
    static QIcon getGraphicsApplicationIcon();

    QString graphicsApplicationName() const { return m_graphicsApplicationName; }
    void setGraphicsApplicationName(const QString& name);
    QIcon graphicsApplicationIcon() const { return m_graphicsApplicationIcon; }
    void setGraphicsApplicationIcon(const QIcon& icon);
    QString graphicsApplicationPath() const;

    // The file panel: answers the chosen path, or an empty one when the user cancels. Tests
    // put their own in place of the desktop's.
    using ApplicationChooser = std::function<QString(QWidget* parent, const QString& prompt)>;
    static void setApplicationChooserForTesting(ApplicationChooser chooser);

signals:
    void graphicsApplicationChanged();

protected:
    std::unique_ptr<QWidget> loadNib(const QString& nibName) override;

private:
    void showGraphicsApplication();

    QString m_graphicsApplicationName;
    QIcon m_graphicsApplicationIcon;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
};
