#pragma once

// The system-log lines a feedback report may carry: this process's own journal entries
// only (journalctl filtered by our process id). Other programs' lines are not ours to send.

#include <QString>
#include <QStringList>

class DXFeedbackJournal {
public:
    DXFeedbackJournal() = delete;

    // The last `lineCount` entries of this process, as ASCII text; null when the journal
    // cannot be read or holds none.
    static QString ownLines(int lineCount = 100);
    // The arguments handed to the journal reader.
    static QStringList arguments(int lineCount, qint64 processId);

    // Tests: the program run instead of journalctl (empty restores it).
    static void setJournalProgram(const QString& program);
};
