/*
 * Scroll bar whose look follows a theme number: the dark theme applies a style sheet, and any
 * other value clears it. initTheme picks the first theme when the first polish event arrives, so
 * subclasses can override it.
 */
#include "DXScroller.h"

#include <QEvent>

DXScroller::DXScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void DXScroller::initTheme() { setTheme(LightTheme); }

void DXScroller::setTheme(int theme) {
    m_theme = theme;
    if (theme == DarkTheme) {
        setStyleSheet(QStringLiteral(
            "QScrollBar { background: #2b2b2d; border: none; }"
            "QScrollBar::handle { background: #6e6e72; border-radius: 3px; min-width: 16px; min-height: 16px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }"));
    } else {
        // An empty style sheet falls back to the platform style; every theme value other than 4
        // lands here.
        setStyleSheet(QString());
    }
}

bool DXScroller::event(QEvent* event) {
    // Set up once, when the widget is first polished: subclasses are fully made by then.
    if (event->type() == QEvent::Polish && !m_themeInitialised) {
        m_themeInitialised = true;
        initTheme();
    }
    return QScrollBar::event(event);
}
