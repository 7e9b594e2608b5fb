#pragma once

#include <functional>

class QWidget;

namespace platform {

// Window-modal sheets and application-modal windows.
//
// A sheet blocks input to one window only and reports its end through a completion handler;
// the rest of the application keeps running. An application-modal window blocks every other
// window until it stops; runModalForWindow() returns only then (nested runs stack).
class Sheet {
public:
    // Return codes of modal runs, as stored and compared by callers.
    static constexpr int ModalResponseStop = -1000;
    static constexpr int ModalResponseAbort = -1001;
    static constexpr int ModalResponseContinue = -1002;

    // Shows `sheet` window-modally over `window` (application-modally without one) and
    // returns at once. endSheet() (or, for a QDialog, its done()/accept()/reject()) ends it
    // and calls `completion` with the code. The sheet is hidden, not deleted.
    static void beginSheet(QWidget* sheet, QWidget* window, std::function<void(int returnCode)> completion);
    static void endSheet(QWidget* sheet, int returnCode);
    static bool isShowingSheet(const QWidget* sheet);

    // Shows `window` application-modally and runs until stopModal()/abortModal() or until the
    // window is closed (which answers ModalResponseAbort); returns the code.
    static int runModalForWindow(QWidget* window);
    // Ends the innermost modal run with the code (ModalResponseStop by default).
    static void stopModal(int returnCode = ModalResponseStop);
    static void abortModal();
    // The window of the innermost modal run, or null.
    static QWidget* modalWindow();
};

} // namespace platform
