/*
 * Gives the embossed button the bold title font and an opaque dark gray (0.15) text color; the
 * untitled constructor delegates with an empty title.
 */
#include "FWTSidebarTitleButton.h"

FWTSidebarTitleButton::FWTSidebarTitleButton(QWidget* parent) : FWTSidebarTitleButton(QString(), parent) {}

FWTSidebarTitleButton::FWTSidebarTitleButton(const QString& title, QWidget* parent) : DXEmbossedButton(title, parent) {
    setFont(titleFont());
    setTextColor(QColor::fromRgbF(0.15f, 0.15f, 0.15f, 1.0f));
}

QFont FWTSidebarTitleButton::titleFont() {
    QFont font(TitleFontFamily);
    font.setPointSize(TitleFontPointSize);
    font.setBold(true);
    return font;
}
