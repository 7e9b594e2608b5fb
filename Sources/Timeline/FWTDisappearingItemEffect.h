#pragma once
// The small puff of smoke shown where items disappear (frames deleted from the timeline): a
// borderless, click-through window at a screen point that grows and fades out in a quarter
// of a second and then goes away by itself.
#include <QPoint>

class QWidget;

namespace FWTDisappearingItemEffect {

// Shows the puff centred on `globalCentre` in a square of `side` points; answers the window
// (it deletes itself when the animation ends).
QWidget* show(QPoint globalCentre, int side);

} // namespace FWTDisappearingItemEffect
