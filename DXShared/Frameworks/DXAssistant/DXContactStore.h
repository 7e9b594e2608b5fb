#pragma once

// The user's address book. Linux has no system-wide one, so the library keeps its own: a
// folder of vCard files ("Contacts" in the application's data folder). Cards the user's
// contacts program should see are handed to it as files (DXVCard).

#include "DXContact.h"

#include <QList>
#include <QString>

class DXContactStore {
public:
    explicit DXContactStore(QString folder);
    // The store in the application's data folder.
    static DXContactStore userStore();

    QString folder() const { return m_folder; }
    // Every card of the folder that reads as a vCard; others are skipped.
    QList<DXContact> people() const;
    // Writes the card as a new file with a unique name; false when it cannot be written.
    bool addPerson(const DXContact& person);

private:
    QString m_folder;
};
