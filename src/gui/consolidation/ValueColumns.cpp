#include "ValueColumns.h"

#include "data/DatasetModel.h"
#include "dialogs/BandHeader.h"
#include "dialogs/DatasetGrid.h"
#include "report/ReportNames.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace lumir {

DatasetGrid *ScopeListGrid(QWidget *Parent, int Width)
{
    GridColumn valid{QStringLiteral("VALID"), QStringLiteral("Зөв"), 30, GridColumn::Show::Check};
    valid.Ticked = 1;
    valid.Clear = 2;
    GridColumn org{QStringLiteral("USERORG"), QStringLiteral("Байгууллага"), Width - 70};
    org.Stretch = true;
    auto *grid = new DatasetGrid(Parent, {valid, org});
    grid->setObjectName(QStringLiteral("GridOrgName"));
    grid->setFixedWidth(Width);
    return grid;
}

QStringList SelectedScopeUnits(const QTableView *Grid, Dataset &Clients)
{
    QStringList units;
    const int key = Clients.FieldIndex(QStringLiteral("USERKEY"));
    for (const QModelIndex &row : Grid->selectionModel()->selectedRows())
        units << Clients.ValueAt(row.row(), key).toString();
    if (units.isEmpty() && !Clients.IsEmpty())
        units << Clients.AsString(QStringLiteral("USERKEY"));
    return units;
}

void RebindScopeList(DatasetGrid *Grid, Dataset &Clients, const QString &Current, const QStringList &Selected)
{
    Grid->Unbind();
    if (!Current.isEmpty())
        Clients.Locate(QStringLiteral("USERKEY"), Current);
    Grid->Bind(&Clients);
    const int key = Clients.FieldIndex(QStringLiteral("USERKEY"));
    if (key < 0 || !Grid->model())
        return;
    for (int r = 0; r < Clients.RecordCount(); ++r)
        if (Selected.contains(Clients.ValueAt(r, key).toString()))
            Grid->selectionModel()->select(Grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ShowValueColumns(QTableView *Grid, DatasetModel *Model, Dataset *Source, const std::vector<GridCaption> &Captions,
                      int LabelWidth, int ValueWidth)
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
    Model->SetSource(Source);
    Model->SetColumns(fields, titles);
    Model->SetBands(bands);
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
        Grid->setColumnWidth(i, qMax(base, widest + 16));
    }
}

} // namespace lumir
