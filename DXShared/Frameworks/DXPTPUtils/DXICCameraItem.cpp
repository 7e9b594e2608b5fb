/*
 * Wraps one PTP object info as a camera item and builds trees of such items from the flat object
 * list a camera reports. Name, kind, lock state, the RAW test and both dates all come from the
 * shared object info; an item without one answers with an empty name, Data, unlocked, or an
 * invalid date. Paths follow the m_compositeParent chain, which the item reads but does not own.
 * Both tree builders link each object under the folder whose handle matches its parent handle,
 * recursing through addDescendants() with one shared set of handles already placed.
 */
#include "DXICCameraItem.h"

#include "DXICCameraFile.h"
#include "DXICCameraFolder.h"
#include "DXPTPConsole.h"
#include "DXPTPObjectInfo.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

DXICCameraItem::DXICCameraItem(std::shared_ptr<DXPTPObjectInfo> objectInfo, uint32_t handle)
    : m_objectInfo(std::move(objectInfo)), m_ptpObjectHandle(handle) {}

DXICCameraItem::~DXICCameraItem() = default;

platform::CameraFolder* DXICCameraItem::parentFolder() const { return m_compositeParent; }

QString DXICCameraItem::name() const { return m_objectInfo ? m_objectInfo->filename() : QString(); }

// 0x3000 gives Folder, 0x3008 and 0x3009 give Audio, and 0x300A to 0x300D give Movie. 0x3800 to
// 0x3810 give Image, except 0x3806 and 0x380C. Every other format, 0 included, gives Data.
platform::CameraItem::Kind DXICCameraItem::kindForObjectFormat(uint16_t format) {
    if (format == 0x3000) {
        return Kind::Folder;
    }
    if (format == 0x3008 || format == 0x3009) {
        return Kind::Audio;
    }
    if (format >= 0x300A && format <= 0x300D) {
        return Kind::Movie;
    }
    if (format >= 0x3800 && format <= 0x3810 && format != 0x3806 && format != 0x380C) {
        return Kind::Image;
    }
    return Kind::Data;
}

platform::CameraItem::Kind DXICCameraItem::kind() const {
    return kindForObjectFormat(m_objectInfo ? m_objectInfo->objectFormat() : 0);
}

// A slash is added only where the parent's path lacks one, so parents "A" and "A/" both give "A/B"
// for the name "B". The topmost item's path is its bare name.
QString DXICCameraItem::fileSystemPath() const {
    if (!m_compositeParent) {
        return name();
    }
    QString path = m_compositeParent->fileSystemPath();
    if (!path.endsWith(QChar('/'))) {
        path += QChar('/');
    }
    return path + name();
}

bool DXICCameraItem::isLocked() const { return m_objectInfo && m_objectInfo->protectionStatus() != 0; }

bool DXICCameraItem::isRaw() const {
    // The suffix test is case-sensitive, so "x.nef" is judged only by format 0x3800.
    if (QFileInfo(fileSystemPath()).suffix() == QLatin1String("NEF")) {
        return true;
    }
    return m_objectInfo && m_objectInfo->objectFormat() == 0x3800;
}

QDateTime DXICCameraItem::creationDate() const {
    return m_objectInfo ? dateFromPTPDateTime(m_objectInfo->captureDateString()) : QDateTime();
}

QDateTime DXICCameraItem::modificationDate() const {
    return m_objectInfo ? dateFromPTPDateTime(m_objectInfo->modificationDateString()) : QDateTime();
}

QDateTime DXICCameraItem::dateFromPTPDateTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(?:\.(\d))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) {
        return QDateTime();
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A trailing ".7" gives 7 tenths, which becomes 700 ms below.
    const int tenths = m.captured(7).isEmpty() ? 0 : m.captured(7).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), tenths * 100);
    if (!date.isValid() || !time.isValid()) {
        return QDateTime();
    }
    const QString zone = m.captured(8);
    QDateTime result;
    if (zone.isEmpty()) {
        result = QDateTime(date, time, Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        result = QDateTime(date, time, QTimeZone::utc());
    } else {
        // "+05:30" and "+0530" both give the digits "0530", so 5 × 60 + 30 = 330 minutes, and
        // QTimeZone then gets 19800 seconds. Only the total is bounded, so "+0099" passes as 99
        // minutes.
        QString digits = zone.mid(1);
        digits.remove(QChar(':'));
        const int minutes = digits.left(2).toInt() * 60 + digits.mid(2).toInt();
        if (minutes >= 24 * 60) {
            return QDateTime();
        }
        const int offset = (zone.startsWith(QChar('-')) ? -60 : 60) * minutes;
        result = QDateTime(date, time, QTimeZone(offset));
    }
    return result.isValid() ? result.toUTC() : QDateTime();
}

