/*
 * Lets the user settle copies whose forms changed on the server while the user worked offline.
 * Browse stores the caller's Routes, and Reload fills the list from Routes.Read. Each list row
 * shown runs ShowConflict, which lays out the copy's grid and marks every differing cell with both
 * values. Keep and Take call the matching route for the current form and reload the list when it
 * reports success, leaving the window open. Edit records the form key and closes; Browse returns
 * that key, or 0 when the window closed another way.
 */
#include "ConflictWindow.h"

#include "app/AppTexts.h"
#include "report/EntryText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace lumir {

namespace {

// A differing cell stands out from the grid whatever the program's colours are.
const QColor MarkedBackground(255, 214, 153);

// Only the count of differing cells, used in the list entry and in the summary line.
QString CellsText(const CopyConflict &C)
{
    return QStringLiteral("%1 нүд ялгаатай").arg(C.Cells.size());
}

} // namespace

ConflictWindow::ConflictWindow(QWidget *Owner) : ToolDialog(Owner, QSize(820, 520))
{
    setObjectName(QStringLiteral("ConflictWindow"));
    setWindowTitle(QStringLiteral("Зөрчил"));

    TitleLegend = new QLabel(QStringLiteral("Эдгээр тайланг сервер дээр таныг холбоогүй ажиллах хооронд өөрчилсөн "
                                            "тул хуулбарын утгыг хадгалаагүй. Ялгаатай нүдэнд серверийн утга, "
                                            "дараа нь хуулбарын утга харагдана. Тайлан бүрээр алийг үлдээхээ "
                                            "сонгоно уу."),
                             this);
    TitleLegend->setObjectName(QStringLiteral("TitleLegend"));
    TitleLegend->setWordWrap(true);

    ListConflicts = new QListWidget(this);
    ListConflicts->setObjectName(QStringLiteral("ListConflicts"));
    ListConflicts->setFixedWidth(230);
    ListConflicts->setWordWrap(true);
    ListConflicts->setSpacing(3);

    GridConflict = new QTableWidget(this);
    GridConflict->setObjectName(QStringLiteral("GridConflict"));
    GridConflict->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridConflict->setSelectionMode(QAbstractItemView::SingleSelection);
    GridConflict->setTabKeyNavigation(false); // Tab goes on to the choices, the arrows move in the grid
    GridConflict->horizontalHeader()->setDefaultSectionSize(96);
    GridConflict->setStyleSheet(QStringLiteral("QTableWidget { background: white; color: black; }"));

    TitleCells = new QLabel(this);
    TitleCells->setObjectName(QStringLiteral("TitleCells"));

    BttnKeep = DialogButton("BttnKeep", QStringLiteral("&Минийхийг үлдээх"), -1, QSize(170, 25));
    BttnTake = DialogButton("BttnTake", QStringLiteral("&Серверийнхийг авах"), -1, QSize(170, 25));
    BttnEdit = DialogButton("BttnEdit", QStringLiteral("&Засах"), -1, QSize(121, 25));
    BttnClose = DialogButton("BttnClose", texts::ButtonClose(), ModalClose, QSize(121, 25));
    // The three choices keep the window open: they are routed here, not closing buttons.
    for (QPushButton *b : {BttnKeep, BttnTake, BttnEdit})
        disconnect(b, &QPushButton::clicked, this, nullptr);
    BttnKeep->setToolTip(QStringLiteral("Хуулбарын утгыг үлдээж, дараагийн илгээлтээр сервер рүү илгээнэ"));
    BttnTake->setToolTip(QStringLiteral("Хуулбарын утгыг серверийн утгаар солино"));
    BttnEdit->setToolTip(QStringLiteral("Тайланг хуулбар дээр засварлах цонхонд нээнэ"));
    connect(BttnKeep, &QPushButton::clicked, this, &ConflictWindow::KeepChosen);
    connect(BttnTake, &QPushButton::clicked, this, &ConflictWindow::TakeChosen);
    connect(BttnEdit, &QPushButton::clicked, this, &ConflictWindow::EditChosen);
    for (QPushButton *b : {BttnKeep, BttnTake, BttnEdit, BttnClose})
        ButtonKeys(b, BttnClose);
    // The list's current row drives the grid; Reload blocks this signal while it refills the list
    // and then calls ShowConflict itself.
    connect(ListConflicts, &QListWidget::currentRowChanged, this, &ConflictWindow::ShowConflict);

    auto *right = new QVBoxLayout;
    right->addWidget(GridConflict, 1);
    right->addWidget(TitleCells);
    auto *middle = new QHBoxLayout;
    middle->addWidget(ListConflicts);
    middle->addLayout(right, 1);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(10, 10, 10, 10);
    all->addWidget(TitleLegend);
    all->addLayout(middle, 1);
    all->addLayout(ButtonRow({BttnKeep, BttnTake, BttnEdit, BttnClose}, 12));
    RememberSize(objectName());
}

