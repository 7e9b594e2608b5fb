/*
 * Gives each optional delegate operation its default: selection changes and double clicks are
 * ignored, and keys and dropped paths answer false, which the view reads as not handled.
 */
#include "DXImageBrowserDelegate.h"

DXImageBrowserDelegate::~DXImageBrowserDelegate() = default;

void DXImageBrowserDelegate::imageBrowserSelectionDidChange(const platform::Notification&) {}

bool DXImageBrowserDelegate::imageBrowserKeyDown(DXImageBrowserView*, QKeyEvent*) { return false; }

void DXImageBrowserDelegate::imageBrowserCellWasDoubleClickedAtIndex(DXImageBrowserView*, unsigned) {}

bool DXImageBrowserDelegate::imageBrowserDroppedPath(DXImageBrowserView*, const QString&) { return false; }

bool DXImageBrowserDelegate::imageBrowserDroppedPaths(DXImageBrowserView*, const QStringList&) { return false; }
