#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class DXPulsatingProgressIndicatorControl;

// A button row (the "matrix") can show, after a delay, a pulsing picture over one of its
// buttons (the "cell") that the user clicks to cancel something: the transport bar's capture
// button while a capture session runs. The row remembers the pending button, the overlay and
// the cancel function. Main thread only.
namespace PulsatingProgress {

using DisplayHandler = std::function<QImage()>;
using CancelHandler = std::function<void()>;

// Shows the overlay over `cell` at once (on the next turn of the event loop).
void displayCancelablePulsatingProgressForCell(QWidget* matrix, QWidget* cell, DisplayHandler displayHandler,
                                               CancelHandler cancelHandler);
// Forgets any earlier overlay, remembers `cell` and shows the overlay after `delay` seconds
// unless removeCancelableProgress() or a newer request came first.
void displayCancelablePulsatingProgressForCell(QWidget* matrix, QWidget* cell, double delay,
                                               DisplayHandler displayHandler, CancelHandler cancelHandler);
// Lays the pulsing overlay over `cell` now, with the picture from `displayHandler`, and gives
// it the keyboard focus; earlier overlays of the row go.
void delayedDisplayCancelableProgressForCell(QWidget* matrix, QWidget* cell, DisplayHandler displayHandler,
                                             CancelHandler cancelHandler);
// Removes the overlay and forgets the cell and the cancel function.
void removeCancelableProgress(QWidget* matrix);
// The overlay's action: runs the cancel function once and stops the pulse; the overlay stays
// until it is removed.
void progressIndicatorDidClicked(QWidget* matrix, QObject* sender);

QWidget* progressCell(const QWidget* matrix);
DXPulsatingProgressIndicatorControl* progressIndicator(const QWidget* matrix);
bool hasCancelBlock(const QWidget* matrix);

} // namespace PulsatingProgress
