/*
 * A scroll bar that keeps the base theme setup, then switches to the dark theme.
 */
#include "CompositorScroller.h"

CompositorScroller::CompositorScroller(Qt::Orientation orientation, QWidget* parent)
    : DXScroller(orientation, parent) {}

void CompositorScroller::initTheme() {
    DXScroller::initTheme();
    setTheme(DarkTheme);
}
