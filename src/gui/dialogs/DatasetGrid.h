#pragma once
// A read-only grid over a dataset, as our list dialogs show one: chosen columns with titles and widths,
// check-box columns driven by a pair of values, word-wrapped two-line rows, codes that are not repeated
// under an equal code, a title row on a gradient, whole-row selection. The grid's current row is the
// dataset's current record, so a dialog's choice is simply where the dataset stands when it closes.

#include <QIdentityProxyModel>
#include <QTableView>

namespace lumir {

class Dataset;
class DatasetModel;

struct GridColumn {
    enum class Show { Text, Number, Check };
    QString Field;
    QString Title;
    int Width = 0; // 0: the grid's default width
    Show As = Show::Text;
    QVariant Ticked = 1;       // Check: the value shown ticked
    QVariant Clear = 0;        // Check: the value shown clear; any other value shows half ticked
    bool RepeatHidden = false; // a value equal to the one in the row above is left empty
    bool Stretch = false;      // takes the width the other columns leave
};

// What the grid shows for the dataset's values.
class GridPresentation : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit GridPresentation(QObject *Parent) : QIdentityProxyModel(Parent) {}
    void SetColumns(const QList<GridColumn> &Columns) { m_columns = Columns; }
    // Row numbers in the row indicator on every Nth row only (0: on every row).
    void SetNumberEvery(int N) { m_numberEvery = N; }

    QVariant data(const QModelIndex &Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    QList<GridColumn> m_columns;
    int m_numberEvery = 0;
};

class DatasetGrid : public QTableView {
    Q_OBJECT
public:
    DatasetGrid(QWidget *Parent, const QList<GridColumn> &Columns);

    // Shows Source from its current record on; the grid then moves the dataset's cursor.
    void Bind(Dataset *Source);
    void Unbind();
    Dataset *Bound() const;

    // Every row Lines text lines high, wrapping the text columns.
    void SetRowLines(int Lines);
    void SetNumberEvery(int N);
    // Ctrl+F asks for a text and moves to the next row that holds it.
    void EnableFind();

signals:
    void RowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void ApplyWidths();
    void FindNext();

    QList<GridColumn> m_columns;
    DatasetModel *m_model;
    GridPresentation *m_shown;
    bool m_find = false;
    QString m_lastFind;
};

} // namespace lumir
