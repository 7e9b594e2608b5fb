/*
 * Forces the light theme after the base class has set up its own theme.
 */
#include "FWTScroller.h"

FWTScroller::FWTScroller(Qt::Orientation orientation, QWidget* parent) : DXScroller(orientation, parent) {}

void FWTScroller::initTheme() {
    DXScroller::initTheme();
    setTheme(LightTheme);
}
