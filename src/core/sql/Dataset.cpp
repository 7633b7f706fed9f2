/*
 * Keeps the rows of one query or in-memory table together with a cursor, an edit buffer and an
 * optional filter. m_rows holds all rows, and m_visible lists the indexes of the rows that pass
 * the filter. The cursor m_pos indexes m_visible, so ApplyFilter must run after any change to the
 * rows or the filter. Edit and Append fill m_buffer, and Post either stores the buffer or writes
 * it through the DatasetLink first. Cursor moves and most structural calls post an open edit
 * before they act. Views follow the changes through the AboutToReset/Reset pair and the per-row
 * signals.
 */
#include "Dataset.h"

#include "RowFilter.h"
#include "VariantNumber.h"
#include "foundation/NolCore.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace lumir {

namespace {

bool IsIntegerType(int Id)
{
    switch (Id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

// Post uses this to find changed fields: null equals only null, and numbers compare as doubles, so
// int 5 equals double 5.0; other values must have the same type.
bool SameValue(const QVariant &A, const QVariant &B)
{
    if (A.isNull() || B.isNull())
        return A.isNull() && B.isNull();
    if (IsNumeric(A) && IsNumeric(B))
        return A.toDouble() == B.toDouble();
    if (A.metaType() != B.metaType())
        return false;
    return A == B;
}

DataError ConversionError(const QVariant &Value, const QString &Field)
{
    // The offending text is cut to 64 characters, so a huge value does not flood the message.
    return DataError(DataError::Kind::Conversion, QStringLiteral("Утгыг хөрвүүлж чадсангүй: '") +
                                                      Value.toString().left(64) + QStringLiteral("' (") + Field +
                                                      QStringLiteral(")"));
}

} // namespace

Dataset::Dataset(QString Name, QObject *Parent) : QObject(Parent), m_name(std::move(Name)) {}

Dataset::~Dataset() = default;

void Dataset::SetFields(const QList<DatasetField> &Fields)
{
    // AboutToReset is emitted before any member changes, so that views can let go of the old rows.
    emit AboutToReset();
    m_fields = Fields;
    m_fieldIndex.clear();
    // The loop walks backwards, so when two names differ only in case, the first field keeps the
    // entry.
    for (int i = int(m_fields.size()) - 1; i >= 0; --i)
        m_fieldIndex.insert(TextUpper(m_fields[i].Name), i);
    m_rows.clear();
    m_modified.clear();
    m_buffer.clear();
    // An open edit is dropped without being posted, because its row no longer exists; an inactive
    // dataset stays inactive.
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    // A filter names fields; one that no longer fits the new structure is dropped.
    if (!m_filterText.isEmpty()) {
        // The filter is parsed again against the new fields; if parsing fails, the filter is
        // cleared without an error.
        try {
            m_filter = RowFilter::Parse(m_filterText, *this);
        } catch (const DataError &) {
            m_filter.reset();
            m_filterText.clear();
        }
    }
    ApplyFilter();
    emit Reset();
}

void Dataset::Load(const QList<DatasetField> &Fields, QList<QVariantList> Rows)
{
    // The structure counts as unchanged when names (compared case-sensitively) and types agree in
    // order; SetFields is then skipped, so the filter stays parsed.
    bool same = Fields.size() == m_fields.size();
    for (int i = 0; same && i < Fields.size(); ++i)
        same = Fields[i].Name == m_fields[i].Name && Fields[i].Type == m_fields[i].Type;
    if (!same)
        SetFields(Fields);
    emit AboutToReset();
    m_rows = std::move(Rows);
    m_modified.clear();
    m_buffer.clear();
    // This opens the dataset even when it was inactive, and any open edit is discarded unposted.
    m_state = State::Browse;
    ApplyFilter();
    emit Reset();
}

int Dataset::FieldIndex(const QString &Name) const
{
    return m_fieldIndex.value(TextUpper(Name), -1);
}

void Dataset::Open()
{
    if (Active())
        return;
    emit AboutToReset();
    m_state = State::Browse;
    ApplyFilter();
    emit Reset();
}

void Dataset::Close()
{
    emit AboutToReset();
    m_rows.clear();
    m_modified.clear();
    m_buffer.clear();
    m_state = State::Inactive;
    ApplyFilter();
    emit Reset();
}

void Dataset::SetSource(DatasetLink *Link, const QString &SelectText)
{
    m_link = Link;
    m_selectText = SelectText;
}

void Dataset::SetTable(const QString &Table, const QStringList &KeyFields)
{
    m_table = Table;
    m_keyFields = KeyFields;
}

void Dataset::Refresh()
{
    PostPending();
    // PostPending runs first, so an open edit is written before Reload replaces the rows.
    if (m_link && !m_selectText.isEmpty())
        m_link->Reload(*this);
    First();
}

void Dataset::SetCursor(int Pos)
{
    // Both end flags are cleared here; First and Last set theirs again after the call.
    m_pos = Pos;
    m_eof = false;
    m_bof = false;
    emit CursorMoved(m_pos);
}

void Dataset::SetRecNo(int Value)
{
    PostPending();
    if (m_visible.isEmpty())
        return;
    // The requested number is clamped: on five visible rows, 0 goes to the first row and 9 goes to
    // the fifth.
    SetCursor(qBound(1, Value, int(m_visible.size())) - 1);
}

bool Dataset::StopOnEmpty()
{
    PostPending();
    if (!m_visible.isEmpty())
        return false;
    // On an empty dataset the cursor rests at 0 with both Bof and Eof set, and no signal is
    // emitted.
    m_pos = 0;
    m_eof = m_bof = true;
    return true;
}

void Dataset::First()
{
    if (StopOnEmpty())
        return;
    SetCursor(0);
    m_bof = true;
}

void Dataset::Last()
{
    if (StopOnEmpty())
        return;
    SetCursor(int(m_visible.size()) - 1);
    m_eof = true;
}

void Dataset::Next()
{
    PostPending();
    // At the last row, Next only sets Eof; the cursor stays where it is and no signal is emitted.
    if (m_pos + 1 < m_visible.size())
        SetCursor(m_pos + 1);
    else
        m_eof = true;
}

void Dataset::Prior()
{
    PostPending();
    if (m_pos > 0 && !m_visible.isEmpty())
        SetCursor(m_pos - 1);
    else
        m_bof = true;
}

bool Dataset::Locate(const QString &Field, const QVariant &Value)
{
    const int f = RequireField(Field);
    PostPending();
    double wanted = 0;
    // The comparison is numeric only when Value itself has a numeric type and converts; other
    // values are compared as text.
    const bool numeric = ToNumber(Value, wanted) && IsNumeric(Value);
    for (int i = 0; i < m_visible.size(); ++i) {
        const QVariant &v = m_rows[m_visible[i]][f];
        // NULL matches only NULL.
        if (v.isNull() || Value.isNull()) {
            if (!(v.isNull() && Value.isNull()))
                continue;
        } else if (numeric) {
            double x;
            // A row whose value does not convert to a number is skipped, not matched.
            if (!ToNumber(v, x) || x != wanted)
                continue;
        } else if (v.toString() != Value.toString()) {
            continue;
        }
        // The first matching visible row wins.
        SetCursor(i);
        return true;
    }
    return false;
}

void Dataset::RequireCurrentRow() const
{
    // Only activity is checked: an active but empty dataset passes, and Value then returns null.
    if (!Active())
        throw DataError(DataError::Kind::Usage, QStringLiteral("Өгөгдлийн багц нээгдээгүй байна: ") + m_name);
}

void Dataset::RequireEditing() const
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DataError(DataError::Kind::Usage, QStringLiteral("Өгөгдлийн багц засварлах горимд биш байна: ") + m_name);
}

int Dataset::RequireField(const QString &Field) const
{
    const int f = FieldIndex(Field);
    if (f < 0)
        throw DataError(DataError::Kind::Usage, QStringLiteral("Талбар олдсонгүй: ") + Field.left(64));
    return f;
}

QVariant Dataset::Value(const QString &Field) const
{
    return Value(RequireField(Field));
}

QVariant Dataset::Value(int Field) const
{
    RequireCurrentRow();
    if (Field < 0 || Field >= m_fields.size())
        throw DataError(DataError::Kind::Usage, QStringLiteral("Талбар олдсонгүй: ") + QString::number(Field));
    // In Edit and Insert states the buffer is read, so unposted changes are visible.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.at(Field);
    if (m_visible.isEmpty())
        return {};
    return m_rows[m_visible[m_pos]].at(Field);
}

QString Dataset::AsString(const QString &Field) const
{
    const QVariant v = Value(Field);
    if (v.isNull())
        return {};
    // Date-times are given as ISO text with milliseconds.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs);
    return v.toString();
}

int Dataset::AsInteger(const QString &Field) const
{
    const QVariant v = Value(Field);
    if (v.isNull())
        return 0;
    double x;
    // Values outside the int range are refused. lround rounds halves away from zero, so 2.5 gives
    // 3 and -2.5 gives -3.
    if (!ToNumber(v, x) || !std::isfinite(x) || std::abs(x) > 2147483647.0)
        throw ConversionError(v, Field);
    return int(std::lround(x));
}

double Dataset::AsFloat(const QString &Field) const
{
    const QVariant v = Value(Field);
    if (v.isNull())
        return 0;
    double x;
    if (!ToNumber(v, x))
        throw ConversionError(v, Field);
    return x;
}

QVariant Dataset::Converted(int Field, const QVariant &Value) const
{
    const DatasetField &f = m_fields[Field];
    // The value is returned unchanged when it is null, when the field has an invalid type, or when
    // it already has the field's type.
    if (Value.isNull() || !f.Type.isValid() || Value.metaType() == f.Type)
        return Value;
    const int id = f.Type.id();
    if (id == QMetaType::Double || id == QMetaType::Float) {
        // Blank text put into a numeric field becomes a null of the field's type, not an error.
        if (Value.metaType().id() == QMetaType::QString && Value.toString().trimmed().isEmpty())
            return QVariant(f.Type);
        double x;
        if (!ToNumber(Value, x))
            throw ConversionError(Value, f.Name);
        return QVariant(x);
    }
    if (IsIntegerType(id)) {
        if (Value.metaType().id() == QMetaType::QString && Value.toString().trimmed().isEmpty())
            return QVariant(f.Type);
        double x;
        if (!ToNumber(Value, x) || !std::isfinite(x))
            throw ConversionError(Value, f.Name);
        // The value is rounded first and then converted to the field's own integer type, so 2.5
        // stores 3.
        QVariant r(static_cast<qlonglong>(std::llround(x)));
        if (!r.convert(f.Type))
            throw ConversionError(Value, f.Name);
        return r;
    }
    // Any value put into a text field is taken through toString.
    if (id == QMetaType::QString)
        return Value.toString();
    QVariant r = Value;
    if (!r.convert(f.Type))
        throw ConversionError(Value, f.Name);
    return r;
}

void Dataset::SetValue(const QString &Field, const QVariant &Value)
{
    SetValue(RequireField(Field), Value);
}

void Dataset::SetValue(int Field, const QVariant &Value)
{
    RequireEditing();
    if (Field < 0 || Field >= m_fields.size())
        throw DataError(DataError::Kind::Usage, QStringLiteral("Талбар олдсонгүй: ") + QString::number(Field));
    // Converted throws before the buffer is touched, so a refused value leaves the old one in
    // place.
    m_buffer[Field] = Converted(Field, Value);
}

QVariant Dataset::ValueAt(int Row, int Field) const
{
    if (Row < 0 || Row >= m_visible.size() || Field < 0 || Field >= m_fields.size())
        return {};
    // Only the Edit state reads the buffer; an Insert buffer is not yet one of the visible rows.
    if ((m_state == State::Edit) && Row == m_pos)
        return m_buffer.at(Field);
    return m_rows[m_visible[Row]].at(Field);
}

void Dataset::Edit()
{
    RequireCurrentRow();
    // A second Edit keeps the buffer as it is.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_visible.isEmpty())
        throw DataError(DataError::Kind::Usage, QStringLiteral("Засварлах мөр алга байна: ") + m_name);
    m_buffer = m_rows[m_visible[m_pos]];
    m_state = State::Edit;
}

void Dataset::Append()
{
    RequireCurrentRow();
    // An open edit is posted first; the new buffer holds one null per field.
    PostPending();
    m_buffer = QVariantList(m_fields.size());
    m_state = State::Insert;
}

void Dataset::Cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_buffer.clear();
    m_state = State::Browse;
    // RowChanged lets views redraw the stored values in place of the discarded ones.
    if (!m_visible.isEmpty())
        emit RowChanged(m_pos);
}

