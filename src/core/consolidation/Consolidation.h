#pragma once
// Adding up the units' reports of one form: the consolidated report (only units whose report is correct;
// on a database server the whole total is summed by the server over their rows, otherwise the value rows
// are walked one by one) and the summary report (sums made by the server, areas grouped into
// zones). Both fill one result table: a label column, a number column and the value fields, with a total
// row where the mode has one. The windows show the table, the command line writes it out, the tests read
// it; nothing here draws.

#include "CalcOptions.h"
#include "ReportScope.h"
#include "report/ClassReport.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace lumir {

class Dataset;
class TAppDB;

// The result table: ROWKEY, TITLESTR, TITLENUM, ROWORG and the value fields Column0001 ... ColumnNNNN.
// An empty (null) ROWKEY or TITLENUM is held as nothing; a value field stays empty until something is
// added into it.
class ResultTable {
public:
    static constexpr int TitleSize = 120;
    static constexpr int OrgSize = 11;

    struct Row {
        std::optional<int> RowKey;
        QString TitleStr;
        std::optional<int> TitleNum;
        QString RowOrg;
        std::vector<double> Values;
        std::vector<bool> Filled;
        int Aimag = -1; // the aimag a region row belongs to (-1: not a region row)

        bool IsGroup() const { return !TitleNum || *TitleNum == 0; }
        std::optional<double> Value(int Column) const // 1-based
        {
            return Filled[std::size_t(Column - 1)] ? std::optional<double>(Values[std::size_t(Column - 1)])
                                                   : std::nullopt;
        }
        void Add(int Column, double V)
        {
            Values[std::size_t(Column - 1)] += V;
            Filled[std::size_t(Column - 1)] = true;
        }
        void Set(int Column, double V)
        {
            Values[std::size_t(Column - 1)] = V;
            Filled[std::size_t(Column - 1)] = true;
        }
    };

    void Clear(int ValueFields);
    int ValueFields() const { return m_fields; }
    int RowCount() const { return int(m_rows.size()); }
    const Row &At(int Index) const { return m_rows[std::size_t(Index)]; }
    Row &At(int Index) { return m_rows[std::size_t(Index)]; }
    // Appends a row; labels longer than the field are cut.
    Row &Append(std::optional<int> RowKey, const QString &TitleStr, std::optional<int> TitleNum,
                const QString &RowOrg = QString());

    // The first row with that number or key; -1 when there is none.
    int FindTitleNum(int Value) const;
    int FindRowKey(int Value) const;

    // The table as an in-memory dataset for a grid: the four fields and the value fields as doubles.
    void Fill(Dataset &Target) const;
    // The header ROWKEY,TITLESTR,TITLENUM,ROWORG,Column0001,... and one line per row, RFC 4180 quoting,
    // empty fields for empty values, numbers with up to 15 significant digits.
    QString Csv() const;

private:
    int m_fields = 0;
    std::vector<Row> m_rows;
};

// A number as the exports write it: up to 15 significant digits, no trailing zeros, no exponent for
// ordinary magnitudes.
QString ResultNumberText(double Value);

// Progress of a long pass: rows done of the rows there are; false asks the pass to stop.
using CalcProgress = std::function<bool(qint64 Done, qint64 Total)>;

// The choices as a report window keeps them: mode 1..3, style 0..2, the followed row (style 1, within the
// form's rows) or column (style 2, within its columns), and the organisation type only in organisation mode.
struct CalcChoice {
    int Type = 1;
    int Style = 0;
    int Look = 0;
    int Filter = 0;

    static CalcChoice Clamped(const ReportInfo &Form, int Type, int Style, int Look, int Filter);
};

class Consolidation {
public:
    enum class Outcome { Done, NotRun, Cancelled };

    // Scope: the units the consolidated report and the organisation mode add up (ReadReportScope).
    Consolidation(TAppDB &Db, const ReportInfo &Form, const CalcChoice &Choice, ReportScope Scope);

    void SetProgress(CalcProgress Progress) { m_progress = std::move(Progress); }

    // The consolidated report over the units of the scope whose report is correct (status 1).
    // NotRun for a region or organisation mode without a followed row or column; Cancelled leaves an empty
    // table, never a half-added one.
    Outcome RunConsolidated();
    // The summary report: whole total and regions from the server's sums over every stored row, areas in
    // zones closed by "Аймгийн дүн" rows, the organisation mode as in the consolidated report.
    Outcome RunSummary();

    const ResultTable &Result() const { return m_result; }
    // Which titles caption the value fields: 1 the form's columns, 2 its rows.
    int TitleKind() const { return m_choice.Type != CalcWholeTotal && m_choice.Style == CalcFollowColumn ? 2 : 1; }
    int ValueFields() const { return TitleKind() == 2 ? m_form.Row() : m_form.Column(); }
    const CalcChoice &Choice() const { return m_choice; }

    // The total row's label in the consolidated report: the logged-in user's title.
    static QString TotalTitle(TAppDB &Db);
    static QString SummaryTotalTitle() { return QStringLiteral("Улсын дүн"); }

    // The row builders and the totals; public for the windows' and the tests' use.
    void FillTitleRows();
    void FillRegionRows();
    void FillAreaRows();
    void FillClientRows();
    // Positional group totals: a row numbered 0 or without number receives the sum of the rows since the
    // previous such row; the appended total row holds the sum of all other rows.
    void SumGroups(int n, const QString &TotalTitle);
    // Region totals: each aimag row holds what was added to it plus the sum of its own soums' rows, in
    // whatever order the list gives them; the total row holds every value added.
    void SumRegions(int n, const QString &TotalTitle);

private:
    // The whole total of the consolidated report on a database server: the server adds up the rows of the
    // correct units. False when cancelled.
    bool ValidTotal();
    // The value rows read one by one, for the region and organisation passes. False when cancelled.
    bool WalkValueRows();
    void ServerTotal();
    // Adds the sums per row number that QueryView holds into the rows of those numbers.
    void AddSumsByRowNumber();
    void ServerRegionRow();
    void ServerRegionColumn();

    TAppDB &m_db;
    ReportInfo m_form;
    CalcChoice m_choice;
    ReportScope m_scope;
    CalcProgress m_progress;
    ResultTable m_result;
};

// The captions of the value fields 1..N from the form's titles of a kind (1 columns, 2 rows): title text
// and number as "text|number"; an empty caption where the form has no title of that number.
QStringList ValueCaptions(TAppDB &Db, int ReportKey, int Kind, int N);

// Writes the table as a one-sheet workbook the way the windows show it: the label and number columns, then
// the value fields under their captions (the title's text above, its number below; the field name where
// the form has no title), numbers as numbers and empty values as empty cells. False, with the reason in
// Error, when the file cannot be written.
bool ExportResultWorkbook(const ResultTable &Table, const QStringList &Captions, const QString &Path, QString *Error);

} // namespace lumir
