#include "StoredReport.h"

#include "foundation/NolCore.h"
#include "report/ReportNames.h"

namespace lumir {

std::vector<FormulaTitle> ReadFormulaTitles(TAppDB &Db, int FormKey, int Type)
{
    std::vector<FormulaTitle> titles;
    if (!Db.BaseReportTitle(FormKey, Type))
        return titles;
    Dataset &d = Db.TviewTitle();
    for (d.First(); !d.Eof(); d.Next())
        titles.push_back({d.AsInteger(QStringLiteral("TITLENUM")), d.AsString(QStringLiteral("TITLEFRML"))});
    return titles;
}

QString GeneratedRowTitle(int Row) { return QString::number(Row) + QStringLiteral("-р мөр"); }

std::optional<StoredReport> ReadStoredReport(TAppDB &Db, const ReportInfo &Form, const QString &User)
{
    StoredReport report;
    report.Info.Assign(&Form);
    const int rows = report.Info.Row(), columns = report.Info.Column();
    report.Values = EntryGrid(rows, columns);

    report.ColumnTitles = QStringList(columns);
    if (Db.BaseReportTitle(Form.Key(), 1)) {
        Dataset &d = Db.TviewTitle();
        for (d.First(); !d.Eof(); d.Next()) {
            const int n = d.AsInteger(QStringLiteral("TITLENUM"));
            report.ColumnFormulas.push_back({n, d.AsString(QStringLiteral("TITLEFRML"))});
            // Titles of columns the form does not have name nothing.
            if (n >= 1 && n <= columns)
                report.ColumnTitles[n - 1] = d.AsString(QStringLiteral("TITLESTR"));
        }
    }
    report.RowFormulas = ReadFormulaTitles(Db, Form.Key(), 2);
    if (!Db.BaseReportOpen(report.Info, User))
        return std::nullopt;

    report.RowTitles.reserve(rows);
    for (int r = 1; r <= rows; ++r)
        report.RowTitles << GeneratedRowTitle(r);
    // Each row takes the first record stored for its number, wherever it stands in the sheet: a sheet
    // with a gap, or with rows appended behind the others, still shows every stored row. Records whose
    // number is not a row of the form are not shown.
    Dataset &sheet = Db.TviewSheet();
    const int num = sheet.FieldIndex(QStringLiteral("TITLENUM"));
    const int str = sheet.FieldIndex(QStringLiteral("TITLESTR"));
    std::vector<int> valueField(columns + 1, -1);
    for (int c = 1; c <= columns; ++c)
        valueField[c] = sheet.FieldIndex(ColumnFieldName(c));
    std::vector<bool> seen(rows + 1, false);
    for (int i = 0; i < sheet.RecordCount(); ++i) {
        const int r = sheet.ValueAt(i, num).toInt();
        if (r < 1 || r > rows || seen[r])
            continue;
        seen[r] = true;
        report.RowTitles[r - 1] = sheet.ValueAt(i, str).toString();
        for (int c = 1; c <= columns; ++c) {
            if (valueField[c] < 0)
                continue;
            const QVariant v = sheet.ValueAt(i, valueField[c]);
            if (!v.isNull())
                report.Values.SetValue(r, c, v.toDouble());
        }
    }
    sheet.First();
    return report;
}

} // namespace lumir
