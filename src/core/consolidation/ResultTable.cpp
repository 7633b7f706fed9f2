/*
 * Holds the consolidation's result rows and writes them out. Clear fixes the number of value
 * fields before rows are appended. Each value carries a filled flag, so Records, Csv and the
 * workbook give an empty cell rather than zero for a field nothing was added to. FieldNames and
 * Records feed grids, Fill loads a dataset, and Csv and ExportResultWorkbook write files, the
 * latter through the ResultRows adapter.
 */
#include "ResultTable.h"

#include "report/ReportNames.h"
#include "report/ReportWorkbook.h"
#include "sql/Dataset.h"

#include <cmath>

namespace lumir {

namespace {

// Shows a table to the workbook writer by reference, so the table must outlive the adapter; here
// the adapter is only built as a temporary inside the writer call.
class ResultRows : public WorkbookRows {
public:
    explicit ResultRows(const ResultTable &Table) : m_table(Table) {}
    int Count() const override { return m_table.RowCount(); }
    QString Label(int Row) const override { return m_table.At(Row).TitleStr; }
    std::optional<int> Number(int Row) const override { return m_table.At(Row).TitleNum; }
    std::optional<double> Value(int Row, int Column) const override { return m_table.At(Row).Value(Column); }

private:
    const ResultTable &m_table;
};

// A spreadsheet opening the file would run a text field that starts like a formula; a leading apostrophe
// makes it plain text there. A field that is a number as it stands (a label "-5") stays as it is.
bool StartsLikeFormula(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    const QChar first = Text.front();
    if (first != QLatin1Char('=') && first != QLatin1Char('+') && first != QLatin1Char('-') &&
        first != QLatin1Char('@') && first != QLatin1Char('\t') && first != QLatin1Char('\r'))
        return false;
    // "-5" parses as a number and stays as it is; "=SUM(A1)" or "-x" does not, and gets the
    // apostrophe.
    bool number = false;
    Text.toDouble(&number);
    return !number;
}

} // namespace

QString CsvField(const QString &Text)
{
    // The apostrophe goes on before the quoting test, so a quoted field includes it. Example: a,b
    // becomes "a,b" and say "hi" becomes "say ""hi""".
    const QString field = StartsLikeFormula(Text) ? QLatin1Char('\'') + Text : Text;
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n')) &&
        !field.contains(QLatin1Char('\r')))
        return field;
    QString q = field;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void ResultTable::Clear(int ValueFields)
{
    // A negative count is taken as zero. Clear drops every row, and rows appended afterwards get
    // this many fields, so it must come before Append.
    m_fields = qMax(0, ValueFields);
    m_rows.clear();
}

ResultTable::Row &ResultTable::Append(std::optional<int> RowKey, const QString &TitleStr, std::optional<int> TitleNum,
                                      const QString &RowOrg)
{
    Row r;
    r.RowKey = RowKey;
    r.TitleStr = TitleStr.left(TitleSize);
    r.TitleNum = TitleNum;
    r.RowOrg = RowOrg.left(OrgSize);
    // Every field starts at 0.0 and unfilled. The returned reference points into the vector, and
    // the next Append can invalidate it.
    r.Values.assign(std::size_t(m_fields), 0.0);
    r.Filled.assign(std::size_t(m_fields), false);
    m_rows.push_back(std::move(r));
    return m_rows.back();
}

int ResultTable::FindTitleNum(int Value) const
{
    // A row without a number counts as 0 here, so FindTitleNum(0) also finds the first unnumbered
    // row.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].TitleNum.value_or(0) == Value)
            return int(i);
    return -1;
}

int ResultTable::FindRowKey(int Value) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].RowKey && *m_rows[i].RowKey == Value)
            return int(i);
    return -1;
}

QStringList ResultTable::FieldNames() const
{
    QStringList names = {QStringLiteral("ROWKEY"), QStringLiteral("TITLESTR"), QStringLiteral("TITLENUM"),
                         QStringLiteral("ROWORG")};
    for (int c = 1; c <= m_fields; ++c)
        names << ColumnFieldName(c);
    return names;
}

