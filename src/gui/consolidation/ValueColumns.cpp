/*
 * Builds the GridTables the consolidation windows show and lays out their columns. ScopeTable
 * keeps the scope's unit order, so CurrentScopeUnit, SelectedScopeUnits and RebindScopeList can
 * map a list row straight to Scope.Units[row] and back by key. StoredReportGrid turns a stored
 * report's 1-based cells into rows of label, number and values. ShowValueColumns names value field
 * c after its position and places Captions[c - 1] over it, then widens each column to fit its
 * longest caption line.
 */
#include "ValueColumns.h"

#include "dialogs/BandHeader.h"
#include "dialogs/GridTableModel.h"
#include "dialogs/ListGrid.h"
#include "report/ReportNames.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace lumir {

namespace {

// An empty cell is an invalid value, as in the result table's records.
QVariant NumberOrNull(const std::optional<double> &Value)
{
    return Value ? QVariant(*Value) : QVariant();
}

int ScopeRowOf(const ReportScope &Scope, const QString &Unit)
{
    // The first unit with the key wins; -1 means no such unit, and RebindScopeList then leaves the
    // cursor where binding put it.
    for (std::size_t r = 0; r < Scope.Units.size(); ++r)
        if (Scope.Units[r].Key == Unit)
            return int(r);
    return -1;
}

} // namespace

ListGrid *ScopeListGrid(QWidget *Parent, int Width)
{
    GridColumn valid{QStringLiteral("VALID"), QStringLiteral("Зөв"), 30, GridColumn::Show::Check};
    valid.Ticked = 1;
    valid.Clear = 2;
    GridColumn org{QStringLiteral("USERORG"), QStringLiteral("Байгууллага"), Width - 70};
    // The name column stretches, so Width - 70 is only its starting width.
    org.Stretch = true;
    auto *grid = new ListGrid(Parent, {valid, org});
    grid->setObjectName(QStringLiteral("GridOrgName"));
    grid->setFixedWidth(Width);
    return grid;
}

GridTable ScopeTable(const ReportScope &Scope)
{
    GridTable t;
    t.Fields = {QStringLiteral("USERKEY"), QStringLiteral("USERORG"), QStringLiteral("REGIONSH"),
                QStringLiteral("VALID")};
    t.Rows.reserve(qsizetype(Scope.Units.size()));
    for (const ScopeUnit &u : Scope.Units)
        t.Rows.push_back({u.Key, u.Name, u.OrgType, u.Valid});
    return t;
}

QString CurrentScopeUnit(const ListGrid *Grid, const ReportScope &Scope)
{
    const int row = Grid->CurrentRow();
    // A row outside the scope, or no current row (-1), gives an empty key rather than reading past
    // Units.
    return row >= 0 && row < int(Scope.Units.size()) ? Scope.Units[std::size_t(row)].Key : QString();
}

QStringList SelectedScopeUnits(const ListGrid *Grid, const ReportScope &Scope)
{
    QStringList units;
    for (const QModelIndex &row : Grid->selectionModel()->selectedRows())
        if (row.row() >= 0 && row.row() < int(Scope.Units.size()))
            units << Scope.Units[std::size_t(row.row())].Key;
    // The cursor's unit stands in only when no row is selected, so a single click still names one
    // unit.
    if (units.isEmpty())
        if (const QString current = CurrentScopeUnit(Grid, Scope); !current.isEmpty())
            units << current;
    return units;
}

void RebindScopeList(ListGrid *Grid, const GridTable *Table, const ReportScope &Scope, const QString &Current,
                     const QStringList &Selected)
{
    // The cursor and selection are restored after Bind, on the model it has just bound.
    Grid->Bind(Table);
    if (!Current.isEmpty())
        if (const int row = ScopeRowOf(Scope, Current); row >= 0)
            Grid->SetCurrentRow(row);
    // Without a model there are no rows to select.
    if (!Grid->model())
        return;
    // Units are matched by key, so a unit stays highlighted wherever it lands in the newly read
    // scope.
    for (std::size_t r = 0; r < Scope.Units.size(); ++r)
        if (Selected.contains(Scope.Units[r].Key))
            Grid->selectionModel()->select(Grid->model()->index(int(r), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

GridTable StoredReportGrid(const StoredReport &Report)
{
    GridTable t;
    t.Fields = {QStringLiteral("TITLESTR"), QStringLiteral("TITLENUM")};
    const int rows = Report.Values.Rows(), columns = Report.Values.Columns();
    for (int c = 1; c <= columns; ++c)
        t.Fields << ColumnFieldName(c);
    t.Rows.reserve(rows);
    for (int r = 1; r <= rows; ++r) {
        QVariantList v;
        v.reserve(2 + columns);
        // RowTitles counts from 0 and cells from 1, so row r takes title r - 1; a missing title
        // comes out empty, and TITLENUM is r itself.
        v << Report.RowTitles.value(r - 1) << r;
        for (int c = 1; c <= columns; ++c)
            v << NumberOrNull(Report.Values.Cell(r, c));
        t.Rows.push_back(std::move(v));
    }
    return t;
}

void ShowValueColumns(QTableView *Grid, GridTableModel *Model, const GridTable *Source,
                      const std::vector<GridCaption> &Captions, int LabelWidth, int ValueWidth)
{
    QStringList fields = {QStringLiteral("TITLESTR"), QStringLiteral("TITLENUM")};
    QStringList titles = {QStringLiteral("Тайлан"), QStringLiteral("№")};
    QStringList bands = {QString(), QString()};
    // Value field c stands under Captions[c - 1]: a caption's number is the form's column it names, which
    // is not the field when last year's columns stand beside this year's (two captions of one number).
    for (std::size_t c = 0; c < Captions.size(); ++c) {
        const GridCaption &caption = Captions[c];
        fields << ColumnFieldName(int(c) + 1);
        titles << caption.Lower();
        bands << caption.Band;
    }
    Model->SetTable(Source);
    Model->SetColumns(fields, titles);
    Model->SetBands(bands);
    // The header is replaced only once, so calling this again for a new result keeps the same
    // BandHeader.
    if (!dynamic_cast<BandHeader *>(Grid->horizontalHeader()))
        Grid->setHorizontalHeader(new BandHeader(Grid));
    Grid->setModel(Model);
    const QFontMetrics fm(Grid->horizontalHeader()->font());
    for (int i = 0; i < titles.size(); ++i) {
        int widest = 0;
        for (const QString &p : titles[i].split(QLatin1Char('\n')))
            widest = qMax(widest, fm.horizontalAdvance(p));
        // The number column holds up to four digits (row 1000 of the largest form).
        const int base = i == 0 ? LabelWidth : i == 1 ? std::max(35, fm.horizontalAdvance(QStringLiteral("0000")) + 12)
                                                      : ValueWidth;
        // A column is its base width or its longest caption line plus 16, whichever is larger:
        // lines of 60 and 90 pixels over a value base of 100 give max(100, 106) = 106.
        Grid->setColumnWidth(i, qMax(base, widest + 16));
    }
}

} // namespace lumir