QString ConflictWindow::PairText(const std::optional<double> &Server, const std::optional<double> &Mine)
{
    // The server value comes first, then the copy's, with a dash for a missing one; ShowConflict's
    // summary line names the two in that order.
    const auto shown = [](const std::optional<double> &V) { return V ? EntryValueText(V) : QStringLiteral("—"); };
    return shown(Server) + QStringLiteral("  |  ") + shown(Mine);
}

int ConflictWindow::Browse(const QColor &Colour, Routes R)
{
    SetBackground(Colour);
    m_routes = std::move(R);
    // Stays 0, meaning no form to edit, unless EditChosen sets a key.
    m_edit = 0;
    Reload(0);
    ListConflicts->setFocus();
    ShowModal();
    // The routes are dropped once the window closes, so no callback is kept between runs.
    m_routes = {};
    return m_edit;
}

int ConflictWindow::CurrentForm() const
{
    const int row = ListConflicts->currentRow();
    // Gives 0 when no row is current; the choice handlers treat any key not above 0 as no form.
    return row >= 0 && row < int(m_conflicts.size()) ? m_conflicts[std::size_t(row)].FormKey : 0;
}

std::vector<std::pair<int, int>> ConflictWindow::MarkedCells() const
{
    std::vector<std::pair<int, int>> out;
    for (int r = 0; r < GridConflict->rowCount(); ++r)
        for (int c = 0; c < GridConflict->columnCount(); ++c)
            if (const QTableWidgetItem *item = GridConflict->item(r, c); item && item->data(Qt::UserRole).toBool())
                out.emplace_back(r + 1, c + 1);
    return out;
}

void ConflictWindow::Reload(int KeepForm)
{
    // Read again on each reload, so a form settled through Keep or Take drops out once Read stops
    // returning it; without Read the list is empty.
    m_conflicts = m_routes.Read ? m_routes.Read() : std::vector<CopyConflict>{};
    // Blocks currentRowChanged while the list is rebuilt, setCurrentRow below included, so the
    // grid is drawn only once, by the explicit call.
    const QSignalBlocker quiet(ListConflicts);
    ListConflicts->clear();
    int current = 0;
    for (std::size_t i = 0; i < m_conflicts.size(); ++i) {
        const CopyConflict &c = m_conflicts[i];
        ListConflicts->addItem(c.Title + QStringLiteral("\n") + CellsText(c));
        // The row of KeepForm becomes current if it is listed, otherwise the first row; if several
        // rows match, the last one wins.
        if (c.FormKey == KeepForm)
            current = int(i);
    }
    if (m_conflicts.empty()) {
        // -1 clears the grid and disables the three choices.
        ShowConflict(-1);
        return;
    }
    ListConflicts->setCurrentRow(current);
    ShowConflict(current);
}

