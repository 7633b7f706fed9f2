/*
 * Presents a Dataset as a flat table model. m_map translates a view column into a dataset field
 * index, and Rebuild rebuilds it whenever the source or the chosen fields change. The dataset's
 * signals are forwarded as Qt's begin/end reset, insert and remove pairs and as dataChanged, so
 * views stay in step with changes made outside the model. Edits pass through flags and setData
 * into the dataset's Edit/SetValue/Post cycle.
 */
#include "DatasetModel.h"

#include "report/GridCaption.h"
#include "report/NumberText.h"

#include "foundation/NolCore.h"

namespace lumir {

DatasetModel::DatasetModel(Dataset *Source, QObject *Parent) : QAbstractTableModel(Parent)
{
    SetSource(Source);
}

void DatasetModel::SetSource(Dataset *Source)
{
    // The reset starts before the old source is disconnected, so a view never sees the new source
    // through the old column map.
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = Source;
    if (m_source) {
        // AboutToReset and Reset come in pairs, so each beginResetModel here is matched by the
        // endResetModel that Reset triggers after remapping the columns.
        connect(m_source, &Dataset::AboutToReset, this, [this] { beginResetModel(); });
        connect(m_source, &Dataset::Reset, this, [this] {
            Rebuild();
            endResetModel();
        });
        connect(m_source, &Dataset::RowAboutToBeAppended, this, [this](int Row) { beginInsertRows({}, Row, Row); });
        connect(m_source, &Dataset::RowAppended, this, [this](int) { endInsertRows(); });
        connect(m_source, &Dataset::RowAboutToBeRemoved, this, [this](int Row) { beginRemoveRows({}, Row, Row); });
        connect(m_source, &Dataset::RowRemoved, this, [this](int) { endRemoveRows(); });
        // A changed row repaints all of its columns; with no columns there is no valid index to
        // name.
        connect(m_source, &Dataset::RowChanged, this, [this](int Row) {
            if (columnCount() > 0)
                emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
        });
        // m_source is a QPointer and turns null on its own, so rowCount drops to 0. Clearing m_map
        // drops columnCount to 0 within the same reset.
        connect(m_source, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_map.clear();
            endResetModel();
        });
    }
    Rebuild();
    endResetModel();
}

void DatasetModel::SetColumns(const QStringList &Fields, const QStringList &Titles)
{
    beginResetModel();
    m_fields = Fields;
    m_titles = Titles;
    // Bands follow column positions, so a new column set drops the old bands.
    m_bands.clear();
    Rebuild();
    endResetModel();
}

void DatasetModel::SetBands(const QStringList &Bands)
{
    m_bands = Bands;
    // Header text changes but the data does not, so a reset is not needed. qMax keeps the last
    // section from becoming -1 when no columns are shown.
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void DatasetModel::SetReadOnlyFields(const QStringList &Fields)
{
    m_readOnlyFields.clear();
    for (const QString &f : Fields)
        m_readOnlyFields << TextUpper(f);
}

void DatasetModel::Rebuild()
{
    m_map.clear();
    if (!m_source)
        return;
    // With no fields chosen, columns follow the dataset's field order one to one.
    if (m_fields.isEmpty()) {
        for (int f = 0; f < m_source->FieldCount(); ++f)
            m_map << f;
        return;
    }
    for (const QString &name : m_fields)
        m_map << m_source->FieldIndex(name);
}

QString DatasetModel::ColumnField(int Column) const
{
    const int f = FieldOf(Column);
    if (f >= 0 && m_source)
        return m_source->FieldName(f);
    // A column whose field index is negative is still titled by the name the window chose.
    return Column >= 0 && Column < m_fields.size() ? m_fields[Column] : QString();
}

int DatasetModel::FieldColumn(const QString &Field) const
{
    if (!m_source)
        return -1;
    const int f = m_source->FieldIndex(Field);
    // indexOf gives -1 for a field that exists in the dataset but is not shown.
    return f < 0 ? -1 : int(m_map.indexOf(f));
}

int DatasetModel::rowCount(const QModelIndex &Parent) const
{
    // The model is a flat table: a valid parent has no children.
    return Parent.isValid() || !m_source ? 0 : m_source->RecordCount();
}

int DatasetModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(m_map.size());
}

QVariant DatasetModel::data(const QModelIndex &Index, int Role) const
{
    if (m_source && Index.isValid() && Role == Qt::TextAlignmentRole) {
        // Numbers (values, row numbers, counts) stand right-aligned so that their digits line up down a column.
        // A field's type says so, or where the driver names a number type it does not know (SQLite's
        // SMALLINT comes as text) the value's own type does.
        const int f = FieldOf(Index.column());
        const auto isNumber = [](int Type) {
            switch (Type) {
            case QMetaType::Double:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong: return true;
            default: return false;
            }
        };
        // A null value in an untyped field falls back to left alignment.
        const bool number = f >= 0 && (isNumber(m_source->Fields().at(f).Type.id()) ||
                                       isNumber(m_source->ValueAt(Index.row(), f).metaType().id()));
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (!m_source || !Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
        return {};
    const QVariant value = m_source->ValueAt(Index.row(), FieldOf(Index.column()));
    // A view would show a double with six significant digits, and copy that: a grid shows (and Ctrl+C
    // copies) the stored value exactly, in plain decimals.
    if (Role == Qt::DisplayRole && value.metaType().id() == QMetaType::Double && !value.isNull())
        return PlainNumberText(value.toDouble());
    return value;
}

bool DatasetModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable))
        return false;
    // The view calls this from its event handling, where an exception must not pass: the failure is
    // reported through WriteFailed and the dataset keeps the row as it was.
    try {
        // The dataset counts records from 1, so view row 0 is record 1.
        m_source->SetRecNo(Index.row() + 1);
        m_source->Edit();
        m_source->SetValue(FieldOf(Index.column()), Value);
        m_source->Post();
    } catch (const DataError &e) {
        // Cancel drops the half-made edit, so the cell shows its old value on the next read.
        m_source->Cancel();
        emit WriteFailed(e.Message());
        return false;
    }
    return true;
}

QVariant DatasetModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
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

Qt::ItemFlags DatasetModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const int field = FieldOf(Index.column());
    // A cell is editable only when the model is not read-only, its column maps to a real field,
    // and that field is not listed as read-only.
    if (!m_readOnly && field >= 0 && !m_readOnlyFields.contains(TextUpper(m_source->FieldName(field))))
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace lumir
