#pragma once
// A read-only grid over a GridTable, as our list dialogs show one: chosen columns with titles and widths,
// check-box columns driven by a pair of values, word-wrapped two-line rows, codes that are not repeated
// under an equal code, a title row on a gradient, whole-row selection. A dialog's choice is the grid's
// current row when it closes.

#include <QIdentityProxyModel>
#include <QTableView>

namespace lumir {

struct GridTable;
class GridTableModel;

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

// What the grid shows for the table's values.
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

class ListGrid : public QTableView {
    Q_OBJECT
public:
    ListGrid(QWidget *Parent, const QList<GridColumn> &Columns);

    // Shows Table (nullptr: nothing) with its first row current. The table must outlive the binding; after
    // changing it, bind it again (or call Refresh) so that the grid shows the change.
    void Bind(const GridTable *Table);
    void Unbind() { Bind(nullptr); }
    const GridTable *Bound() const;
    void Refresh();

    // The current row of the table, -1 when there is none.
    int CurrentRow() const;
    // Makes Row current and scrolls it into the middle of the grid; a row out of range clears the choice.
    void SetCurrentRow(int Row);

    // Every row Lines text lines high, wrapping the text columns.
    void SetRowLines(int Lines);
    void SetNumberEvery(int N);
    // Ctrl+F asks for a text and moves to the next row that holds it.
    void EnableFind();

signals:
    void RowDoubleClicked();
    void CurrentRowChanged(int Row);

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void FindNext();

    QList<GridColumn> m_columns;
    GridTableModel *m_model;
    GridPresentation *m_shown;
    bool m_find = false;
    QString m_lastFind;
};

} // namespace lumir
