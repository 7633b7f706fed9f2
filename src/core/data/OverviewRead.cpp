/*
 * Turns the rows of TAppDB's Overview statements into the store's submission values, reading each
 * QVariantList by position. The per-region and per-unit reads first load the whole region-name
 * list into a hash keyed by (aimag, soum). RegionName builds a display name from that hash, so a
 * region missing from the list gets an empty or partial name rather than an error.
 */
#include "OverviewRead.h"

#include "AppDATA.h"

#include <QHash>

namespace lumir {

namespace {

using RegionNames = QHash<QPair<int, int>, QString>;

// The first name the list gives a region wins, as in the region windows.
RegionNames ReadRegionNames(TAppDB &Db)
{
    // Names are trimmed; a later row with the same (aimag, soum) pair is skipped by the contains
    // check.
    RegionNames names;
    for (const QVariantList &r : Db.OverviewRegionNames()) {
        const QPair<int, int> key{r.value(0).toInt(), r.value(1).toInt()};
        if (!names.contains(key))
            names.insert(key, r.value(2).toString().trimmed());
    }
    return names;
}

// Aimag names sit under soum 0. For aimag "A" and soum "B" the result is "A, B"; with either name
// missing only the other is returned, and with both missing the result is empty.
QString RegionName(const RegionNames &Names, int Aimag, int Soum)
{
    const QString aimag = Names.value({Aimag, 0});
    if (Soum == 0)
        return aimag;
    const QString soum = Names.value({Aimag, Soum});
    return aimag.isEmpty() ? soum : soum.isEmpty() ? aimag : aimag + QStringLiteral(", ") + soum;
}

} // namespace

std::vector<FormSubmission> ReadFormSubmissions(TAppDB &Db)
{
    const QList<QVariantList> rows = Db.OverviewForms();
    // With no forms the unit count is never read.
    if (rows.isEmpty())
        return {};
    // One unit count serves every form as the first of its four counts; columns 2 to 4 of the
    // form's row follow it.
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

} // namespace lumir
