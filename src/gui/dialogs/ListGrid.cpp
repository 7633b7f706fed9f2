/*
 * Holds the pieces the list grids share. A presentation proxy turns raw values into check boxes,
 * blanks repeated codes, aligns cells and numbers every Nth row; a delegate draws a check box
 * alone; helpers dress a view and set its column widths. ListGrid stacks these over a
 * GridTableModel and reports its current row by index. Bind and Refresh apply the widths again
 * after the model resets.
 */
#include "ListGrid.h"

#include "GridTable.h"
#include "GridTableModel.h"
#include "ModalRunner.h"
#include "foundation/NolCore.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace lumir {

namespace {

bool SameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}

// Check-box columns show the box alone, in the middle of the cell.
class CheckColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QVariant state = Index.data(Qt::CheckStateRole);
        if (!state.isValid()) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        QStyleOptionViewItem item = Option;
        initStyleOption(&item, Index);
        QStyle *style = item.widget ? item.widget->style() : QApplication::style();
        item.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect indicator = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, item.widget);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, Painter, item.widget);
        QStyleOptionViewItem box = item;
        // The box keeps the style's indicator size but is centred on the whole cell.
        box.rect = QRect(QPoint(0, 0), indicator.size());
        box.rect.moveCenter(Option.rect.center());
        // Clears any check bits the copied option carried, so that only the state read from the
        // model is drawn.
        box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
        switch (state.value<Qt::CheckState>()) {
        case Qt::Checked: box.state |= QStyle::State_On; break;
        case Qt::PartiallyChecked: box.state |= QStyle::State_NoChange; break;
        case Qt::Unchecked: box.state |= QStyle::State_Off; break;
        }
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, Painter, item.widget);
    }
};

} // namespace

QVariant GridPresentation::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.column() >= m_columns.size())
        return QIdentityProxyModel::data(Index, Role);
    const GridColumn &c = m_columns[Index.column()];
    // Every role is worked out from the cell's display value in the model below.
    const QVariant value = QIdentityProxyModel::data(Index, Qt::DisplayRole);
    switch (Role) {
    case Qt::CheckStateRole:
        if (c.As != GridColumn::Show::Check)
            return {};
        if (SameValue(value, c.Ticked))
            return Qt::Checked;
        // A value that matches neither Ticked nor Clear shows a partly checked box: with Ticked 1
        // and Clear 0, a 2 shows partly checked.
        return SameValue(value, c.Clear) ? Qt::Unchecked : Qt::PartiallyChecked;
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Check columns show no text beside the box.
        if (c.As == GridColumn::Show::Check)
            return {};
        // Compares with the raw value above, not the shown one. So a run of three equal codes
        // shows only the first; comparing with the blanked cell would bring the third code back.
        if (c.RepeatHidden && Index.row() > 0 &&
            SameValue(value, QIdentityProxyModel::data(index(Index.row() - 1, Index.column()), Qt::DisplayRole)))
            return {};
        return value;
    case Qt::TextAlignmentRole:
        if (c.As == GridColumn::Show::Check)
            return QVariant::fromValue(Qt::AlignCenter);
        if (c.As == GridColumn::Show::Number)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return QIdentityProxyModel::data(Index, Role);
    }
}

QVariant GridPresentation::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // With N of 5, rows 5, 10 and 15 carry their number and the rest an empty text. N of 0 or less
    // leaves the source's own row captions.
    if (Orientation == Qt::Vertical && Role == Qt::DisplayRole && m_numberEvery > 0)
        return (Section + 1) % m_numberEvery == 0 ? QVariant(Section + 1) : QVariant(QString());
    if (Orientation == Qt::Horizontal && Role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return QIdentityProxyModel::headerData(Section, Orientation, Role);
}

namespace {

void DressListView(QTableView &View, const QList<GridColumn> &Columns)
{
    View.setSelectionBehavior(QAbstractItemView::SelectRows);
    View.setSelectionMode(QAbstractItemView::SingleSelection);
    View.setEditTriggers(QAbstractItemView::NoEditTriggers);
    View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    View.setTabKeyNavigation(false);
    View.setWordWrap(false);
    View.verticalHeader()->setVisible(false);
    View.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    View.horizontalHeader()->setFixedHeight(25);
    View.horizontalHeader()->setHighlightSections(false);
    View.horizontalHeader()->setSectionsClickable(false);
    View.horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The header neither sorts nor highlights, and the last column stretches only if a column asks
    // for it.
    View.horizontalHeader()->setStretchLastSection(false);
    // Titles on a gradient into the active-caption colour.
    View.horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { color: black; padding: 0 4px; border: none;"
                       " border-right: 1px solid rgb(150, 170, 200); border-bottom: 1px solid rgb(150, 170, 200);"
                       " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(235, 241, 250),"
                       " stop:1 rgb(153, 180, 209)); }"));
    for (int i = 0; i < Columns.size(); ++i)
        if (Columns[i].As == GridColumn::Show::Check)
            View.setItemDelegateForColumn(i, new CheckColumnDelegate(&View));
}

