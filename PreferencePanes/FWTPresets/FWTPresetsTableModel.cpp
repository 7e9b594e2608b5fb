/*
 * Shows the movie preset store as a flat four-column table for a view. The constructor watches the
 * store's keyChanged signal and resets the model when "moviePresets" changes, so row counts and
 * cells are always read fresh from the store. data looks up each preset's dictionary entries by
 * column and role. setData is the only writer: it flips the enabled flag and has the store save at
 * once. Header titles pass through the pane's localized string lookup.
 */
#include "FWTPresetsTableModel.h"

#include "DXStandardPreferencePane.h"
#include "FWTMoviePresets.h"

FWTPresetsTableModel::FWTPresetsTableModel(FWTMoviePresets* store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store) {
    // Any change of the list (load, insertion, removal) redraws the table.
    connect(store, &platform::Object::keyChanged, this, [this](const QString& key) {
        // Only the list key leads to a reset; other keys of the store leave the view alone. An
        // empty begin/end pair is enough because the model keeps no copy of the rows.
        if (key == QStringLiteral("moviePresets")) {
            beginResetModel();
            endResetModel();
        }
    });
}

int FWTPresetsTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so the children of any valid index have no rows.
    return parent.isValid() ? 0 : int(m_store->countOfMoviePresets());
}

int FWTPresetsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FWTPresetsTableModel::data(const QModelIndex& index, int role) const {
    // Rows are fetched from the store by position; when no preset comes back, every role is empty.
    const auto preset = index.isValid() ? m_store->objectInMoviePresetsAtIndex(index.row()) : nullptr;
    if (!preset) {
        return {};
    }
    switch (index.column()) {
    case EnabledColumn:
        // The check box comes only through CheckStateRole; other roles of this column stay empty,
        // so no text is drawn beside it.
        return role == Qt::CheckStateRole
                   ? QVariant(preset->objectForKey(FWTDocumentSettingEnabled).toBool() ? Qt::Checked : Qt::Unchecked)
                   : QVariant();
    case NameColumn:
        return role == Qt::DisplayRole ? preset->objectForKey(FWTDocumentSettingName) : QVariant();
    case SizeColumn: {
        const QVariant width = preset->objectForKey(FWTDocumentSettingWidth);
        const QVariant height = preset->objectForKey(FWTDocumentSettingHeight);
        // A missing width or height shows a blank cell rather than "0 × 0".
        if (role != Qt::DisplayRole || !width.isValid() || !height.isValid()) {
            return {};
        }
        // Example: width 640 and height 480 display "640 × 480"; both go through toLongLong, so
        // fractions are cut.
        return QStringLiteral("%1 × %2").arg(width.toLongLong()).arg(height.toLongLong());
    }
    case FrameRateColumn: {
        const QVariant rate = preset->objectForKey(FWTDocumentSettingFrameRate);
        // Six significant digits in 'g' form: 12.0 shows "12", 29.97 shows "29.97", 23.976023976
        // shows "23.976".
        return role == Qt::DisplayRole && rate.isValid() ? QVariant(QString::number(rate.toDouble(), 'g', 6))
                                                         : QVariant();
    }
    default:
        return {};
    }
}

bool FWTPresetsTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const auto preset = index.isValid() ? m_store->objectInMoviePresetsAtIndex(index.row()) : nullptr;
    // Only the check box column is writable; names, sizes and rates are not changed here.
    if (!preset || index.column() != EnabledColumn || role != Qt::CheckStateRole) {
        return false;
    }
    // Any state other than Qt::Checked, partial included, stores false.
    preset->setObject(value.toInt() == Qt::Checked, FWTDocumentSettingEnabled);
    emit dataChanged(index, index);
    // The list is saved on every click, not when the pane closes.
    m_store->saveMoviePresets(m_store);
    return true;
}

Qt::ItemFlags FWTPresetsTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No column carries ItemIsEditable, so a view offers only the check box.
    if (index.column() == EnabledColumn) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

QVariant FWTPresetsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const titles[] = {"On", "Name", "Size", "Frame Rate"};
    // The range check guards the titles array, whose order must match the Column enum.
    return section >= 0 && section < ColumnCount
               ? DXStandardPreferencePane::preferenceString(QString::fromLatin1(titles[section]))
               : QVariant();
}
