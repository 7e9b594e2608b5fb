#pragma once

#include <QAbstractItemModel>
#include <QVariantList>
#include <QVariantMap>

// The shortcut table ("User Shortcuts": categories whose "Items" are the shortcut records) as
// an outline: the categories at the top, their records below. Every edit writes the whole table back to the user
// default; a change of the default from elsewhere is read back.
class FWTShortcutsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { EnabledColumn, ActionColumn, HotkeyColumn, SpeechColumn, ColumnCount };
    inline static const QString UserShortcutsKey = QStringLiteral("User Shortcuts");

    explicit FWTShortcutsModel(QObject* parent = nullptr);

    // The column's identifier ("Enabled", "Action", "Hotkey", "Speech").
    static QString columnIdentifier(int column);
    // The record (or category) dictionary of a row; empty for none.
    QVariantMap record(const QModelIndex& index) const;
    bool isCategory(const QModelIndex& index) const;
    // Sets one entry of a row's record and stores the table.
    bool setRecordValue(const QModelIndex& index, const QString& key, const QVariant& value);
    // Reads the table from the user default again (nothing when it did not change).
    void reload();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariantMap categoryAt(int row) const;
    void store();

    QVariantList m_table;
};
