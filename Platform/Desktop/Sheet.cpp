/*
 * Keeps two pieces of shared state: a table of sheets being shown, keyed by widget and holding
 * each completion handler, and a stack of modal runs, each with its own nested event loop.
 * beginSheet records a sheet and shows it. Its end, whether from endSheet or from a QDialog's
 * finished signal, goes through finishSheet, which removes the entry before hiding the sheet and
 * calling the completion, so each begun sheet finishes at most once. runModalForWindow pushes a
 * run and spins a local loop until stopModal, abortModal or a close event quits it, then pops it;
 * stopModal and modalWindow act on the newest run.
 */
#include "Sheet.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace platform {

namespace {

// The finished connection is stored so finishSheet can cut it; otherwise a dialog begun again
// would call finishSheet through both the old and the new connection.
struct PendingSheet {
    std::function<void(int)> completion;
    QMetaObject::Connection finished;
};

QHash<const QWidget*, PendingSheet>& pendingSheets() {
    static QHash<const QWidget*, PendingSheet> table;
    return table;
}

// The entry is moved out and erased before the completion runs, so a completion that begins the
// same sheet again gets a fresh entry, and a second end of a sheet no longer in the table returns
// here without effect.
void finishSheet(QWidget* sheet, int returnCode) {
    auto& table = pendingSheets();
    auto found = table.find(sheet);
    if (found == table.end()) {
        return;
    }
    PendingSheet pending = std::move(found.value());
    table.erase(found);
    QObject::disconnect(pending.finished);
    sheet->hide();
    if (pending.completion) {
        pending.completion(returnCode);
    }
}

// The window is a QPointer so a window deleted during the run reads as null afterwards; the code
// starts as ModalResponseAbort, so a run quit without a code answers abort.
struct ModalRun {
    QPointer<QWidget> window;
    QEventLoop* loop = nullptr;
    int returnCode = Sheet::ModalResponseAbort;
};

// Pointers to runs living on the stack of runModalForWindow; the innermost run is at the back.
std::vector<ModalRun*>& modalRuns() {
    static std::vector<ModalRun*> runs;
    return runs;
}

// Ends a modal run when its window is closed by the user or the window manager.
class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(ModalRun* run) : m_run(run) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the code is set and the loop quit; the base filter returns false, so the close
        // event still reaches the window.
        if (event->type() == QEvent::Close && m_run->loop) {
            m_run->returnCode = Sheet::ModalResponseAbort;
            m_run->loop->quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ModalRun* m_run;
};

} // namespace

void Sheet::beginSheet(QWidget* sheet, QWidget* window, std::function<void(int)> completion) {
    if (!sheet) {
        return;
    }
    PendingSheet pending;
    pending.completion = std::move(completion);
    // A sheet not yet a child of the target's top-level window is reparented there as a sheet
    // dialog; without a target, a plain child widget is at least made its own dialog window.
    if (window && sheet->parentWidget() != window->window()) {
        sheet->setParent(window->window(), sheet->windowFlags() | Qt::Sheet | Qt::Dialog);
    } else if (!sheet->isWindow()) {
        sheet->setWindowFlags(sheet->windowFlags() | Qt::Dialog);
    }
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    if (auto* dialog = qobject_cast<QDialog*>(sheet)) {
        // Only a QDialog is wired to finish by itself; any other widget ends only through
        // endSheet.
        pending.finished =
            QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int result) { finishSheet(dialog, result); });
    }
    pendingSheets().insert(sheet, std::move(pending));
    // Dropping the entry on destruction keeps a deleted sheet's address from staying in the table.
    QObject::connect(sheet, &QObject::destroyed, [sheet] { pendingSheets().remove(sheet); });
    if (auto* dialog = qobject_cast<QDialog*>(sheet)) {
        dialog->open();
    } else {
        sheet->show();
    }
}

void Sheet::endSheet(QWidget* sheet, int returnCode) {
    if (!sheet) {
        return;
    }
    // A pending dialog is ended with done() so it gets its own result and emits finished; the
    // connection made in beginSheet then calls finishSheet. Other widgets are finished directly.
    if (auto* dialog = qobject_cast<QDialog*>(sheet); dialog && pendingSheets().contains(sheet)) {
        dialog->done(returnCode); // emits finished, which finishes the sheet
        return;
    }
    finishSheet(sheet, returnCode);
}

bool Sheet::isShowingSheet(const QWidget* sheet) { return pendingSheets().contains(sheet); }

int Sheet::runModalForWindow(QWidget* window) {
    if (!window) {
        return ModalResponseAbort;
    }
    ModalRun run;
    run.window = window;
    QEventLoop loop;
    run.loop = &loop;
    CloseWatcher watcher(&run);
    window->installEventFilter(&watcher);
    const Qt::WindowModality oldModality = window->windowModality();
    const bool wasVisible = window->isVisible();
    // Hiding before the modality change makes it take effect on the show that follows.
    if (wasVisible) {
        window->hide(); // modality changes take effect when the window is shown
    }
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();

    // A run started from inside this loop pushes its own entry and removes it before this loop
    // resumes, so the back of the stack is always the innermost running loop.
    modalRuns().push_back(&run);
    loop.exec(QEventLoop::DialogExec);
    std::erase(modalRuns(), &run);

    // When the window was deleted during the run, there is nothing to restore and the code is
    // still returned.
    if (run.window) {
        run.window->removeEventFilter(&watcher);
        run.window->hide();
        run.window->setWindowModality(oldModality);
    }
    return run.returnCode;
}

void Sheet::stopModal(int returnCode) {
    auto& runs = modalRuns();
    if (runs.empty()) {
        return;
    }
    ModalRun* run = runs.back();
    run->returnCode = returnCode;
    // The loop pointer is set before the run is pushed, so every run on the stack has one.
    run->loop->quit();
}

void Sheet::abortModal() { stopModal(ModalResponseAbort); }

QWidget* Sheet::modalWindow() {
    auto& runs = modalRuns();
    return runs.empty() ? nullptr : runs.back()->window.data();
}

} // namespace platform