void ApplyColumnWidths(QTableView &View, const QList<GridColumn> &Columns)
{
    // Bounded by the header's count, so a view with no columns yet takes no widths; the callers
    // apply them again after each model reset.
    for (int i = 0; i < Columns.size() && i < View.horizontalHeader()->count(); ++i) {
        // Stretch wins over Width, and a width of 0 or less keeps the default.
        if (Columns[i].Stretch)
            View.horizontalHeader()->setSectionResizeMode(i, QHeaderView::Stretch);
        else if (Columns[i].Width > 0)
            View.setColumnWidth(i, Columns[i].Width);
    }
}

} // namespace

ListGrid::ListGrid(QWidget *Parent, const QList<GridColumn> &Columns)
    : QTableView(Parent), m_columns(Columns), m_model(new GridTableModel(nullptr, this)),
      m_shown(new GridPresentation(this))
{
    // Each column's field and title go to the model in order, so proxy column i lines up with
    // GridColumn i.
    QStringList fields, titles;
    for (const GridColumn &c : Columns) {
        fields << c.Field;
        titles << c.Title;
    }
    m_model->SetColumns(fields, titles);
    m_shown->SetColumns(Columns);
    m_shown->setSourceModel(m_model);
    setModel(m_shown);
    DressListView(*this, Columns);
    SetRowLines(1);
    ApplyColumnWidths(*this, m_columns);

    connect(this, &QTableView::doubleClicked, this, &ListGrid::RowDoubleClicked);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &Current) { emit CurrentRowChanged(Current.isValid() ? Current.row() : -1); });
}

void ListGrid::Bind(const GridTable *Table)
{
    m_model->SetTable(Table);
    ApplyColumnWidths(*this, m_columns);
    // A new table starts on its first row, or on none when it is empty.
    SetCurrentRow(0);
}

const GridTable *ListGrid::Bound() const
{
    return m_model->Table();
}

void ListGrid::Refresh()
{
    const int row = CurrentRow();
    m_model->Refresh();
    ApplyColumnWidths(*this, m_columns);
    // Keeps the current row, pulled back to the last row if the table shrank: row 9 of a table now
    // 5 rows long becomes row 4. An empty table, or no current row before, leaves no current row.
    SetCurrentRow(qMin(row, m_model->rowCount() - 1));
}

int ListGrid::CurrentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListGrid::SetCurrentRow(int Row)
{
    // Any row outside the table clears both the current row and the selection.
    if (Row < 0 || Row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex current = m_shown->index(Row, 0);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(current, QAbstractItemView::PositionAtCenter);
}

void ListGrid::SetRowLines(int Lines)
{
    setWordWrap(Lines > 1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * Lines + 6);
}

void ListGrid::SetNumberEvery(int N)
{
    m_shown->SetNumberEvery(N);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
}

void ListGrid::EnableFind()
{
    m_find = true;
}

void ListGrid::keyPressEvent(QKeyEvent *Event)
{
    if (m_find && Event->matches(QKeySequence::Find)) {
        FindNext();
        return;
    }
    QTableView::keyPressEvent(Event);
}

void ListGrid::FindNext()
{
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("AskFind"));
    ask.setWindowTitle(QStringLiteral("Хайх"));
    ask.setLabelText(QStringLiteral("Хайх үг:"));
    ask.setTextValue(m_lastFind);
    ask.setOkButtonText(QStringLiteral("&Хайх"));
    ask.setCancelButtonText(QStringLiteral("&Болих"));
    // Cancelling or a blank text ends the search here and keeps the last search text.
    if (RunModal(ask) != QDialog::Accepted || ask.textValue().trimmed().isEmpty())
        return;
    m_lastFind = ask.textValue();
    const QString wanted = TrimLower(m_lastFind);
    const int rows = m_model->rowCount();
    // Starts below the current row and wraps, so with 10 rows and row 7 current it tries 8, 9,
    // then 0 to 7; an empty table finds nothing.
    const int start = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
    for (int step = 0; step < rows; ++step) {
        const int row = (start + step) % rows;
        for (int col = 0; col < m_model->columnCount(); ++col) {
            // Reads the GridTableModel's display text, so doubles match as their plain decimals,
            // and codes blanked by the proxy still match.
            if (TextLower(m_model->index(row, col).data().toString()).contains(wanted)) {
                setCurrentIndex(m_shown->index(row, 0));
                return;
            }
        }
    }
}

} // namespace lumir
