#pragma once

#include <QString>

// The application's recent system-log lines, for crash and feedback reports.
//
// Only this application's own entries are read (the journal filtered by the program's
// identifier): reports leave the machine, and other programs' log lines are not ours to send.
class DXConsole {
public:
    DXConsole() = delete;

    // Outside a sandbox consoleLogTail(100). In a sandbox the last 101 of the application's
    // entries as "time, facility, message" lines, each followed by a newline (all of them
    // when there are 100 or fewer); null when the journal cannot be read or holds none.
    static QString consoleLog();
    // The last `lineCount` entries as the journal prints them; "No data provided for
    // console" when nothing can be read.
    static QString consoleLogTail(int lineCount);

    // The journal reader to run and the identifier to filter by (tests point them at a
    // stand-in); empty restores the defaults ("journalctl", the executable's name).
    static void setJournalProgram(const QString& program);
    static void setIdentifier(const QString& identifier);
};
