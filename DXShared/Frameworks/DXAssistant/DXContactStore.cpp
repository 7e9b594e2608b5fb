/*
 * Keeps address-book cards as one .vcf file each in a folder. people reads every such file in
 * file-name order and keeps those that parse; addPerson writes each card as a new file with a
 * random unique name.
 */
#include "DXContactStore.h"

#include "DXLog.h"
#include "StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

DXContactStore::DXContactStore(QString folder) : m_folder(std::move(folder)) {}

DXContactStore DXContactStore::userStore() {
    return DXContactStore(platform::StandardPaths::applicationSupportDirectory() + QStringLiteral("/Contacts"));
}

QList<DXContact> DXContactStore::people() const {
    QList<DXContact> result;
    const QDir dir(m_folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // At most 1 << 20 = 1,048,576 bytes of a file are read. A longer card that loses its END
        // line to the cut is skipped.
        if (auto person = DXContact::fromVCard(file.read(1 << 20)))
            result << *person;
    }
    return result;
}

bool DXContactStore::addPerson(const DXContact& person) {
    if (!QDir().mkpath(m_folder))
        return false;
    QSaveFile file(
        QDir(m_folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".vcf")));
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // no partial card for people to read.
    if (!file.open(QIODevice::WriteOnly) || file.write(person.vCardRepresentation()) < 0 || !file.commit()) {
        DXLog(QStringLiteral("Could not add a card to the address book in %@."), m_folder);
        return false;
    }
    return true;
}