void Dataset::PostPending()
{
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
}

void Dataset::Post()
{
    RequireEditing();
    // Rows are written back only when both a table and a link are set.
    const bool writeBack = !m_table.isEmpty() && m_link;
    if (m_state == State::Insert) {
        if (writeBack) {
            QStringList names;
            QVariantList values;
            for (int f = 0; f < m_fields.size(); ++f) {
                // Null fields are left out of the insert statement.
                if (!m_buffer[f].isNull()) {
                    names << m_fields[f].Name;
                    values << m_buffer[f];
                }
            }
            // Write runs before the rows change, so if it throws, the state stays Insert and the
            // buffer is kept.
            m_link->Write(RowInsertStatement(m_table, names, values)); // on error the row stays in the buffer
        }
        // The row is stored even when the filter hides it; only a visible row gets the signals and
        // the cursor.
        const bool visible = RowVisible(m_buffer);
        const int row = int(m_visible.size());
        if (visible)
            emit RowAboutToBeAppended(row);
        m_rows.push_back(m_buffer);
        if (visible)
            m_visible.push_back(int(m_rows.size()) - 1);
        m_buffer.clear();
        m_state = State::Browse;
        if (visible) {
            emit RowAppended(row);
            SetCursor(row);
        }
        return;
    }

    QVariantList &row = m_rows[m_visible[m_pos]];
    // With cached updates, the row index is only marked when some field differs, and nothing is
    // written.
    if (m_cachedUpdates) {
        for (int f = 0; f < m_fields.size(); ++f)
            if (!SameValue(row[f], m_buffer[f])) {
                m_modified.insert(m_visible[m_pos]);
                break;
            }
    } else if (writeBack) {
        QStringList names;
        QVariantList values;
        for (int f = 0; f < m_fields.size(); ++f) {
            if (!SameValue(row[f], m_buffer[f])) {
                names << m_fields[f].Name;
                values << m_buffer[f];
            }
        }
        if (!names.isEmpty()) {
            QVariantList keys;
            // Key values come from the stored row, that is, the values before the edit, so a
            // changed key still addresses the right row. A null key throws before anything is
            // written.
            for (const QString &k : m_keyFields) {
                const int f = RequireField(k);
                if (row[f].isNull())
                    throw DataError(DataError::Kind::Usage,
                                    QStringLiteral("Мөрийг хадгалах түлхүүр талбар хоосон байна: ") + k);
                keys << row[f];
            }
            m_link->Write(RowUpdateStatement(m_table, names, values, m_keyFields, keys));
        }
    }
    // The buffer is stored only after the write succeeded.
    row = m_buffer;
    m_buffer.clear();
    m_state = State::Browse;
    // If the filter now hides the edited row, the visible list is rebuilt and the cursor goes to
    // the first row.
    if (RowVisible(row)) {
        emit RowChanged(m_pos);
    } else {
        emit AboutToReset();
        ApplyFilter();
        emit Reset();
    }
}

