#include "Consolidation.h"
#include "LastYear.h"

#include "foundation/NolCore.h"
#include "report/ReportNames.h"

#include <QSet>
#include <cmath>
#include <string>
#include <unordered_map>

namespace lumir {

namespace {

// Value-row fields as ReportStore::StreamRows hands them over.
constexpr int FieldUser = 0;
constexpr int FieldTitleNum = 1;
constexpr int FieldAimag = 2;
constexpr int FieldSoum = 3;
constexpr int FieldFirstValue = 4;

// Units whose rows the store adds up in one reading. Every reading goes over the whole value table, so a
// batch holds a whole country's units; only larger scopes take more than one reading.
constexpr qsizetype UnitBatch = 50000;

// How often the walk reports its progress (and may be stopped): often enough for a smooth bar, rarely
// enough to cost nothing beside the adding.
constexpr qint64 ProgressStep = 2048;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Choices

CalcChoice CalcChoice::Clamped(const ReportInfo &Form, int Type, int Style, int Look, int Filter)
{
    CalcChoice c;
    c.Type = RangeLimit(Type, 1, 3);
    c.Style = RangeLimit(Style, 0, 2);
    c.Look = c.Style == CalcFollowRow      ? RangeLimit(Look, 1, Form.Row())
             : c.Style == CalcFollowColumn ? RangeLimit(Look, 1, Form.Column())
                                           : 0;
    c.Filter = c.Type == CalcByOrganisation ? Filter : 0;
    return c;
}

Consolidation::Consolidation(ReportStore &Store, const ReportInfo &Form, const CalcChoice &Choice, ReportScope Scope)
    : m_store(Store), m_choice(Choice), m_scope(std::move(Scope))
{
    m_form.Assign(&Form);
}

QString Consolidation::TotalTitle(const StoreSession &Session)
{
    return Session.Job;
}

// ---------------------------------------------------------------------------------------------------------
// Row builders

void Consolidation::FillTitleRows()
{
    QHash<int, QString> titles;
    for (const FormTitleRow &t : m_store.Titles(m_form.Key(), 2))
        if (!titles.contains(t.Number))
            titles.insert(t.Number, t.Text);
    for (int n = 1; n <= m_form.Row(); ++n)
        m_result.Append(std::nullopt, titles.value(n, GeneratedRowTitle(n)), n);
}

void Consolidation::FillRegionRows()
{
    // An aimag's user lists its own aimag's soums, everyone else every region.
    const int aimag = m_session.Aimag;
    for (const RegionEntry &r : m_store.Regions()) {
        if (aimag > 0 && !(r.Aimag == aimag && r.Soum > 0))
            continue;
        ResultTable::Row &row = m_result.Append(r.Key, r.Soum != 0 ? QStringLiteral("   ") + r.Name : r.Name,
                                                r.Soum > 0 ? std::optional<int>(r.Soum) : std::nullopt);
        row.Aimag = r.Aimag;
    }
}

void Consolidation::FillAreaRows()
{
    int group = 1;
    for (const AreaRecord &a : m_store.Areas()) {
        if (a.Group > group) {
            m_result.Append(0, QStringLiteral("Аймгийн дүн"), std::nullopt);
            group = a.Group;
        }
        m_result.Append(a.Key, QStringLiteral("  ") + a.Name, a.Numbered ? std::optional<int>(a.Number) : std::nullopt);
    }
}

void Consolidation::FillClientRows()
{
    int kept = 0;
    for (const ScopeUnit &u : m_scope.Units) {
        if (m_choice.Filter != 0 && u.OrgType != m_choice.Filter)
            continue;
        m_result.Append(u.OrgType, u.Name, ++kept, u.Key);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Totals

void Consolidation::SumGroups(int n, const QString &TotalTitle)
{
    std::vector<double> g(std::size_t(n), 0.0);
    std::vector<double> t(std::size_t(n), 0.0);
    for (int i = 0; i < m_result.RowCount(); ++i) {
        ResultTable::Row &r = m_result.At(i);
        if (!r.IsGroup()) {
            for (int c = 1; c <= n; ++c)
                g[std::size_t(c - 1)] += r.Value(c).value_or(0);
            continue;
        }
        for (int c = 1; c <= n; ++c) {
            r.Set(c, g[std::size_t(c - 1)]);
            t[std::size_t(c - 1)] += g[std::size_t(c - 1)];
            g[std::size_t(c - 1)] = 0;
        }
    }
    ResultTable::Row &total = m_result.Append(std::nullopt, TotalTitle, std::nullopt);
    for (int c = 1; c <= n; ++c)
        total.Set(c, t[std::size_t(c - 1)] + g[std::size_t(c - 1)]);
}

void Consolidation::SumRegions(int n, const QString &TotalTitle)
{
    // Each aimag's row, and what was added to it directly (units registered at the aimag itself).
    QHash<int, int> aimagRow;
    std::vector<std::vector<double>> own(std::size_t(m_result.RowCount()));
    for (int i = 0; i < m_result.RowCount(); ++i) {
        const ResultTable::Row &r = m_result.At(i);
        if (!r.IsGroup())
            continue;
        if (!aimagRow.contains(r.Aimag))
            aimagRow.insert(r.Aimag, i);
        auto &o = own[std::size_t(i)];
        o.resize(std::size_t(n));
        for (int c = 1; c <= n; ++c)
            o[std::size_t(c - 1)] = r.Value(c).value_or(0);
    }
    // Every value added counts once in the total: the aimag rows' own values and every other row's.
    std::vector<double> total(std::size_t(n), 0.0);
    for (int i = 0; i < m_result.RowCount(); ++i) {
        const ResultTable::Row &r = m_result.At(i);
        const int into = r.IsGroup() ? -1 : aimagRow.value(r.Aimag, -1);
        for (int c = 1; c <= n; ++c) {
            const double v = r.Value(c).value_or(0);
            total[std::size_t(c - 1)] += v;
            if (into >= 0)
                own[std::size_t(into)][std::size_t(c - 1)] += v;
        }
    }
    for (int i = 0; i < m_result.RowCount(); ++i)
        if (m_result.At(i).IsGroup())
            for (int c = 1; c <= n; ++c)
                m_result.At(i).Set(c, own[std::size_t(i)][std::size_t(c - 1)]);
    ResultTable::Row &t = m_result.Append(std::nullopt, TotalTitle, std::nullopt);
    for (int c = 1; c <= n; ++c)
        t.Set(c, total[std::size_t(c - 1)]);
}

// ---------------------------------------------------------------------------------------------------------
// The value-row walk

bool Consolidation::WalkValueRows()
{
    // The units whose report counts: status 1 in the scope (the first row of a key decides).
    std::unordered_map<std::string, bool> valid;
    for (const ScopeUnit &u : m_scope.Units)
        valid.try_emplace(u.Key.toStdString(), u.Valid == 1);

    const int columns = m_form.Column();
    const int fields = m_result.ValueFields();
    const int look = m_choice.Look;
    const bool byRegion = m_choice.Type == CalcByRegion;
    const bool byRow = m_choice.Style == CalcFollowRow;
    std::unordered_map<std::string, int> orgRow;
    if (m_choice.Type == CalcByOrganisation)
        for (int i = m_result.RowCount() - 1; i >= 0; --i)
            orgRow[m_result.At(i).RowOrg.toStdString()] = i;
    // Whole total: the result row of each row number, found once.
    QHash<int, int> titleRow;
    if (m_choice.Type == CalcWholeTotal)
        for (int i = m_result.RowCount() - 1; i >= 0; --i)
            titleRow.insert(m_result.At(i).TitleNum.value_or(0), i);
    QHash<int, int> keyRow;
    if (byRegion)
        for (int i = m_result.RowCount() - 1; i >= 0; --i)
            if (m_result.At(i).RowKey)
                keyRow.insert(*m_result.At(i).RowKey, i);

    std::string current;
    bool first = true;
    bool counts = false;
    int target = -1; // the unit's result row in the region and organisation passes
    qint64 done = 0;
    qint64 total = 0;
    bool cancelled = false;
    const auto visit = [&](const StreamRow &Row) {
        const std::string_view user = Row.Bytes(FieldUser);
        if (first || user != current) {
            first = false;
            current.assign(user);
            const auto it = valid.find(current);
            counts = it != valid.end() && it->second;
            if (m_choice.Type == CalcByOrganisation) {
                const auto row = orgRow.find(current);
                target = row != orgRow.end() ? row->second : -1;
            } else if (byRegion) {
                target = keyRow.value(int(Row.Number(FieldAimag)) * 100 + int(Row.Number(FieldSoum)), -1);
            }
        }
        const int titleNum = int(Row.Number(FieldTitleNum));
        if (counts) {
            if (m_choice.Type == CalcWholeTotal) {
                const int i = titleRow.value(titleNum, -1);
                if (i >= 0) {
                    ResultTable::Row &r = m_result.At(i);
                    for (int c = 1; c <= columns; ++c)
                        r.Add(c, Row.Number(FieldFirstValue + c - 1));
                }
            } else if (target >= 0 && byRow) {
                if (titleNum == look) {
                    ResultTable::Row &r = m_result.At(target);
                    for (int c = 1; c <= columns; ++c)
                        if (const double v = Row.Number(FieldFirstValue + c - 1); v > 0)
                            r.Add(c, v);
                }
            } else if (target >= 0 && look >= 1 && look <= columns && titleNum >= 1 && titleNum <= fields) {
                if (const double v = Row.Number(FieldFirstValue + look - 1); v > 0)
                    m_result.At(target).Add(titleNum, v);
            }
        }
        if (m_progress && ++done % ProgressStep == 0 && !m_progress(done, total)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    // Only the region and organisation passes take anything from a unit's first row; the whole total adds
    // the rows in the order they are stored.
    m_store.StreamRows(m_form.Key(), columns, visit, m_progress ? &total : nullptr, m_choice.Type != CalcWholeTotal);
    if (!cancelled && m_progress && !m_progress(total, total))
        cancelled = true;
    return !cancelled;
}

bool Consolidation::ValidTotal()
{
    // The units whose report counts, each once, in the order of the scope.
    QStringList units;
    QSet<QString> seen;
    for (const ScopeUnit &u : m_scope.Units) {
        if (seen.contains(u.Key))
            continue; // the first row of a key decides, as everywhere in the scope
        seen.insert(u.Key);
        if (u.Valid == 1)
            units << u.Key;
    }
    const qsizetype total = units.size();
    if (m_progress && !m_progress(0, total))
        return false;
    if (!ServerSumsFit())
        return true; // nothing added; Checked() reports it
    for (qsizetype from = 0; from < total; from += UnitBatch) {
        const std::optional<std::vector<SumRow>> sums =
            m_store.SumsByRow(m_form.Key(), m_form.Column(), units.mid(from, UnitBatch));
        if (!sums)
            break;
        AddSumsByRowNumber(*sums);
        if (m_progress && !m_progress(qMin(total, from + UnitBatch), total))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The passes of the summary over the store's sums

void Consolidation::ServerTotal()
{
    if (!ServerSumsFit())
        return;
    if (const std::optional<std::vector<SumRow>> sums = m_store.SumsOfAllRows(m_form.Key(), m_form.Column()))
        AddSumsByRowNumber(*sums);
}

void Consolidation::AddSumsByRowNumber(const std::vector<SumRow> &Sums)
{
    // Every sum, negative ones too, goes into the row of its number; a number without a row is skipped.
    const int columns = m_form.Column();
    for (const SumRow &s : Sums) {
        const int i = m_result.FindTitleNum(s.Key);
        if (i < 0)
            continue;
        for (int c = 1; c <= columns && c <= int(s.Values.size()); ++c)
            m_result.At(i).Add(c, s.Values[std::size_t(c - 1)]);
    }
}

void Consolidation::ServerRegionRow()
{
    if (!ServerSumsFit())
        return;
    const std::optional<std::vector<SumRow>> sums = m_store.SumsByArea(m_form.Key(), m_form.Column(), m_choice.Look);
    if (!sums)
        return;
    const int columns = m_form.Column();
    for (const SumRow &s : *sums) {
        const int i = m_result.FindRowKey(s.Key);
        if (i < 0)
            continue;
        for (int c = 1; c <= columns && c <= int(s.Values.size()); ++c)
            if (const double v = s.Values[std::size_t(c - 1)]; v > 0)
                m_result.At(i).Add(c, v);
    }
}

void Consolidation::ServerRegionColumn()
{
    const int look = m_choice.Look;
    if (look < 1 || look > m_form.Column() || !ServerSumsFit())
        return;
    const std::optional<std::vector<AreaRowSum>> sums = m_store.SumsOfColumn(m_form.Key(), look);
    if (!sums)
        return;
    for (const AreaRowSum &s : *sums) {
        const int i = m_result.FindRowKey(s.Area);
        if (i >= 0 && s.Row >= 1 && s.Row <= m_result.ValueFields())
            m_result.At(i).Add(s.Row, s.Value);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Dispatch

namespace {
QString SumTooLargeText()
{
    return QStringLiteral("Нэгтгэлийн нийлбэр хэт их болж тоогоор илэрхийлэгдэхгүй байна. Хадгалсан утгуудаас хэт "
                          "их тоог засна уу.");
}
} // namespace

Consolidation::Outcome Consolidation::Checked()
{
    if (!m_error.isEmpty()) {
        m_result.Clear(ValueFields());
        return Outcome::Failed;
    }
    for (int i = 0; i < m_result.RowCount(); ++i)
        for (int c = 1; c <= m_result.ValueFields(); ++c)
            if (const std::optional<double> v = m_result.At(i).Value(c); v && !std::isfinite(*v)) {
                m_error = SumTooLargeText();
                m_result.Clear(ValueFields());
                return Outcome::Failed;
            }
    return Outcome::Done;
}

bool Consolidation::ServerSumsFit()
{
    if (!m_store.SumsMayOverflow(m_form.Key(), m_form.Column()))
        return true;
    m_error = SumTooLargeText();
    return false;
}

Consolidation::Outcome Consolidation::RunConsolidated()
{
    m_error.clear();
    m_result.Clear(ValueFields());
    if (m_choice.Type != CalcWholeTotal && m_choice.Style == CalcNoStyle)
        return Outcome::NotRun;
    // The region list and the total row's label depend on who is logged in.
    if (m_choice.Type != CalcWholeTotal)
        m_session = m_store.Session();
    switch (m_choice.Type) {
    case CalcWholeTotal: FillTitleRows(); break;
    case CalcByRegion: FillRegionRows(); break;
    default: FillClientRows(); break;
    }
    // Where the store sums near its data (a server) the whole total is added up there; an embedded database
    // reads its rows fastest itself.
    const bool nearData = m_choice.Type == CalcWholeTotal && m_store.SumsNearData();
    if (!(nearData ? ValidTotal() : WalkValueRows())) {
        m_result.Clear(ValueFields());
        return Outcome::Cancelled;
    }
    if (m_choice.Type == CalcByRegion)
        SumRegions(ValueFields(), TotalTitle(m_session));
    else if (m_choice.Type == CalcByOrganisation)
        SumGroups(ValueFields(), TotalTitle(m_session));
    const Outcome outcome = Checked();
    if (outcome != Outcome::Done || !m_withLastYear)
        return outcome;
    ResultTable last;
    const Outcome lastOutcome = ConsolidateLastYear(m_store, m_form, m_choice, last, m_error);
    if (lastOutcome == Outcome::Failed || lastOutcome == Outcome::Cancelled) {
        m_result.Clear(ValueFields());
        return lastOutcome;
    }
    // A year without reports (its form has no value table yet) leaves last year's columns empty.
    m_result = BesideLastYear(m_result, last);
    return outcome;
}

Consolidation::Outcome Consolidation::RunSummary()
{
    m_error.clear();
    m_result.Clear(ValueFields());
    if (m_choice.Type != CalcWholeTotal && m_choice.Style == CalcNoStyle)
        return Outcome::NotRun;
    switch (m_choice.Type) {
    case CalcWholeTotal:
        FillTitleRows();
        ServerTotal();
        return Checked();
    case CalcByRegion:
        FillAreaRows();
        if (m_choice.Style == CalcFollowRow)
            ServerRegionRow();
        else
            ServerRegionColumn();
        break;
    default:
        FillClientRows();
        if (!WalkValueRows()) {
            m_result.Clear(ValueFields());
            return Outcome::Cancelled;
        }
        break;
    }
    SumGroups(ValueFields(), SummaryTotalTitle());
    return Checked();
}

std::vector<GridCaption> ValueCaptions(ReportStore &Store, int ReportKey, int Kind, int N)
{
    QStringList titles(qMax(0, N));
    for (const FormTitleRow &t : Store.Titles(ReportKey, Kind))
        if (t.Number >= 1 && t.Number <= N)
            titles[t.Number - 1] = t.Text;
    return GridCaptionsOf(titles);
}

} // namespace lumir
