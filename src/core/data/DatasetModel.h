#pragma once
// Shows a Dataset in a Qt item view. By default every field is a column titled by its name; a window may
// pick the fields and give them titles. An edit in the view goes through the dataset's Edit/SetValue/Post,
// so rows of a dataset read from a table are written back; a write that fails is reported through
// WriteFailed and the cell keeps its old value.

#include "sql/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace lumir {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset *Source = nullptr, QObject *Parent = nullptr);

    Dataset *Source() const { return m_source; }
    void SetSource(Dataset *Source);

    // The fields to show, in order, and their titles (the field name where a title is missing).
    // An empty list shows every field.
    void SetColumns(const QStringList &Fields, const QStringList &Titles = {});
    // The bands over the columns (see GridCaption: GridBandRole), in the order of the columns; empty: none.
    void SetBands(const QStringList &Bands);
    QString ColumnField(int Column) const;
    int FieldColumn(const QString &Field) const; // -1 when the field is not shown

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool Value) { m_readOnly = Value; }
    // Fields that stay read-only in an editable model.
    void SetReadOnlyFields(const QStringList &Fields);

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

signals:
    void WriteFailed(const QString &Message);

private:
    void Rebuild(); // maps the columns onto the dataset's fields
    int FieldOf(int Column) const { return Column >= 0 && Column < m_map.size() ? m_map[Column] : -1; }

    QPointer<Dataset> m_source;
    QStringList m_fields;
    QStringList m_titles;
    QStringList m_bands;
    QStringList m_readOnlyFields;
    QList<int> m_map; // column -> field index in the dataset
    bool m_readOnly = false;
};

} // namespace lumir
