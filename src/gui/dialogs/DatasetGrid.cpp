/*
 * Builds a read-only grid over a Dataset. A DatasetModel reads the chosen fields, a
 * GridPresentation on top applies the column rules, and the view is dressed and sized by the
 * helpers shared with ListGrid. Bind puts the grid on the dataset's record, and choosing a row
 * moves the dataset to it.
 */
#include "DatasetGrid.h"

#include "ModalRunner.h"
#include "data/DatasetModel.h"
#include "foundation/NolCore.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>

namespace lumir {

DatasetGrid::DatasetGrid(QWidget *Parent, const QList<GridColumn> &Columns)
    : QTableView(Parent), m_columns(Columns), m_model(new DatasetModel(nullptr, this)),
      m_shown(new GridPresentation(this))
{
    QStringList fields, titles;
    for (const GridColumn &c : Columns) {
        fields << c.Field;
        titles << c.Title;
    }
    m_model->SetColumns(fields, titles);
    m_model->SetReadOnly(true);
    m_shown->SetColumns(Columns);
    m_shown->setSourceModel(m_model);
    setModel(m_shown);
    DressListView(*this, Columns);
    SetRowLines(1);
    ApplyColumnWidths(*this, m_columns);

    connect(this, &QTableView::doubleClicked, this, &DatasetGrid::RowDoubleClicked);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &Current) {
        // Record numbers count from 1 and rows from 0, so row 4 is record 5. The dataset is moved
        // only when it stands elsewhere, which skips the echo after Bind has set the row from the
        // record itself.
        if (Dataset *d = Bound(); d && Current.isValid() && d->RecNo() != Current.row() + 1)
            d->SetRecNo(Current.row() + 1);
    });
}

void DatasetGrid::Bind(Dataset *Source)
{
    m_model->SetSource(Source);
    ApplyColumnWidths(*this, m_columns);
    // A record number of 0 or less means there is no current record, and then no row is made
    // current.
    if (Source && Source->RecNo() > 0) {
        const QModelIndex current = m_shown->index(Source->RecNo() - 1, 0);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(current, QAbstractItemView::PositionAtCenter);
    }
}

void DatasetGrid::Unbind()
{
    m_model->SetSource(nullptr);
}

Dataset *DatasetGrid::Bound() const
{
    return m_model->Source();
}

void DatasetGrid::SetRowLines(int Lines)
{
    setWordWrap(Lines > 1);
    // The height is the line spacing for each line plus 6 pixels: with 16-pixel spacing, 2 lines
    // give 38.
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * Lines + 6);
}

void DatasetGrid::SetNumberEvery(int N)
{
    m_shown->SetNumberEvery(N);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for four digits and 8 pixels of margin; GridPresentation decides which rows
    // carry a number.
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
}

void DatasetGrid::EnableFind()
{
    m_find = true;
}

void DatasetGrid::keyPressEvent(QKeyEvent *Event)
{
    if (m_find && Event->matches(QKeySequence::Find)) {
        FindNext();
        return;
    }
    QTableView::keyPressEvent(Event);
}

void DatasetGrid::FindNext()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("AskFind"));
    ask.setWindowTitle(QStringLiteral("Хайх"));
    ask.setLabelText(QStringLiteral("Хайх үг:"));
    ask.setTextValue(m_lastFind);
    ask.setOkButtonText(QStringLiteral("&Хайх"));
    ask.setCancelButtonText(QStringLiteral("&Болих"));
    if (RunModal(ask) != QDialog::Accepted || ask.textValue().trimmed().isEmpty())
        return;
    m_lastFind = ask.textValue();
    const QString wanted = TrimLower(m_lastFind);
    const int rows = m_model->rowCount();
    // Starts below the current row and wraps, so with 10 rows and row 7 current it tries 8, 9,
    // then 0 to 7; with no rows it finds nothing.
    const int start = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
    for (int step = 0; step < rows; ++step) {
        const int row = (start + step) % rows;
        for (int col = 0; col < m_model->columnCount(); ++col) {
            // Reads the model beneath the presentation, so codes blanked under an equal code still
            // match. Moving the current row also moves the dataset.
            if (TextLower(m_model->index(row, col).data().toString()).contains(wanted)) {
                setCurrentIndex(m_shown->index(row, 0));
                return;
            }
        }
    }
}

} // namespace lumir
