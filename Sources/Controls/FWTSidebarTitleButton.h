#pragma once

#include "DXEmbossedButton.h"

// The title of a sidebar section, in the sidebar's title font at 15 points and almost black.
class FWTSidebarTitleButton : public DXEmbossedButton {
    Q_OBJECT
public:
    // A free font of the desktop's packages (fonts-dejavu-core), in bold.
    inline static const QString TitleFontFamily = QStringLiteral("DejaVu Sans");
    static constexpr int TitleFontPointSize = 15;

    explicit FWTSidebarTitleButton(QWidget* parent = nullptr);
    explicit FWTSidebarTitleButton(const QString& title, QWidget* parent = nullptr);

    static QFont titleFont();
};
