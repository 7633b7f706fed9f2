#pragma once
// Shows a GridTable in a Qt item view, read-only. By default every field is a column titled by its name; a
// window may pick the fields and give them titles. The table is the window's value: when the window changes
// it, it says so (Refresh, RowChanged) and the views follow.

#include "GridTable.h"

#include <QAbstractTableModel>

namespace lumir {

class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridTableModel(const GridTable *Table = nullptr, QObject *Parent = nullptr);

    const GridTable *Table() const { return m_table; }
    void SetTable(const GridTable *Table);
    // The table changed as a whole (rows added, removed, reread) or in one row.
    void Refresh();
    void RowChanged(int Row);

    // The fields to show, in order, and their titles (the field name where a title is missing).
    // An empty list shows every field.
    void SetColumns(const QStringList &Fields, const QStringList &Titles = {});
    // The bands over the columns (see GridCaption: GridBandRole), in the order of the columns; empty: none.
    void SetBands(const QStringList &Bands);
    QString ColumnField(int Column) const;
    int FieldColumn(const QString &Field) const; // -1 when the field is not shown

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

private:
    void Rebuild(); // maps the columns onto the table's fields
    int FieldOf(int Column) const { return Column >= 0 && Column < m_map.size() ? m_map[Column] : -1; }

    const GridTable *m_table = nullptr;
    QStringList m_fields;
    QStringList m_titles;
    QStringList m_bands;
    QList<int> m_map; // column -> field index in the table
};

} // namespace lumir
