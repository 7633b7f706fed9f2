#pragma once
// A read-only grid over a dataset, as our list dialogs show one: chosen columns with titles and widths,
// check-box columns driven by a pair of values, word-wrapped two-line rows, codes that are not repeated
// under an equal code, a title row on a gradient, whole-row selection. The grid's current row is the
// dataset's current record, so a dialog's choice is simply where the dataset stands when it closes.
// Being replaced by ListGrid (a grid over a plain table value); it stays while windows still show datasets.

#include "ListGrid.h"

#include <QTableView>

namespace lumir {

class Dataset;
class DatasetModel;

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
    void FindNext();

    QList<GridColumn> m_columns;
    DatasetModel *m_model;
    GridPresentation *m_shown;
    bool m_find = false;
    QString m_lastFind;
};

} // namespace lumir
