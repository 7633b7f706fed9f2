#include "ValueColumns.h"

#include "data/DatasetModel.h"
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

void ShowValueColumns(QTableView *Grid, DatasetModel *Model, Dataset *Source, const QStringList &Captions,
                      int LabelWidth, int ValueWidth)
{
    QStringList fields = {QStringLiteral("TITLESTR"), QStringLiteral("TITLENUM")};
    QStringList titles = {QStringLiteral("Тайлан"), QStringLiteral("№")};
    for (int c = 1; c <= Captions.size(); ++c) {
        fields << ColumnFieldName(c);
        const QString caption = Captions.value(c - 1);
        titles << (caption.isEmpty() ? ColumnFieldName(c)
                                     : QString(caption).replace(QLatin1Char('|'), QLatin1Char('\n')));
    }
    Model->SetSource(Source);
    Model->SetColumns(fields, titles);
    Grid->setModel(Model);
    QHeaderView *header = Grid->horizontalHeader();
    const QFontMetrics fm(header->font());
    qsizetype lines = 1;
    for (int i = 0; i < titles.size(); ++i) {
        const QStringList parts = titles[i].split(QLatin1Char('\n'));
        lines = qMax(lines, parts.size());
        int widest = 0;
        for (const QString &p : parts)
            widest = qMax(widest, fm.horizontalAdvance(p));
        const int base = i == 0 ? LabelWidth : i == 1 ? 35 : ValueWidth;
        Grid->setColumnWidth(i, qMax(base, widest + 16));
    }
    header->setFixedHeight(int(lines) * fm.lineSpacing() + 10);
}

QString CaptionLine(const QStringList &Captions, int Column)
{
    const QString caption = Captions.value(Column - 1);
    return caption.isEmpty() ? ColumnFieldName(Column) : QString(caption).replace(QLatin1Char('|'), QLatin1Char(' '));
}

} // namespace lumir
