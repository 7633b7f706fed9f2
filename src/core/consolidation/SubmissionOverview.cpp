/*
 * Turns per-region submission counts into text: a CSV and a column-aligned plain table. Each ends
 * with a total row of code 0, which TotalOf sums over the given rows. OverviewBySoum decides from
 * the session whether the overview goes by soum, and SubmissionStatusText names a single status.
 */
#include "SubmissionOverview.h"

#include "ResultTable.h"

namespace lumir {

namespace {

QString Padded(const QString &Text, int Width, bool Right)
{
    return Right ? Text.rightJustified(Width) : Text.leftJustified(Width);
}

} // namespace

bool OverviewBySoum(const StoreSession &Session)
{
    // Any nonzero aimag in the session means the overview goes by soum.
    return Session.Aimag != 0;
}

SubmissionCounts TotalOf(const std::vector<RegionSubmission> &Rows)
{
    SubmissionCounts total;
    for (const RegionSubmission &r : Rows)
        total += r.Counts;
    return total;
}

QString SubmissionStatusText(int Valid)
{
    switch (Valid) {
    case 1: return QStringLiteral("зөв");
    case 2: return QStringLiteral("буруу");
    // Any status other than 1 and 2 reads as not entered, as CountScope counts it.
    default: return QStringLiteral("оруулаагүй");
    }
}

QString RegionSubmissionCsv(const std::vector<RegionSubmission> &Rows)
{
    QString s = QStringLiteral("aimag,name,total,correct,wrong,missing\n");
    const auto line = [&](int Aimag, const QString &Name, const SubmissionCounts &C) {
        s += QString::number(Aimag) + QLatin1Char(',') + CsvField(Name) + QLatin1Char(',') + QString::number(C.Units) +
             QLatin1Char(',') + QString::number(C.Correct) + QLatin1Char(',') + QString::number(C.Wrong) +
             QLatin1Char(',') + QString::number(C.Missing()) + QLatin1Char('\n');
    };
    for (const RegionSubmission &r : Rows)
        line(r.Aimag, r.Name, r.Counts);
    // The total line is always written, so empty input still gives the header and a total of
    // zeros.
    line(0, QStringLiteral("Нийт"), TotalOf(Rows));
    return s;
}

QString RegionSubmissionTable(const std::vector<RegionSubmission> &Rows)
{
    struct Line {
        QString Code, Name;
        QStringList Numbers;
    };
    const auto numbers = [](const SubmissionCounts &C) {
        return QStringList{QString::number(C.Units), QString::number(C.Correct), QString::number(C.Wrong),
                           QString::number(C.Missing())};
    };
    std::vector<Line> lines{
        {QStringLiteral("Код"),
         QStringLiteral("Нэр"),
         {QStringLiteral("Нийт"), QStringLiteral("Зөв"), QStringLiteral("Буруу"), QStringLiteral("Оруулаагүй")}}};
    for (const RegionSubmission &r : Rows)
        lines.push_back({QString::number(r.Aimag), r.Name, numbers(r.Counts)});
    lines.push_back({QStringLiteral("0"), QStringLiteral("Нийт"), numbers(TotalOf(Rows))});
    // Each column as wide as its widest cell; the code and the numbers right-aligned.
    std::vector<int> widths(2 + lines.front().Numbers.size(), 0);
    // The header line is measured too, so no column is narrower than its heading. The four number
    // columns follow from the header's four headings.
    for (const Line &l : lines) {
        widths[0] = qMax(widths[0], int(l.Code.size()));
        widths[1] = qMax(widths[1], int(l.Name.size()));
        for (int i = 0; i < l.Numbers.size(); ++i)
            widths[std::size_t(i) + 2] = qMax(widths[std::size_t(i) + 2], int(l.Numbers[i].size()));
    }
    QString s;
    for (const Line &l : lines) {
        // Padded never cuts, since every cell fits its column's width, and two spaces separate the
        // columns. Example: the heading "Код" makes the code column at least 3 wide, so code 5 is
        // written "  5".
        QString row = Padded(l.Code, widths[0], true) + QStringLiteral("  ") + Padded(l.Name, widths[1], false);
        for (int i = 0; i < l.Numbers.size(); ++i)
            row += QStringLiteral("  ") + Padded(l.Numbers[i], widths[std::size_t(i) + 2], true);
        s += row + QLatin1Char('\n');
    }
    return s;
}

} // namespace lumir
