#include "SubmissionOverview.h"

#include "ResultTable.h"
#include "data/AppDATA.h"

#include <QHash>

namespace lumir {

namespace {

using RegionNames = QHash<QPair<int, int>, QString>;

// The first name the list gives a region wins, as in the region windows.
RegionNames ReadRegionNames(TAppDB &Db)
{
    RegionNames names;
    for (const QVariantList &r : Db.OverviewRegionNames()) {
        const QPair<int, int> key{r.value(0).toInt(), r.value(1).toInt()};
        if (!names.contains(key))
            names.insert(key, r.value(2).toString().trimmed());
    }
    return names;
}

QString RegionName(const RegionNames &Names, int Aimag, int Soum)
{
    const QString aimag = Names.value({Aimag, 0});
    if (Soum == 0)
        return aimag;
    const QString soum = Names.value({Aimag, Soum});
    return aimag.isEmpty() ? soum : soum.isEmpty() ? aimag : aimag + QStringLiteral(", ") + soum;
}

QString Padded(const QString &Text, int Width, bool Right)
{
    return Right ? Text.rightJustified(Width) : Text.leftJustified(Width);
}

} // namespace

bool OverviewBySoum(TAppDB &Db)
{
    return Db.Core().LoginAimag != 0;
}

std::vector<FormSubmission> ReadFormSubmissions(TAppDB &Db)
{
    const QList<QVariantList> rows = Db.OverviewForms();
    if (rows.isEmpty())
        return {};
    const int units = Db.OverviewUnitCount();
    std::vector<FormSubmission> forms;
    forms.reserve(std::size_t(rows.size()));
    for (const QVariantList &r : rows)
        forms.push_back({r.value(0).toInt(),
                         r.value(1).toString(),
                         {units, r.value(2).toInt(), r.value(3).toInt(), r.value(4).toInt()}});
    return forms;
}

std::vector<RegionSubmission> ReadRegionSubmissions(TAppDB &Db, int Form, bool BySoum)
{
    const QList<QVariantList> rows = Db.OverviewRegions(Form, BySoum);
    const RegionNames names = ReadRegionNames(Db);
    std::vector<RegionSubmission> regions;
    regions.reserve(std::size_t(rows.size()));
    for (const QVariantList &r : rows) {
        RegionSubmission s;
        s.Aimag = r.value(0).toInt();
        s.Soum = r.value(1).toInt();
        // Rows by soum lie inside one aimag, so the soum's own name tells them apart.
        s.Name = BySoum && s.Soum != 0 && names.contains({s.Aimag, s.Soum}) ? names.value({s.Aimag, s.Soum})
                                                                             : RegionName(names, s.Aimag, s.Soum);
        s.Counts = {r.value(2).toInt(), r.value(3).toInt(), r.value(4).toInt(), r.value(5).toInt()};
        regions.push_back(s);
    }
    return regions;
}

std::vector<OpenUnit> ReadOpenUnits(TAppDB &Db, int Form)
{
    const QList<QVariantList> rows = Db.OverviewOpenUnits(Form);
    const RegionNames names = ReadRegionNames(Db);
    std::vector<OpenUnit> units;
    units.reserve(std::size_t(rows.size()));
    for (const QVariantList &r : rows)
        units.push_back({r.value(0).toString(), r.value(1).toString().trimmed(), r.value(2).toString().trimmed(),
                         RegionName(names, r.value(3).toInt(), r.value(4).toInt()), r.value(5).toInt()});
    return units;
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
    for (const Line &l : lines) {
        widths[0] = qMax(widths[0], int(l.Code.size()));
        widths[1] = qMax(widths[1], int(l.Name.size()));
        for (int i = 0; i < l.Numbers.size(); ++i)
            widths[std::size_t(i) + 2] = qMax(widths[std::size_t(i) + 2], int(l.Numbers[i].size()));
    }
    QString s;
    for (const Line &l : lines) {
        QString row = Padded(l.Code, widths[0], true) + QStringLiteral("  ") + Padded(l.Name, widths[1], false);
        for (int i = 0; i < l.Numbers.size(); ++i)
            row += QStringLiteral("  ") + Padded(l.Numbers[i], widths[std::size_t(i) + 2], true);
        s += row + QLatin1Char('\n');
    }
    return s;
}

} // namespace lumir
