#include "ValueColumns.h"

#include "data/DatasetModel.h"
#include "dialogs/BandHeader.h"
#include "dialogs/DatasetGrid.h"
#include "report/ReportNames.h"

#include <QHeaderView>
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

void ShowValueColumns(QTableView *Grid, DatasetModel *Model, Dataset *Source, const std::vector<GridCaption> &Captions,
                      int LabelWidth, int ValueWidth)
{
    QStringList fields = {QStringLiteral("TITLESTR"), QStringLiteral("TITLENUM")};
    QStringList titles = {QStringLiteral("Тайлан"), QStringLiteral("№")};
    QStringList bands = {QString(), QString()};
    for (const GridCaption &caption : Captions) {
        fields << ColumnFieldName(caption.Number);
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
