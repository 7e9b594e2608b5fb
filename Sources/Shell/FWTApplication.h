#pragma once

#include "ScriptingService.h"

#include <QApplication>
#include <QVariant>
#include <QVariantList>

class QKeyEvent;

// The application object. Key presses that neither Qt's shortcuts nor any widget took are
// offered to the shortcut table; it offers the scripting command that performs a shortcut
// action by name; and it opens the help.
class FWTApplication : public QApplication {
    Q_OBJECT
public:
    // The scripting command: "PerformAction" with the argument "Named".
    inline static const QString PerformActionCommand = QStringLiteral("PerformAction");
    inline static const QString PerformActionNameArgument = QStringLiteral("Named");
    // Script error number of an action name that cannot be handled.
    static constexpr int CannotHandleActionError = 6;

    FWTApplication(int& argc, char** argv);
    ~FWTApplication() override;

    // Class set-up: the links into the sandbox container. Failures are logged (log domain 1,
    // level 1 or above) and start-up goes on.
    static void initializeClass();

    // The table's answer for a key press nobody took: its key code (16 bits) and its flags
    // masked to the device-independent bits.
    static bool handleKeyEquivalent(const QKeyEvent& event);

    // The perform-action command: performs the table's record with the scripting name given
    // as first argument; otherwise fails with script error 6, naming the action and listing
    // every action name of the table.
    static platform::ScriptingService::Reply handlePerformActionCommand(const QVariantList& arguments);
    // Declares the command with the scripting service (the service offers it on the bus).
    static void registerScriptingCommands();

    // Whether a termination was accepted and the program is on its way out.
    bool isTerminating() const { return m_terminating; }

public slots:
    // Opens the application's help, then records the "Help" page view.
    void showHelp(const QVariant& sender);
    // A quit request (the Quit command, a retry of the delegate, a window manager's request
    // to end the session): the delegate decides first (it may cancel, or ask for a retry
    // later), then the documents with unsaved changes are reviewed; when both agree the
    // delegate's last steps run and the event loop ends.
    void terminate(const QVariant& sender);

private:
    bool m_reviewing = false;
    bool m_terminating = false;
};
