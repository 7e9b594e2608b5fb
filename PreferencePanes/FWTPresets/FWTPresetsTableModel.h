#pragma once

#include <QAbstractTableModel>

class FWTMoviePresets;

// The preset store's presets as a table: a check box for "Enabled", then name, size and
// frame rate. Follows the store's list; a click on a check box stores the presets at once.
class FWTPresetsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { EnabledColumn, NameColumn, SizeColumn, FrameRateColumn, ColumnCount };

    FWTPresetsTableModel(FWTMoviePresets* store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    FWTMoviePresets* m_store;
};
