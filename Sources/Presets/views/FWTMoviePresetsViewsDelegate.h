#pragma once
// What the owner of the preset views (a sheet) may hear from them. Every method is
// optional: the defaults do what the views do without a delegate.
#include "Notification.h"

#include <QSize>

class QWidget;

class FWTMoviePresetsViewsDelegate {
public:
    virtual ~FWTMoviePresetsViewsDelegate() = default;

    // A view stack is about to be rebuilt in `container`, which has `size` now.
    virtual void moviePresetsViewWillChangeSize(QWidget* container, QSize size) {
        Q_UNUSED(container);
        Q_UNUSED(size);
    }
    // The rebuilt stack needs `newSize`. Answer true when the delegate resized `container`
    // itself (a sheet that animates its window, say); false lets the views resize it.
    virtual bool moviePresetsViewShouldChangeFromSize(QWidget* container, QSize oldSize, QSize newSize) {
        Q_UNUSED(container);
        Q_UNUSED(oldSize);
        Q_UNUSED(newSize);
        return false;
    }
    // The notifications of the views object that the delegate is set on.
    virtual void moviePresetsViewSelectionDidChange(const platform::Notification& notification) {
        Q_UNUSED(notification);
    }
    virtual void moviePresetsViewSizeDidChange(const platform::Notification& notification) { Q_UNUSED(notification); }
};