void ConflictWindow::ShowConflict(int Index)
{
    const bool any = Index >= 0 && Index < int(m_conflicts.size());
    for (QPushButton *b : {BttnKeep, BttnTake, BttnEdit})
        b->setEnabled(any);
    GridConflict->clear();
    if (!any) {
        GridConflict->setRowCount(0);
        GridConflict->setColumnCount(0);
        TitleCells->setText(QStringLiteral("Зөрчилтэй тайлан алга."));
        return;
    }
    const CopyConflict &c = m_conflicts[std::size_t(Index)];
    const EntryGrid &mine = c.Mine;
    GridConflict->setRowCount(mine.Rows());
    // The grid takes its size from the copy's own values, not from the form's titles.
    GridConflict->setColumnCount(mine.Columns());
    // Numbers as the form numbers its rows and columns; the titles behind them as hints.
    const auto titles = [&](int Kind) {
        return m_routes.Titles ? m_routes.Titles(c.FormKey, Kind) : std::vector<FormTitleRow>{};
    };
    // Kind 1 asks for column titles and kind 2 for row titles; when a title list is shorter than
    // the grid, the remaining headers get no hint.
    const std::vector<FormTitleRow> columns = titles(1), rows = titles(2);
    for (int col = 0; col < mine.Columns(); ++col) {
        auto *h = new QTableWidgetItem(QString::number(col + 1));
        if (std::size_t(col) < columns.size())
            h->setToolTip(columns[std::size_t(col)].Text);
        GridConflict->setHorizontalHeaderItem(col, h);
    }
    for (int row = 0; row < mine.Rows(); ++row) {
        auto *h = new QTableWidgetItem(QString::number(row + 1));
        if (std::size_t(row) < rows.size())
            h->setToolTip(rows[std::size_t(row)].Text);
        GridConflict->setVerticalHeaderItem(row, h);
        for (int col = 0; col < mine.Columns(); ++col)
            GridConflict->setItem(row, col, new QTableWidgetItem(EntryValueText(mine.Cell(row + 1, col + 1))));
    }
    QTableWidgetItem *first = nullptr;
    for (const ConflictCell &cell : c.Cells) {
        // The form numbers its cells from 1, the grid from 0.
        QTableWidgetItem *item = GridConflict->item(cell.Row - 1, cell.Column - 1);
        // A conflict cell outside the copy's grid has no item and is skipped.
        if (!item)
            continue;
        item->setText(PairText(cell.Server, cell.Unit));
        item->setToolTip(QStringLiteral("Сервер: %1\nХуулбар: %2")
                             .arg(cell.Server ? EntryValueText(cell.Server) : QStringLiteral("хоосон"),
                                  cell.Unit ? EntryValueText(cell.Unit) : QStringLiteral("хоосон")));
        item->setBackground(MarkedBackground);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        // The flag MarkedCells reads, independent of the cell's text and colours.
        item->setData(Qt::UserRole, true);
        if (!first)
            first = item;
    }
    GridConflict->resizeColumnsToContents();
    // resizeColumnsToContents can make a column of short values narrower than 64 pixels; this
    // keeps every column at least that wide.
    for (int col = 0; col < GridConflict->columnCount(); ++col)
        GridConflict->setColumnWidth(col, std::max(GridConflict->columnWidth(col), 64));
    // The first difference in sight, not selected: a selected cell would hide its mark.
    GridConflict->setCurrentItem(nullptr);
    if (first)
        GridConflict->scrollToItem(first, QAbstractItemView::PositionAtCenter);
    // When c.Server is false, a note is added that the server holds no values for this form.
    TitleCells->setText(CellsText(c) + QStringLiteral(" (серверийн утга  |  хуулбарын утга); серверийн хувилбар ") +
                        QString::number(c.ServerVersion) +
                        (c.Server ? QString() : QStringLiteral(", сервер дээр утга хадгалаагүй")));
}

void ConflictWindow::keyPressEvent(QKeyEvent *Event)
{
    // Only F1 without modifiers is handled here, reported through HelpWanted; every other key goes
    // to the dialog's own handling.
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        Event->accept();
        emit HelpWanted();
        return;
    }
    ToolDialog::keyPressEvent(Event);
}

void ConflictWindow::KeepChosen()
{
    // The list reloads only when Keep reports success; on failure it stays as it is.
    if (const int form = CurrentForm(); form > 0 && m_routes.Keep && m_routes.Keep(form))
        Reload(0);
}

void ConflictWindow::TakeChosen()
{
    const int form = CurrentForm();
    if (form <= 0 || !m_routes.Take)
        return;
    // A CurrentForm above 0 means currentRow lies within m_conflicts, so this index is in range.
    const QString title = m_conflicts[std::size_t(ListConflicts->currentRow())].Title;
    // Take overwrites what was entered on the copy, so it asks before calling the route; answering
    // no leaves everything as it was.
    if (!AskYesNo(this, QStringLiteral("AskTakeServer"), windowTitle(),
                  QStringLiteral("«%1» тайлангийн хуулбар дахь утгууд серверийн утгаар солигдох бөгөөд хуулбар "
                                 "дээр оруулсан утгууд устана. Үргэлжлүүлэх үү?")
                      .arg(title)))
        return;
    if (m_routes.Take(form))
        Reload(0);
}

void ConflictWindow::EditChosen()
{
    if (const int form = CurrentForm(); form > 0) {
        m_edit = form;
        // Closes the window with ModalOk, and Browse hands m_edit back to the caller.
        done(ModalOk);
    }
}

} // namespace lumir
