#pragma once

#include <QColor>
#include <QPixmap>

// Soft drop shadows for thumbnails. A blurred copy of the picture's alpha is costly to make,
// so shadows are cached per picture and size; painting a visible cell reuses them.
namespace ImageBrowserShadow {

// How far a blur of `blurRadius` device pixels reaches beyond the picture on each side.
int margin(qreal blurRadius);

// The shadow of `picture` (named `pictureKey` in the cache): its alpha, filled with `color`
// and blurred by `blurRadius` points, on a pixmap margin() device pixels larger on every side
// and of the picture's device pixel ratio. A null picture has no shadow.
QPixmap shadowFor(const QPixmap& picture, const QString& pictureKey, qreal blurRadius, const QColor& color);

} // namespace ImageBrowserShadow
