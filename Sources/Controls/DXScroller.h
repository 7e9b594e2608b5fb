#pragma once

#include <QScrollBar>

// A scroll bar with a numbered look: theme 0 the light one of lists and sidebars, theme 4
// the dark one of the compositor and the timeline below it. Subclasses choose their theme in
// initTheme(), which runs once as the scroll bar is set up (before it is first shown).
class DXScroller : public QScrollBar {
    Q_OBJECT
public:
    enum Theme { LightTheme = 0, DarkTheme = 4 };

    explicit DXScroller(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    int theme() const { return m_theme; }
    void setTheme(int theme);

protected:
    virtual void initTheme();
    bool event(QEvent* event) override;

private:
    int m_theme = LightTheme;
    bool m_themeInitialised = false;
};
