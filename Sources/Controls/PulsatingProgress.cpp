/*
 * Keeps per-row progress state as a hidden QObject child of the row widget, found by type, so
 * there is no separate registry and the state is destroyed together with the row. A delayed
 * display captures a generation number and goes through dispatchAfter; any later request or a
 * removal increments the number, so a stale callback finds a mismatch and does nothing. The
 * overlay's action calls the state's slot, which forwards to progressIndicatorDidClicked() for the
 * parent row, and that runs the stored cancel function. The accessors read the state without
 * creating it.
 */
#include "PulsatingProgress.h"

#include "DXPulsatingProgressIndicatorControl.h"
#include "Dispatch.h"

#include <QPointer>

#include <chrono>
#include <cmath>

namespace {

// What a row remembers, kept as a hidden child of the row.
class PulsatingProgressState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // QPointer fields become null once their widget is destroyed, so callers must check them
    // before use.
    QPointer<QWidget> progressCell;
    QPointer<DXPulsatingProgressIndicatorControl> progressIndicator;
    PulsatingProgress::CancelHandler cancelBlock;
    // Tells a delayed display whether it is still the latest request.
    quint64 generation = 0;

public slots:
    // The overlay calls this slot by its action name on its target, this state; the state's parent
    // is the row.
    void progressIndicatorDidClicked(QObject* sender) {
        PulsatingProgress::progressIndicatorDidClicked(qobject_cast<QWidget*>(parent()), sender);
    }
};

// Searches direct children only, so the state of a nested row is never picked up; with create set,
// a missing state is made as a child of the row, which needs the const_cast to pass the parent.
PulsatingProgressState* state(const QWidget* matrix, bool create) {
    if (!matrix) {
        return nullptr;
    }
    auto* found = matrix->findChild<PulsatingProgressState*>(QString(), Qt::FindDirectChildrenOnly);
    if (!found && create) {
        found = new PulsatingProgressState(const_cast<QWidget*>(matrix));
    }
    return found;
}

} // namespace

// A delay of zero still waits for the next turn of the event loop.
void PulsatingProgress::displayCancelablePulsatingProgressForCell(QWidget* matrix, QWidget* cell,
                                                                  DisplayHandler displayHandler,
                                                                  CancelHandler cancelHandler) {
    displayCancelablePulsatingProgressForCell(matrix, cell, 0.0, std::move(displayHandler), std::move(cancelHandler));
}

void PulsatingProgress::displayCancelablePulsatingProgressForCell(QWidget* matrix, QWidget* cell, double delay,
                                                                  DisplayHandler displayHandler,
                                                                  CancelHandler cancelHandler) {
    // Removing first increments the generation, which stops any display still waiting.
    removeCancelableProgress(matrix);
    PulsatingProgressState* s = state(matrix, true);
    if (!s) {
        return;
    }
    s->progressCell = cell;
    // Example: two requests made in quick succession take generations 1 and 2; when the first
    // callback fires it sees 2 ≠ 1 and returns.
    const quint64 generation = ++s->generation;
    // A negative delay counts as zero; seconds become rounded milliseconds, so 0.25 gives 250.
    const auto wait = std::chrono::milliseconds(std::llround(std::max(delay, 0.0) * 1000.0));
    // The row is held weakly, so a row destroyed before the timer fires makes state() return null
    // and the callback returns.
    QPointer<QWidget> row = matrix;
    platform::dispatchAfter(wait, s,
                            [row, generation, display = std::move(displayHandler), cancel = std::move(cancelHandler)] {
                                PulsatingProgressState* current = state(row, false);
                                if (!current || current->generation != generation || !current->progressCell) {
                                    return;
                                }
                                // The cell is read from the state, not captured, so a cell that
                                // was destroyed in the meantime is caught by the check above.
                                delayedDisplayCancelableProgressForCell(row, current->progressCell, display, cancel);
                            });
}

void PulsatingProgress::delayedDisplayCancelableProgressForCell(QWidget* matrix, QWidget* cell,
                                                                DisplayHandler displayHandler,
                                                                CancelHandler cancelHandler) {
    // The state is created here as well, since this can be called directly without a delayed
    // request.
    PulsatingProgressState* s = state(matrix, true);
    if (!s || !cell) {
        return;
    }
    // Earlier overlays go; the row's own buttons stay.
    for (auto* old :
         matrix->findChildren<DXPulsatingProgressIndicatorControl*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    auto* indicator = new DXPulsatingProgressIndicatorControl(matrix);
    // The overlay takes the cell's geometry, so it covers the cell when the cell sits directly in
    // the row.
    indicator->setGeometry(cell->geometry());
    indicator->setTarget(s);
    indicator->setAction(QStringLiteral("progressIndicatorDidClicked:"));
    indicator->show();
    indicator->raise();
    indicator->startAnimation();
    indicator->setFocusPolicy(Qt::StrongFocus);
    indicator->setFocus();
    if (displayHandler) {
        indicator->setImage(displayHandler());
    }
    // The handler and overlay are stored only after the overlay is set up, replacing whatever an
    // earlier display left.
    s->cancelBlock = std::move(cancelHandler);
    s->progressIndicator = indicator;
    s->progressCell = cell;
}

void PulsatingProgress::removeCancelableProgress(QWidget* matrix) {
    PulsatingProgressState* s = state(matrix, false);
    if (!s) {
        return;
    }
    if (s->progressIndicator) {
        s->progressIndicator->hide();
        // Detaching at once keeps the old overlay out of findChildren before deleteLater() has
        // run.
        s->progressIndicator->setParent(nullptr);
        s->progressIndicator->deleteLater();
    }
    s->progressCell = nullptr;
    s->cancelBlock = nullptr;
    s->progressIndicator = nullptr;
    // Incrementing here stops a delayed display that has not fired yet.
    ++s->generation;
}

void PulsatingProgress::progressIndicatorDidClicked(QWidget* matrix, QObject* /*sender*/) {
    PulsatingProgressState* s = state(matrix, false);
    if (!s || !s->cancelBlock) {
        return;
    }
    // The cancel function is called through a copy, because it may call
    // removeCancelableProgress(), which clears cancelBlock while it runs.
    const CancelHandler cancel = s->cancelBlock;
    cancel();
    // The state is looked up again, since the cancel function may have removed the overlay.
    if (PulsatingProgressState* after = state(matrix, false); after && after->progressIndicator) {
        after->progressIndicator->stopAniamtion();
    }
}

// Returns null when the row has no state or the cell was destroyed.
QWidget* PulsatingProgress::progressCell(const QWidget* matrix) {
    PulsatingProgressState* s = state(matrix, false);
    return s ? s->progressCell.data() : nullptr;
}

DXPulsatingProgressIndicatorControl* PulsatingProgress::progressIndicator(const QWidget* matrix) {
    PulsatingProgressState* s = state(matrix, false);
    return s ? s->progressIndicator.data() : nullptr;
}

bool PulsatingProgress::hasCancelBlock(const QWidget* matrix) {
    PulsatingProgressState* s = state(matrix, false);
    return s && static_cast<bool>(s->cancelBlock);
}

#include "PulsatingProgress.moc"
