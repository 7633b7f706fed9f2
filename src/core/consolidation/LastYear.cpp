/*
 * Builds last year's consolidated table and sets it beside this year's. ConsolidateLastYear runs
 * an ordinary Consolidation while a ReadingLastYear object exists, then reads the scope again.
 * BesideLastYear matches the two tables' rows by the identities RowIdentities gives and
 * interleaves their value fields. CaptionsBesideLastYear doubles the captions in the same order,
 * so captions 2c - 1 and 2c sit over the fields BesideLastYear fills.
 */
#include "LastYear.h"

#include <QHash>

namespace lumir {

Consolidation::Outcome ConsolidateLastYear(ReportStore &Store, const ReportInfo &Form, const CalcChoice &Choice,
                                           ResultTable &Result, QString &Error)
{
    Consolidation::Outcome outcome;
    {
        // The block bounds `year`, so it ends before the scope below is read. The scope handed to
        // `last` is the one read while `year` exists, and the result and error are copied out
        // before the block closes.
        const ReadingLastYear year(Store);
        Consolidation last(Store, Form, Choice, Store.ReadScope(Form.Key()));
        outcome = last.RunConsolidated();
        Result = last.Result();
        Error = last.Error();
    }
    // The windows' lists show the working year's statuses.
    Store.ReadScope(Form.Key());
    return outcome;
}

namespace {

// What a row is, the same in both years' tables: a unit's row by its key (its number is only its place in
// the list), others by key, number and label; equal rows (zone totals) by their order.
std::vector<QString> RowIdentities(const ResultTable &Table)
{
    std::vector<QString> ids;
    QHash<QString, int> seen;
    ids.reserve(std::size_t(Table.RowCount()));
    for (int i = 0; i < Table.RowCount(); ++i) {
        const ResultTable::Row &r = Table.At(i);
        QString base;
        if (!r.RowOrg.isEmpty()) {
            base = QStringLiteral("u:") + r.RowOrg;
        } else {
            const auto text = [](const std::optional<int> &N) { return N ? QString::number(*N) : QString(); };
            base = QStringLiteral("k:%1|n:%2|t:").arg(text(r.RowKey), text(r.TitleNum)) + r.TitleStr.trimmed();
        }
        // The counter per base tells equal rows apart by their order. Two rows without key or
        // number and labelled X get "k:|n:|t:X#0" and "k:|n:|t:X#1", and the n-th such row of last
        // year gets the same id. Labels are trimmed, so trailing spaces don't break a match.
        ids.push_back(base + QLatin1Char('#') + QString::number(seen[base]++));
    }
    return ids;
}

} // namespace

ResultTable BesideLastYear(const ResultTable &This, const ResultTable &Last)
{
    const int n = This.ValueFields();
    QHash<QString, int> lastRows;
    const std::vector<QString> lastIds = RowIdentities(Last);
    for (int i = 0; i < Last.RowCount(); ++i)
        lastRows.insert(lastIds[std::size_t(i)], i);
    const std::vector<QString> ids = RowIdentities(This);

    ResultTable both;
    both.Clear(2 * n);
    for (int i = 0; i < This.RowCount(); ++i) {
        const ResultTable::Row &r = This.At(i);
        ResultTable::Row &row = both.Append(r.RowKey, r.TitleStr, r.TitleNum, r.RowOrg);
        row.Aimag = r.Aimag;
        // Rows come only from This, so a last-year row with no match is dropped, and -1 leaves
        // fields 2c empty. Example with n = 3: this year's field 2 goes to field 3, last year's
        // field 2 to field 4.
        const int l = lastRows.value(ids[std::size_t(i)], -1);
        for (int c = 1; c <= n; ++c) {
            if (const std::optional<double> v = r.Value(c))
                row.Set(2 * c - 1, *v);
            if (l >= 0 && c <= Last.ValueFields())
                if (const std::optional<double> v = Last.At(l).Value(c))
                    row.Set(2 * c, *v);
        }
    }
    return both;
}

std::vector<GridCaption> CaptionsBesideLastYear(const std::vector<GridCaption> &Captions, int LastYear)
{
    std::vector<GridCaption> both;
    both.reserve(Captions.size() * 2);
    for (const GridCaption &c : Captions) {
        both.push_back(c);
        GridCaption last = c;
        last.Lines << QString::number(LastYear) + QStringLiteral(" он");
        both.push_back(last);
    }
    return both;
}

} // namespace lumir
