#pragma once

#include <QString>
#include <QStringList>

class DXImageBrowserView;
class QKeyEvent;

namespace platform {
struct Notification;
}

// What the image browser tells its owner. Every operation is optional: the defaults answer
// "not handled", which is what the view does when an owner leaves one out. The view holds its
// delegate without owning it.
class DXImageBrowserDelegate {
public:
    virtual ~DXImageBrowserDelegate();

    // After every selection change ("DXImageBrowserSelectionDidChange", object: the view).
    virtual void imageBrowserSelectionDidChange(const platform::Notification& notification);
    // Before the view's own key handling; true when the delegate handled the key.
    virtual bool imageBrowserKeyDown(DXImageBrowserView* browser, QKeyEvent* event);
    // A double click; index is DXImageBrowserNotFound when the click missed every item.
    virtual void imageBrowserCellWasDoubleClickedAtIndex(DXImageBrowserView* browser, unsigned index);
    // A drop of files: first the first path alone, then (unless that was handled) all paths.
    virtual bool imageBrowserDroppedPath(DXImageBrowserView* browser, const QString& path);
    virtual bool imageBrowserDroppedPaths(DXImageBrowserView* browser, const QStringList& paths);
};
