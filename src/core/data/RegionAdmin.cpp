/*
 * Carries out the administrator's edits of LUMIRREGION and LUMIRAREA. Each change first checks the
 * user's right and, where it takes one, the name, and only then opens its unit of work. It looks
 * codes up with RegionKey. A change that would give an existing code to a new place, or take a
 * code away, asks Holders for the users and stored value rows still carrying that code and refuses
 * with up to ten of them. Refusals are thrown as DataError of kind Usage before the unit's commit.
 */
#include "RegionAdmin.h"

#include "foundation/NolCore.h"
#include "schema/Schema.h"
#include "sql/RowStatements.h"

#include <algorithm>

namespace lumir {

namespace {

DataError Refused(const QString &Why)
{
    return DataError(DataError::Kind::Usage, Why);
}

void RequireAdministrator(TAppDB &Db)
{
    // The right is read through CatalogueEditor; the refusal text names it as right 9.
    if (!Db.CatalogueEditor())
        throw Refused(QStringLiteral("Орон нутгийн кодыг зөвхөн 9-р эрхтэй хэрэглэгч өөрчилнө."));
}

// The name is trimmed first, so a name of only spaces counts as empty. It must then have 1 to 150
// characters and pass StoredTextProblem, whose message is thrown unchanged.
QString CheckedName(const QString &Name)
{
    const QString name = TextTrim(Name);
    if (name.isEmpty() || name.size() > 150)
        throw Refused(QStringLiteral("Нэр хоосон эсвэл 150 тэмдэгтээс урт байна."));
    if (const QString problem = StoredTextProblem(QStringLiteral("Нэр"), name); !problem.isEmpty())
        throw Refused(problem);
    return name;
}

QString Code(int Aimag, int Soum)
{
    return ZeroFill(Aimag, 2) + QLatin1Char('-') + ZeroFill(Soum, 2);
}

// The REGKEY of the region row (Aimag, Soum); 0 when there is none.
int RegionKey(TAppDB &Db, int Aimag, int Soum)
{
    // A failed query and a missing row both give 0, so callers treat 0 as "no such code".
    if (!Db.EventSqlRun(
            QStringLiteral("select REGKEY from LUMIRREGION where REGIONSA = %1 and REGIONSS = %2").arg(Aimag).arg(Soum),
            true) ||
        Db.QueryView().IsEmpty())
        return 0;
    return Db.QueryView().AsInteger(QStringLiteral("REGKEY"));
}

// The users and the stored reports (by unit key, form and year) that hold region code (Aimag, Soum).
QStringList Holders(TAppDB &Db, int Aimag, int Soum)
{
    QStringList out;
    if (Db.EventSqlRun(QStringLiteral("select USERKEY, USERNAME from LUMIRUSER where REGIONSA = %1 and REGIONSS = "
                                      "%2 order by USERKEY")
                           .arg(Aimag)
                           .arg(Soum),
                       true)) {
        Dataset &rows = Db.QueryView();
        for (rows.First(); !rows.Eof(); rows.Next())
            out << QStringLiteral("хэрэглэгч %1 (%2)")
                       .arg(rows.AsString(QStringLiteral("USERNAME")), rows.AsString(QStringLiteral("USERKEY")));
    }
    // Form keys are collected before the per-form queries, because each EventSqlRun refills the
    // QueryView dataset that these loops read.
    QList<int> forms;
    if (Db.EventSqlRun(QStringLiteral("select distinct REPORTKEY from LUMIRREPORT order by REPORTKEY"), true)) {
        Dataset &rows = Db.QueryView();
        for (rows.First(); !rows.Eof(); rows.Next())
            forms << rows.AsInteger(QStringLiteral("REPORTKEY"));
    }
    for (const int form : forms) {
        const QString table = ValueTableName(form);
        // A form whose value table does not exist, or whose query fails, adds nothing.
        if (!Db.TableFind(table) ||
            !Db.EventSqlRun(QStringLiteral("select distinct USERKEY, REPORTYEAR from ") + table +
                                QStringLiteral(" where REAGIONSA = %1 and REAGIONSS = %2 order by USERKEY, REPORTYEAR")
                                    .arg(Aimag)
                                    .arg(Soum),
                            true))
            continue;
        Dataset &rows = Db.QueryView();
        for (rows.First(); !rows.Eof(); rows.Next())
            out << QStringLiteral("%1 нэгжийн %2 оны %3-р маягтын тайлан")
                       .arg(rows.AsString(QStringLiteral("USERKEY")))
                       .arg(rows.AsInteger(QStringLiteral("REPORTYEAR")))
                       .arg(form);
    }
    return out;
}

void RefuseWhileHeld(TAppDB &Db, int Aimag, int Soum, const QString &What)
{
    const QStringList holders = Holders(Db, Aimag, Soum);
    if (holders.isEmpty())
        return;
    // With 14 holders the message lists the first 10 and ends with the total, 14.
    constexpr int Shown = 10;
    QString list = holders.mid(0, Shown).join(QStringLiteral(", "));
    if (holders.size() > Shown)
        list += QStringLiteral(" … (нийт %1)").arg(holders.size());
    throw Refused(What + QStringLiteral(": %1 кодыг ").arg(Code(Aimag, Soum)) + list +
                  QStringLiteral(" ашиглаж байгаа тул өөрчилбөл тэд өөр газар эсвэл байхгүй код заана."));
}

} // namespace

void AddSoum(TAppDB &Db, int Aimag, int Soum, const QString &Name)
{
    RequireAdministrator(Db);
    const QString name = CheckedName(Name);
    if (Soum < 1 || Soum > 99)
        throw Refused(QStringLiteral("Сумын код 1-ээс 99 хүртэл байна."));
    // The region's key is the largest one plus one: another administrator's soum stored a moment before makes
    // the unit run again with the key after it.
    Db.RunUnit([&] {
        if (RegionKey(Db, Aimag, 0) == 0)
            throw Refused(QStringLiteral("Ийм аймаг алга: ") + ZeroFill(Aimag, 2));
        if (RegionKey(Db, Aimag, Soum) != 0)
            throw Refused(QStringLiteral("Ийм кодтой сум аль хэдийн байна: ") + Code(Aimag, Soum));
        // Users entered with the code before it was listed would silently become this soum's.
        RefuseWhileHeld(Db, Aimag, Soum, QStringLiteral("Сум нэмсэнгүй"));
        // The new soum's REGIONNODE is one past the largest in its aimag, the aimag's own row
        // included, so it sorts after the aimag's last soum.
        Db.EventSqlRun(QStringLiteral("select max(REGIONNODE) as N from LUMIRREGION where REGIONSA = %1").arg(Aimag),
                       true);
        const int node = Db.QueryView().AsInteger(QStringLiteral("N")) + 1;
        const int key = Db.EventNextKey(QStringLiteral("LUMIRREGION"), QStringLiteral("REGKEY"));
        Db.Write(RowInsertStatement(QStringLiteral("LUMIRREGION"),
                                    {QStringLiteral("REGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),
                                     QStringLiteral("REGIONNODE"), QStringLiteral("REGIONNAME")},
                                    {key, Aimag, Soum, node, name}));
    });
}

int NextFreeSoum(TAppDB &Db, int Aimag)
{
    if (!Db.EventSqlRun(QStringLiteral("select REGIONSS from LUMIRREGION where REGIONSA = %1").arg(Aimag), true))
        return 0;
    // Indexed by soum code 0 to 99. Index 0 stays unused, because a soum-0 row marks the aimag
    // itself and codes outside 1 to 99 are ignored.
    QList<bool> listed(100, false);
    bool aimag = false;
    int highest = 0;
    Dataset &rows = Db.QueryView();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int soum = rows.AsInteger(QStringLiteral("REGIONSS"));
        if (soum == 0)
            aimag = true;
        else if (soum >= 1 && soum <= 99) {
            listed[soum] = true;
            highest = std::max(highest, soum);
        }
    }
    // No soum-0 row means the aimag is not listed.
    if (!aimag)
        return 0;
    // The search starts after the highest code and wraps around. With highest 97 it tries 98, 99,
    // then 1, 2 and so on; with no soums it starts at 1. Holders runs only after the rows loop has
    // ended, because it replaces the QueryView dataset.
    for (int step = 0; step < 99; ++step) {
        const int soum = (highest + step) % 99 + 1;
        if (!listed[soum] && Holders(Db, Aimag, soum).isEmpty())
            return soum;
    }
    return 0;
}

void RenameRegion(TAppDB &Db, int Aimag, int Soum, const QString &Name)
{
    RequireAdministrator(Db);
    const QString name = CheckedName(Name);
    // Only the name changes, so no holder check is needed.
    TAppDB::Transaction work(Db);
    const int key = RegionKey(Db, Aimag, Soum);
    if (key == 0 || !Db.EventRecordFind(QStringLiteral("LUMIRREGION"), QStringLiteral("REGKEY"), QString::number(key)))
        throw Refused(QStringLiteral("Ийм код алга: ") + Code(Aimag, Soum));
    Dataset &row = Db.QueryView();
    row.Edit();
    row.SetValue(QStringLiteral("REGIONNAME"), name);
    row.Post();
    work.Commit();
}

void MoveSoum(TAppDB &Db, int Aimag, int Soum, int ToAimag, int ToSoum)
{
    RequireAdministrator(Db);
    // Soum 0 is the aimag's own row, so an aimag cannot be moved, and the target must be a soum
    // code from 1 to 99.
    if (Soum == 0 || ToSoum < 1 || ToSoum > 99)
        throw Refused(QStringLiteral("Зөвхөн сумыг 1-99 кодтой сум болгон шилжүүлнэ."));
    // Moving a code onto itself changes nothing and skips every further check.
    if (Aimag == ToAimag && Soum == ToSoum)
        return;
    TAppDB::Transaction work(Db);
    const int key = RegionKey(Db, Aimag, Soum);
    if (key == 0)
        throw Refused(QStringLiteral("Ийм код алга: ") + Code(Aimag, Soum));
    if (RegionKey(Db, ToAimag, 0) == 0)
        throw Refused(QStringLiteral("Ийм аймаг алга: ") + ZeroFill(ToAimag, 2));
    if (RegionKey(Db, ToAimag, ToSoum) != 0)
        throw Refused(QStringLiteral("Ийм кодтой сум аль хэдийн байна: ") + Code(ToAimag, ToSoum));
    // Both codes are checked: users of the old code would point at nothing, and users already on
    // the new one would silently become this soum's.
    RefuseWhileHeld(Db, Aimag, Soum, QStringLiteral("Шилжүүлсэнгүй"));
    RefuseWhileHeld(Db, ToAimag, ToSoum, QStringLiteral("Шилжүүлсэнгүй"));
    // The max is read even when the aimag stays the same. In that case node -1 keeps the row's
    // REGIONNODE; a move to another aimag places the row after that aimag's last entry.
    Db.EventSqlRun(QStringLiteral("select max(REGIONNODE) as N from LUMIRREGION where REGIONSA = %1").arg(ToAimag),
                   true);
    const int node = Aimag == ToAimag ? -1 : Db.QueryView().AsInteger(QStringLiteral("N")) + 1;
    Db.EventRecordFind(QStringLiteral("LUMIRREGION"), QStringLiteral("REGKEY"), QString::number(key));
    Dataset &row = Db.QueryView();
    row.Edit();
    row.SetValue(QStringLiteral("REGIONSA"), ToAimag);
    row.SetValue(QStringLiteral("REGIONSS"), ToSoum);
    if (node > 0)
        row.SetValue(QStringLiteral("REGIONNODE"), node);
    row.Post();
    work.Commit();
}

void AddArea(TAppDB &Db, const AreaRecord &Area)
{
    RequireAdministrator(Db);
    const QString name = CheckedName(Area.Name);
    TAppDB::Transaction work(Db);
    // An area's key is an aimag's code, so the aimag must be listed, and it may have only one
    // area.
    if (RegionKey(Db, Area.Key, 0) == 0)
        throw Refused(QStringLiteral("Бүсийн түлхүүр аймгийн код байна; ийм аймаг алга: ") + ZeroFill(Area.Key, 2));
    if (Db.EventRecordFind(QStringLiteral("LUMIRAREA"), QStringLiteral("AREAKEY"), QString::number(Area.Key)))
        throw Refused(QStringLiteral("Энэ аймгийн бүс аль хэдийн байна: ") + ZeroFill(Area.Key, 2));
    Db.Write(RowInsertStatement(
        QStringLiteral("LUMIRAREA"),
        {QStringLiteral("AREAKEY"), QStringLiteral("AREAGROUP"), QStringLiteral("AREANAME"), QStringLiteral("AREANUM")},
        {Area.Key, Area.Group, name, Area.Number}));
    work.Commit();
}

void EditArea(TAppDB &Db, const AreaRecord &Area)
{
    RequireAdministrator(Db);
    const QString name = CheckedName(Area.Name);
    TAppDB::Transaction work(Db);
    // Only group, name and number change; the key serves as the lookup.
    if (!Db.EventRecordFind(QStringLiteral("LUMIRAREA"), QStringLiteral("AREAKEY"), QString::number(Area.Key)))
        throw Refused(QStringLiteral("Ийм бүс алга: ") + ZeroFill(Area.Key, 2));
    Dataset &row = Db.QueryView();
    row.Edit();
    row.SetValue(QStringLiteral("AREAGROUP"), Area.Group);
    row.SetValue(QStringLiteral("AREANAME"), name);
    row.SetValue(QStringLiteral("AREANUM"), Area.Number);
    row.Post();
    work.Commit();
}

} // namespace lumir