void Dataset::Delete()
{
    RequireCurrentRow();
    if (!m_table.isEmpty())
        throw DataError(DataError::Kind::Usage,
                        QStringLiteral("Энэ өгөгдлийн багцаас мөр устгах боломжгүй: ") + m_name);
    if (m_state == State::Insert || m_state == State::Edit)
        Cancel();
    if (m_visible.isEmpty())
        return;
    const int pos = m_pos;
    const int index = m_visible[pos];
    emit RowAboutToBeRemoved(pos);
    m_rows.removeAt(index);
    m_visible.removeAt(pos);
    // Row indexes above the removed one shift down by one. Removing index 3 turns the modified set
    // {1, 3, 5} into {1, 4}.
    for (int &v : m_visible)
        if (v > index)
            --v;
    QSet<int> modified;
    for (int m : std::as_const(m_modified))
        if (m != index)
            modified.insert(m > index ? m - 1 : m);
    m_modified = modified;
    emit RowRemoved(pos);
    if (m_visible.isEmpty()) {
        m_pos = 0;
        m_eof = m_bof = true;
    } else {
        // The cursor keeps its position, or moves to the new last row when the last row was
        // removed.
        SetCursor(qMin(pos, int(m_visible.size()) - 1));
    }
}

void Dataset::SetFilter(const QString &Text)
{
    // The text is parsed before anything changes, so bad text throws and leaves the old filter in
    // place; blank text clears the filter.
    std::unique_ptr<RowFilter> parsed;
    if (!Text.trimmed().isEmpty())
        parsed = RowFilter::Parse(Text, *this);
    PostPending();
    m_filterText = Text;
    m_filter = std::move(parsed);
    // The new filter takes effect only while filtering is on.
    if (m_filtered) {
        emit AboutToReset();
        ApplyFilter();
        emit Reset();
    }
}

