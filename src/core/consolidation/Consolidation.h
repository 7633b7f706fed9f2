#pragma once
// Adding up the units' reports of one form: the consolidated report (only units whose report is correct;
// where the store makes sums near its data the whole total is summed there over their rows, otherwise the
// value rows are walked one by one) and the summary report (sums made by the store, areas grouped into
// zones). Both fill one result table: a label column, a number column and the value fields, with a total
// row where the mode has one. Everything is read through the store (ReportStore); the windows show the
// table, the command line writes it out, the tests read it; nothing here draws.

#include "CalcOptions.h"
#include "ResultTable.h"
#include "report/ClassReport.h"
#include "report/GridCaption.h"
#include "store/ReportStore.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace lumir {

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
    // Failed: a sum left the range of a double; the table is left empty and Error() tells why.
    enum class Outcome { Done, NotRun, Cancelled, Failed };

    // Scope: the units the consolidated report and the organisation mode add up (ReportStore::ReadScope).
    Consolidation(ReportStore &Store, const ReportInfo &Form, const CalcChoice &Choice, ReportScope Scope);

    void SetProgress(CalcProgress Progress) { m_progress = std::move(Progress); }
    // The consolidated report then holds last year's totals beside this year's (see BesideLastYear): value
    // field 2c - 1 this year's field c, field 2c last year's.
    void SetWithLastYear(bool Value) { m_withLastYear = Value; }
    bool WithLastYear() const { return m_withLastYear; }

    // The consolidated report over the units of the scope whose report is correct (status 1).
    // NotRun for a region or organisation mode without a followed row or column; Cancelled leaves an empty
    // table, never a half-added one.
    Outcome RunConsolidated();
    // The summary report: whole total and regions from the store's sums over every stored row, areas in
    // zones closed by "Аймгийн дүн" rows, the organisation mode as in the consolidated report.
    Outcome RunSummary();

    const ResultTable &Result() const { return m_result; }
    QString Error() const { return m_error; }
    // Which titles caption the value fields: 1 the form's columns, 2 its rows.
    int TitleKind() const { return m_choice.Type != CalcWholeTotal && m_choice.Style == CalcFollowColumn ? 2 : 1; }
    int ValueFields() const { return TitleKind() == 2 ? m_form.Row() : m_form.Column(); }
    const CalcChoice &Choice() const { return m_choice; }

    // The total row's label in the consolidated report: the logged-in user's title.
    static QString TotalTitle(const StoreSession &Session);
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
    // The whole total of the consolidated report where the store sums near its data: the store adds up the
    // rows of the correct units. False when cancelled.
    bool ValidTotal();
    // The value rows read one by one, for the region and organisation passes. False when cancelled.
    bool WalkValueRows();
    void ServerTotal();
    // Adds sums per row number into the rows of those numbers.
    void AddSumsByRowNumber(const std::vector<SumRow> &Sums);
    void ServerRegionRow();
    void ServerRegionColumn();
    // Done, or Failed with an empty table when any sum is no longer a finite number.
    Outcome Checked();
    // False, with the error set, when the store's sums could overflow (see ReportStore::SumsMayOverflow).
    bool ServerSumsFit();

    ReportStore &m_store;
    StoreSession m_session; // who runs the consolidated report by region or organisation
    ReportInfo m_form;
    CalcChoice m_choice;
    ReportScope m_scope;
    CalcProgress m_progress;
    ResultTable m_result;
    QString m_error;
    bool m_withLastYear = false;
};

// The captions of value fields 1..N from the form's titles of a kind (1 columns, 2 rows), by the rule every
// grid and workbook follows.
std::vector<GridCaption> ValueCaptions(ReportStore &Store, int ReportKey, int Kind, int N);

} // namespace lumir
