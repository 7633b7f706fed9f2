/*
 * Maps the view's columns onto a GridTable's fields through m_map, which Rebuild makes inside a
 * model reset whenever the table or the columns change. Each cell is read from the table when
 * asked for, and formatted here: numbers are right-aligned by their type, nulls show empty and
 * doubles show in plain decimals. Nothing is editable; the window changes the table and then calls
 * Refresh or RowChanged.
 */
#include "GridTableModel.h"

#include "report/GridCaption.h"
#include "report/NumberText.h"

namespace lumir {

GridTableModel::GridTableModel(const GridTable *Table, QObject *Parent) : QAbstractTableModel(Parent)
{
    SetTable(Table);
}

void GridTableModel::SetTable(const GridTable *Table)
{
    beginResetModel();
    m_table = Table;
    Rebuild();
    endResetModel();
}

void GridTableModel::Refresh()
{
    // A full reset rather than row signals: the views reread every row, and the column map is
    // rebuilt in case the table's fields changed.
    SetTable(m_table);
}

void GridTableModel::RowChanged(int Row)
{
    // A row outside the table, or a model with no columns, emits nothing.
    if (Row >= 0 && Row < rowCount() && columnCount() > 0)
        emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
}

void GridTableModel::SetColumns(const QStringList &Fields, const QStringList &Titles)
{
    beginResetModel();
    m_fields = Fields;
    m_titles = Titles;
    // Bands follow the order of the columns, so new columns drop the old bands.
    m_bands.clear();
    Rebuild();
    endResetModel();
}

void GridTableModel::SetBands(const QStringList &Bands)
{
    m_bands = Bands;
    // With no columns the range is 0 to 0 rather than 0 to -1.
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void GridTableModel::Rebuild()
{
    m_map.clear();
    // Without a table the map stays empty and the model shows no columns.
    if (!m_table)
        return;
    if (m_fields.isEmpty()) {
        for (int f = 0; f < m_table->Fields.size(); ++f)
            m_map << f;
        return;
    }
    // A name the table lacks maps to -1. That column stays, with empty cells, captioned by its
    // title or by the name asked for.
    for (const QString &name : m_fields)
        m_map << m_table->FieldIndex(name);
}

QString GridTableModel::ColumnField(int Column) const
{
    const int f = FieldOf(Column);
    if (f >= 0 && m_table && f < m_table->Fields.size())
        return m_table->Fields[f];
    return Column >= 0 && Column < m_fields.size() ? m_fields[Column] : QString();
}

int GridTableModel::FieldColumn(const QString &Field) const
{
    if (!m_table)
        return -1;
    const int f = m_table->FieldIndex(Field);
    // If the field is shown twice, this is the first column that shows it.
    return f < 0 ? -1 : int(m_map.indexOf(f));
}

int GridTableModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() || !m_table ? 0 : int(m_table->Rows.size());
}

int GridTableModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(m_map.size());
}

QVariant GridTableModel::data(const QModelIndex &Index, int Role) const
{
    if (!m_table || !Index.isValid() || Index.row() >= rowCount())
        return {};
    const QVariant value = m_table->Value(Index.row(), FieldOf(Index.column()));
    if (Role == Qt::TextAlignmentRole) {
        // Numbers (values, row numbers, counts) stand right-aligned so that their digits line up down a column.
        bool number = false;
        // Alignment follows the stored type, so a null number still aligns right while an invalid
        // value aligns left.
        switch (value.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong: number = true; break;
        default: break;
        }
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (Role != Qt::DisplayRole && Role != Qt::EditRole)
        return {};
    // An empty cell shows nothing, whatever type its null carries (a null number would read "0").
    if (value.isNull())
        return {};
    // A view would show a double with six significant digits, and copy that: a grid shows (and Ctrl+C
    // copies) the stored value exactly, in plain decimals.
    if (Role == Qt::DisplayRole && value.metaType().id() == QMetaType::Double)
        return PlainNumberText(value.toDouble());
    // EditRole keeps the raw value, doubles included.
    return value;
}

QVariant GridTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role == GridBandRole && Orientation == Qt::Horizontal)
        return m_bands.value(Section);
    if (Role != Qt::DisplayRole)
        return {};
    if (Orientation == Qt::Vertical)
        return Section + 1;
    if (Section >= 0 && Section < m_titles.size() && !m_titles[Section].isEmpty())
        return m_titles[Section];
    return ColumnField(Section);
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex &Index) const
{
    return Index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace lumir