QList<QVariantList> ResultTable::Records() const
{
    QList<QVariantList> rows;
    rows.reserve(qsizetype(m_rows.size()));
    for (const Row &r : m_rows) {
        QVariantList v;
        v.reserve(4 + m_fields);
        v << (r.RowKey ? QVariant(*r.RowKey) : QVariant()) << r.TitleStr
          << (r.TitleNum ? QVariant(*r.TitleNum) : QVariant())
          << (r.RowOrg.isEmpty() ? QVariant() : QVariant(r.RowOrg));
        for (int c = 1; c <= m_fields; ++c)
            v << (r.Filled[std::size_t(c - 1)] ? QVariant(r.Values[std::size_t(c - 1)]) : QVariant());
        rows.push_back(std::move(v));
    }
    return rows;
}

void ResultTable::Fill(Dataset &Target) const
{
    QList<DatasetField> fields = {{QStringLiteral("ROWKEY"), QMetaType(QMetaType::Int)},
                                  {QStringLiteral("TITLESTR"), QMetaType(QMetaType::QString)},
                                  {QStringLiteral("TITLENUM"), QMetaType(QMetaType::Int)},
                                  {QStringLiteral("ROWORG"), QMetaType(QMetaType::QString)}};
    for (int c = 1; c <= m_fields; ++c)
        fields.push_back({ColumnFieldName(c), QMetaType(QMetaType::Double)});
    Target.Load(fields, Records());
    Target.First();
}

QString ResultNumberText(double Value)
{
    if (!std::isfinite(Value))
        return QString(); // never reaches a file as "inf": sums beyond the bound stop the consolidation first
    // -0.0 also equals 0, so it is written "0" rather than "-0".
    if (Value == 0)
        return QStringLiteral("0");
    // Example: 0.1 + 0.2 is written 0.3. From 1e15 upward, 'g' switches to exponent form, as in
    // 1e+15.
    return QString::number(Value, 'g', 15);
}

QString ResultTable::Csv() const
{
    QString s = QStringLiteral("ROWKEY,TITLESTR,TITLENUM,ROWORG");
    for (int c = 1; c <= m_fields; ++c)
        s += QLatin1Char(',') + ColumnFieldName(c);
    s += QLatin1Char('\n');
    for (const Row &r : m_rows) {
        // Key and number are plain integers and need no quoting; label and unit go through
        // CsvField.
        s += (r.RowKey ? QString::number(*r.RowKey) : QString()) + QLatin1Char(',') + CsvField(r.TitleStr) +
             QLatin1Char(',') + (r.TitleNum ? QString::number(*r.TitleNum) : QString()) + QLatin1Char(',') +
             CsvField(r.RowOrg);
        for (int c = 1; c <= m_fields; ++c) {
            s += QLatin1Char(',');
            if (r.Filled[std::size_t(c - 1)])
                s += ResultNumberText(r.Values[std::size_t(c - 1)]);
        }
        s += QLatin1Char('\n');
    }
    return s;
}

bool ExportResultWorkbook(const ResultTable &Table, const std::vector<GridCaption> &Captions, const QString &Path,
                          QString *Error)
{
    // Captions beyond the table's value fields are dropped, and missing ones are made from the
    // field number alone. With 3 captions and 5 fields, fields 4 and 5 get GridCaptionOf with an
    // empty text.
    std::vector<GridCaption> captions(Captions.begin(),
                                      Captions.begin() + std::min<std::ptrdiff_t>(Captions.size(), Table.ValueFields()));
    for (int c = int(captions.size()) + 1; c <= Table.ValueFields(); ++c)
        captions.push_back(GridCaptionOf(c, QString()));
    QString error;
    const bool ok = WriteGridWorkbook(Path, QStringLiteral("Тайлан"), captions, ResultRows(Table), error);
    // Error may be null; it is written only on failure.
    if (!ok && Error)
        *Error = error;
    return ok;
}

} // namespace lumir