void Dataset::SetFiltered(bool Value)
{
    if (m_filtered == Value)
        return;
    PostPending();
    m_filtered = Value;
    emit AboutToReset();
    ApplyFilter();
    emit Reset();
}

bool Dataset::RowVisible(const QVariantList &Row) const
{
    return !m_filtered || !m_filter || m_filter->Matches(Row);
}

void Dataset::ApplyFilter()
{
    m_visible.clear();
    // An inactive dataset has no visible rows.
    if (Active()) {
        m_visible.reserve(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            if (RowVisible(m_rows[i]))
                m_visible.push_back(i);
    }
    m_pos = 0;
    m_bof = true;
    // The cursor goes to the first row; Eof is set only when nothing is visible.
    m_eof = m_visible.isEmpty();
}

void Dataset::AppendStored(const QList<QVariantList> &Rows)
{
    if (Rows.isEmpty())
        return;
    if (!Active())
        Open();
    // Every row's width is checked before any row is added, so one wrong row adds none.
    for (const QVariantList &r : Rows)
        if (r.size() != m_fields.size())
            throw DataError(DataError::Kind::Usage, QStringLiteral("Мөрийн талбаруудын тоо өгөгдлийн багцынхтай таарахгүй байна."));
    // Rows are only appended at the end, so the earlier visible positions and the kept cursor stay
    // valid after ApplyFilter.
    const int keep = m_visible.isEmpty() ? -1 : m_pos;
    emit AboutToReset();
    for (const QVariantList &r : Rows)
        m_rows.push_back(r);
    ApplyFilter();
    if (keep >= 0)
        SetCursor(keep);
    emit Reset();
}

QList<QVariantList> Dataset::ModifiedRows() const
{
    // The indexes are sorted because QSet keeps no order.
    QList<int> indexes(m_modified.begin(), m_modified.end());
    std::sort(indexes.begin(), indexes.end());
    QList<QVariantList> rows;
    rows.reserve(indexes.size());
    for (int i : indexes)
        rows.push_back(m_rows.at(i));
    return rows;
}

} // namespace lumir
