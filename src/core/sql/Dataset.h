#pragma once
// Dataset: the rows of one query or one in-memory table, as the windows and the data module use them.
// Ordered fields with case-insensitive lookup, rows of QVariant (a null QVariant is SQL NULL), a cursor,
// a filter with the small comparison forms the windows write ("REPORTKEY =5 and TITLETYPE=1"), and
// Edit/Append/Post. A dataset read from a table knows that table and its key; Post then writes the one
// row back through its link with bound parameters. The client list and the result tables are in-memory
// datasets without a table, so nothing is written back for them.

#include "DataError.h"
#include "RowStatements.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace lumir {

struct DatasetField {
    QString Name;
    QMetaType Type; // an invalid type takes any value as it comes
};

class Dataset;

// What ties a dataset to its database: reading it again and writing a posted row back. The data module
// provides it; a dataset without a link lives in memory only.
class DatasetLink {
public:
    virtual ~DatasetLink() = default;
    // Runs the dataset's SelectText again and loads the result into it.
    virtual void Reload(Dataset &Target) = 0;
    // Sends one write-back statement; errors are thrown as DataError.
    virtual void Write(const BoundStatement &Statement) = 0;
};

class RowFilter;

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Dataset(QString Name = {}, QObject *Parent = nullptr);
    ~Dataset() override;

    QString Name() const { return m_name; }

    // Structure. SetFields drops the rows; Load replaces fields and rows at once and opens the dataset.
    void SetFields(const QList<DatasetField> &Fields);
    void Load(const QList<DatasetField> &Fields, QList<QVariantList> Rows);
    int FieldCount() const { return int(m_fields.size()); }
    const QList<DatasetField> &Fields() const { return m_fields; }
    QString FieldName(int Index) const { return m_fields.at(Index).Name; }
    int FieldIndex(const QString &Name) const; // -1 when there is no such field; case-insensitive
    bool FindField(const QString &Name) const { return FieldIndex(Name) >= 0; }

    // Open keeps the rows it has (an in-memory table starts empty); Close drops them. The filter,
    // the source and the table survive both.
    void Open();
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    State DataState() const { return m_state; }

    // Where the rows come from and where posted rows go.
    void SetSource(DatasetLink *Link, const QString &SelectText);
    DatasetLink *Link() const { return m_link; }
    QString SelectText() const { return m_selectText; }
    void SetTable(const QString &Table, const QStringList &KeyFields);
    QString Table() const { return m_table; }
    QStringList KeyFields() const { return m_keyFields; }
    // Reads the rows again from the link (nothing without one) and moves to the first row.
    void Refresh();

    // Cursor over the rows the filter lets through. RecNo counts from 1; 0 on an empty dataset.
    int RecordCount() const { return int(m_visible.size()); }
    bool IsEmpty() const { return m_visible.isEmpty(); }
    int RecNo() const { return m_visible.isEmpty() ? 0 : m_pos + 1; }
    void SetRecNo(int Value);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // Moves to the first row whose field equals Value (numbers compared as numbers, else as exact text);
    // the cursor stays where it was when no row matches.
    bool Locate(const QString &Field, const QVariant &Value);

    // The current row's values (the edit buffer while editing). An unknown field or a dataset without a
    // current row throws DataError.
    QVariant Value(const QString &Field) const;
    QVariant Value(int Field) const;
    bool IsNull(const QString &Field) const { return Value(Field).isNull(); }
    QString AsString(const QString &Field) const;
    int AsInteger(const QString &Field) const;  // null reads 0; text that is no number throws
    double AsFloat(const QString &Field) const; // null reads 0; text that is no number throws
    // Writes into the edit buffer (Edit or Insert state), converted to the field's type.
    void SetValue(const QString &Field, const QVariant &Value);
    void SetValue(int Field, const QVariant &Value);

    // A visible row's value for grids; Row counts from 0.
    QVariant ValueAt(int Row, int Field) const;

    void Edit();
    void Append();
    void Post();
    void Cancel();
    // Removes the current row; only for datasets without a table (the system never deletes table rows).
    void Delete();

    // Adds rows that are already stored (the data module wrote them in one statement) at the end, without
    // writing anything; the cursor stays where it was.
    void AppendStored(const QList<QVariantList> &Rows);

    // Cached updates: an edited row that is posted keeps its change here, marked as modified, until the data
    // module writes all modified rows back at once (one statement instead of one per row). Appends still
    // write at once.
    void SetCachedUpdates(bool Value) { m_cachedUpdates = Value; }
    bool CachedUpdates() const { return m_cachedUpdates; }
    // The modified rows, each with all its fields, in row order.
    QList<QVariantList> ModifiedRows() const;
    bool Modified() const { return !m_modified.isEmpty(); }
    // Called once the modified rows are stored.
    void ClearModified() { m_modified.clear(); }

    QString Filter() const { return m_filterText; }
    void SetFilter(const QString &Text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool Value);

signals:
    // Everything may have changed (new rows, filter, structure).
    void AboutToReset();
    void Reset();
    void RowAboutToBeAppended(int Row);
    void RowAppended(int Row);
    void RowAboutToBeRemoved(int Row);
    void RowRemoved(int Row);
    void RowChanged(int Row);
    void CursorMoved(int Row);

private:
    void RequireCurrentRow() const;
    void RequireEditing() const;
    int RequireField(const QString &Field) const;
    QVariant Converted(int Field, const QVariant &Value) const;
    void ApplyFilter(); // rebuilds the visible rows, cursor on the first
    bool RowVisible(const QVariantList &Row) const;
    void PostPending(); // moving the cursor posts an open edit first
    bool StopOnEmpty(); // posts, and on an empty dataset puts the cursor at both ends
    void SetCursor(int Pos);

    QString m_name;
    QList<DatasetField> m_fields;
    QHash<QString, int> m_fieldIndex;
    QList<QVariantList> m_rows;
    QList<int> m_visible; // indexes into m_rows, in order
    int m_pos = 0;        // index into m_visible
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    QVariantList m_buffer;

    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<RowFilter> m_filter;

    bool m_cachedUpdates = false;
    QSet<int> m_modified; // indexes into m_rows

    DatasetLink *m_link = nullptr;
    QString m_selectText;
    QString m_table;
    QStringList m_keyFields;
};

} // namespace lumir