namespace {

void addDescendants(const QList<std::shared_ptr<DXPTPObjectInfo>>& infos, DXICCameraFolder* folder,
                    QSet<uint32_t>& placed, int depth) {
    const uint32_t folderHandle = folder->ptpObjectHandle();
    const uint32_t folderParent = folder->objectInfo() ? folder->objectInfo()->parentObject() : 0;
    for (const auto& info : infos) {
        if (!info || info->parentObject() != folderHandle) {
            continue;
        }
        // Clearing the lowest bit makes formats 0x3000 and 0x3001 both count as folders.
        const bool isFolder = (info->objectFormat() & ~1u) == 0x3000;
        // This holds only when this folder's recorded parent is its own handle. Its subfolders are
        // then skipped, while its files are still added.
        if (isFolder && info->parentObject() == folderParent) {
            continue;
        }
        // A repeated handle, or a folder reached again through a cycle, is logged and dropped.
        // Each handle is marked before any recursion into it.
        if (placed.contains(info->handle())) {
            DXPTPConsoleLog(QStringLiteral("Object 0x%1 is listed more than once; ignoring the repetition")
                                .arg(info->handle(), 8, 16, QChar('0')));
            continue;
        }
        placed.insert(info->handle());
        if (isFolder) {
            auto child = std::make_shared<DXICCameraFolder>(info, info->handle());
            folder->addItem(child);
            // With the root at depth 0, folders down to depth 63 are filled, and a folder at depth
            // 64 is added empty.
            if (depth + 1 < DXICCameraItem::kMaximumFolderDepth) {
                addDescendants(infos, child.get(), placed, depth + 1);
            } else {
                DXPTPConsoleLog(QStringLiteral("Folder 0x%1 lies deeper than %2 levels; its contents are left out")
                                    .arg(info->handle(), 8, 16, QChar('0'))
                                    .arg(DXICCameraItem::kMaximumFolderDepth));
            }
        } else {
            folder->addItem(std::make_shared<DXICCameraFile>(info, info->handle()));
        }
    }
}

} // namespace

// Only the first object with parent 0 becomes the root. Other parent-0 objects stay out of the
// tree, and a list without any gives nullptr.
std::shared_ptr<DXICCameraFolder>
DXICCameraItem::compositeFromObjectInfos(const QList<std::shared_ptr<DXPTPObjectInfo>>& infos) {
    QList<std::shared_ptr<DXPTPObjectInfo>> rest = infos;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] && rest[i]->parentObject() == 0) {
            auto root = std::make_shared<DXICCameraFolder>(rest[i], rest[i]->handle());
            rest.removeAt(i);
            QSet<uint32_t> placed{root->ptpObjectHandle()};
            addDescendants(rest, root.get(), placed, 0);
            return root;
        }
    }
    return nullptr;
}

void DXICCameraItem::compositeFromObjectInfos(const QList<std::shared_ptr<DXPTPObjectInfo>>& infos,
                                              DXICCameraFolder* folder) {
    if (!folder) {
        return;
    }
    QSet<uint32_t> placed;
    int depth = 0;
    // Ancestors are pre-marked so that none re-enters the tree as a descendant, and they are
    // counted for depth: a folder just below a root counts 2 and continues at depth 1.
    for (DXICCameraItem* item = folder; item; item = item->compositeParent()) {
        placed.insert(item->ptpObjectHandle());
        ++depth;
    }
    for (const auto& child : folder->compositeChildren()) {
        placed.insert(child->ptpObjectHandle());
    }
    addDescendants(infos, folder, placed, depth - 1);
}
