#pragma once
// What the sheet benchmarks share: the largest form (1000 x 200) and the reporting unit "bench" / "pw"
// that enters it, in a database of their own, and settings that never reach a keyring.
#include "app/PasswordVault.h"
#include "data/AppDATA.h"

namespace lumir::bench {

constexpr int Rows = 1000;
constexpr int Columns = 200;
constexpr int FormKey = 4;
inline const QString UserKey = QStringLiteral("61000000011");

inline void Insert(TAppDB &Db, const QString &Table, const QStringList &Fields, const QVariantList &Values)
{
    Db.Write(RowInsertStatement(Table, Fields, Values));
}

// The form in the catalogue and the unit that enters it.
inline void AddFormAndUnit(TAppDB &Db)
{
    Insert(Db, QStringLiteral("LUMIRREPORT"),
           {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
            QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
           {FormKey, 2021, 1, QStringLiteral("Их хэмжээний маягт"), Rows, Columns});
    Insert(Db, QStringLiteral("LUMIRUSER"),
           {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"), QStringLiteral("ORGKEY"),
            QStringLiteral("REGIONSA"), QStringLiteral("REGIONSL")},
           {UserKey, QStringLiteral("bench"), QStringLiteral("pw"), 1, 61, 2});
}

} // namespace lumir::bench
