/*
 * Shows the user shortcut table from the user defaults as a two-level tree: category dictionaries
 * at the top and the records of each category's "Items" list beneath. The whole table is held as
 * one QVariantList copy. Indexes carry no pointers, only an id that packs the category and record
 * rows, and record, parent and rowCount rebuild positions from it. Edits go through
 * setRecordValue, which rewrites the nested copy, reports the row and writes the whole table back.
 * reload replaces the copy only when the stored table differs, so reading back the model's own
 * write causes no reset.
 */
#include "FWTShortcutsModel.h"

#include "DXStandardPreferencePane.h"
#include "UserDefaults.h"

#include <QFont>
#include <QFontDatabase>

namespace {

// Keys and values of the category dictionaries.
const QString ItemsKey = QStringLiteral("Items");
const QString TypeKey = QStringLiteral("Type");
const QString CategoryType = QStringLiteral("Category");

// Internal ids: the category row + 1 in the high bits, the record row + 1 in the low ones
// (0 for the category itself).
quintptr makeId(int category, int record) { return (quintptr(category + 1) << 20) | quintptr(record + 1); }
// Example: category 2, record 5 gives (3 << 20) | 6; shifting gives back 3 − 1 = 2 and masking
// gives 6 − 1 = 5. A category uses record −1, stored as 0, so recordOf returns −1 for it. The low
// 20 bits hold record rows up to 1048574.
int categoryOf(quintptr id) { return int(id >> 20) - 1; }
int recordOf(quintptr id) { return int(id & 0xFFFFF) - 1; }

QFont smallFont(bool bold) {
    // Categories and records share the smallest readable system font; bold marks categories.
    QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    font.setBold(bold);
    return font;
}

} // namespace

FWTShortcutsModel::FWTShortcutsModel(QObject* parent) : QAbstractItemModel(parent) {
    // The table is read once here; later changes arrive through reload.
    m_table = platform::UserDefaults::standardUserDefaults().arrayForKey(UserShortcutsKey);
}

QString FWTShortcutsModel::columnIdentifier(int column) {
    static const QStringList ids = {QStringLiteral("Enabled"), QStringLiteral("Action"), QStringLiteral("Hotkey"),
                                    QStringLiteral("Speech")};
    // Columns outside 0–3 give an empty string.
    return ids.value(column);
}

QVariantMap FWTShortcutsModel::categoryAt(int row) const { return m_table.value(row).toMap(); }

QVariantMap FWTShortcutsModel::record(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    const QVariantMap category = categoryAt(categoryOf(index.internalId()));
    const int row = recordOf(index.internalId());
    // Record −1 means a category, whose own dictionary is returned; otherwise the entry in its
    // Items list, or an empty map when the row is out of range.
    return row < 0 ? category : category.value(ItemsKey).toList().value(row).toMap();
}

bool FWTShortcutsModel::isCategory(const QModelIndex& index) const {
    return record(index).value(TypeKey).toString() == CategoryType;
}

QModelIndex FWTShortcutsModel::index(int row, int column, const QModelIndex& parent) const {
    // Rows are checked against the parent's rowCount, so no index is made for a row that does not
    // exist.
    if (row < 0 || column < 0 || column >= ColumnCount || row >= rowCount(parent)) {
        return {};
    }
    if (!parent.isValid()) {
        // Top-level rows are categories, so their record part is −1.
        return createIndex(row, column, makeId(row, -1));
    }
    // A child's category comes from the parent's id rather than parent.row(); the two agree
    // because top-level ids are made from their own row.
    return createIndex(row, column, makeId(categoryOf(parent.internalId()), row));
}

QModelIndex FWTShortcutsModel::parent(const QModelIndex& child) const {
    // Categories (record −1) are top level and have no parent.
    if (!child.isValid() || recordOf(child.internalId()) < 0) {
        return {};
    }
    const int category = categoryOf(child.internalId());
    // The parent is always column 0, matching the top-level indexes that index() makes.
    return createIndex(category, 0, makeId(category, -1));
}

int FWTShortcutsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return int(m_table.size());
    }
    // Only column 0 of a category has children; records have none, so the tree is two levels deep.
    if (parent.column() != 0 || recordOf(parent.internalId()) >= 0) {
        return 0;
    }
    return int(categoryAt(parent.row()).value(ItemsKey).toList().size());
}

int FWTShortcutsModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QVariant FWTShortcutsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const QVariantMap entry = record(index);
    // Whether an entry is a category depends on its "Type" value, not on its depth in the tree.
    const bool category = entry.value(TypeKey).toString() == CategoryType;
    if (role == Qt::FontRole) {
        // The font is answered before the column switch, so it applies to every column.
        return smallFont(category);
    }
    switch (index.column()) {
    case EnabledColumn:
        // Categories show no check box.
        if (role == Qt::CheckStateRole && !category) {
            // A missing "Enabled" reads as false and shows as unchecked.
            return entry.value(QStringLiteral("Enabled")).toBool() ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case ActionColumn:
        return role == Qt::DisplayRole ? entry.value(QStringLiteral("Name")) : QVariant();
    case HotkeyColumn:
        // EditRole gives the editor the same stored value that is displayed.
        return !category && (role == Qt::DisplayRole || role == Qt::EditRole) ? entry.value(QStringLiteral("Hotkey"))
                                                                              : QVariant();
    case SpeechColumn:
        return !category && (role == Qt::DisplayRole || role == Qt::EditRole) ? entry.value(QStringLiteral("Speech"))
                                                                              : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags FWTShortcutsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    if (isCategory(index)) {
        // Only the name stays readable; a category cannot be selected.
        return index.column() == ActionColumn ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    // Only records with a type are selectable.
    if (record(index).contains(TypeKey)) {
        flags |= Qt::ItemIsSelectable;
    }
    if (index.column() == EnabledColumn) {
        flags |= Qt::ItemIsUserCheckable;
    } else if (index.column() == HotkeyColumn || index.column() == SpeechColumn) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant FWTShortcutsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const titles[] = {"On", "Action", "Shortcut", "Spoken Command"};
    return section >= 0 && section < ColumnCount
               ? DXStandardPreferencePane::preferenceString(QString::fromLatin1(titles[section]))
               : QVariant();
}

bool FWTShortcutsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || isCategory(index)) {
        return false;
    }
    if (index.column() == EnabledColumn && role == Qt::CheckStateRole) {
        // Any state other than Checked stores false.
        return setRecordValue(index, QStringLiteral("Enabled"), value.toInt() == Qt::Checked);
    }
    if (role != Qt::EditRole) {
        return false;
    }
    if (index.column() == HotkeyColumn) {
        // The hotkey is stored as given, while the spoken command is turned into a string first.
        return setRecordValue(index, QStringLiteral("Hotkey"), value);
    }
    if (index.column() == SpeechColumn) {
        return setRecordValue(index, QStringLiteral("Speech"), value.toString());
    }
    return false;
}

bool FWTShortcutsModel::setRecordValue(const QModelIndex& index, const QString& key, const QVariant& value) {
    // Category indexes (record −1) cannot be written.
    if (!index.isValid() || recordOf(index.internalId()) < 0) {
        return false;
    }
    const int categoryRow = categoryOf(index.internalId());
    const int row = recordOf(index.internalId());
    if (categoryRow < 0 || categoryRow >= m_table.size()) {
        return false;
    }
    QVariantMap category = m_table[categoryRow].toMap();
    QVariantList records = category.value(ItemsKey).toList();
    if (row >= records.size()) {
        return false;
    }
    QVariantMap entry = records[row].toMap();
    // An unchanged value returns true with no signal and no write, so repeating a commit does not
    // rewrite the defaults.
    if (entry.value(key) == value) {
        return true;
    }
    entry.insert(key, value);
    // The nested containers are value copies, so each level is written back from the inside out:
    // the record into the list, the list into the category, the category into the table.
    records[row] = entry;
    category.insert(ItemsKey, records);
    m_table[categoryRow] = category;
    // The whole row is reported because the key may be any key, not only the one shown in this
    // index's column.
    const QModelIndex first = this->index(row, 0, index.parent());
    emit dataChanged(first, first.siblingAtColumn(ColumnCount - 1));
    store();
    return true;
}

// The whole table is written under one key; if that write is reported back as a change, reload
// finds the same table and does nothing.
void FWTShortcutsModel::store() { platform::UserDefaults::standardUserDefaults().setObject(m_table, UserShortcutsKey); }

void FWTShortcutsModel::reload() {
    const QVariantList table = platform::UserDefaults::standardUserDefaults().arrayForKey(UserShortcutsKey);
    // Skipping equal tables avoids a reset, which would collapse the outline and clear the
    // selection.
    if (table == m_table) {
        return;
    }
    beginResetModel();
    m_table = table;
    endResetModel();
}
