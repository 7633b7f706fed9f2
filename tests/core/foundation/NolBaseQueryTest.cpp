/*
 * Pins the exact text of the SQL statement builders, down to doubled blanks and a trailing "where
 * " when the condition is empty. Each built string is compared with its literal in a table of
 * cases.
 */
#include "foundation/NolBaseQuery.h"

#include <gtest/gtest.h>

using namespace lumir;

TEST(NolBaseQuery, BuildersAreByteExact)
{
    // A null QString stands for an omitted argument; the cases show which clauses such an argument
    // drops.
    const QString none;
    struct Case {
        QString built, expected;
    };
    const Case cases[] = {
        {QueryCreateTable(QStringLiteral("RF000001"), QStringLiteral("ROWKEY int")),
         QStringLiteral("create table RF000001 (ROWKEY int)")},
        {QueryUpdate(QStringLiteral("LUMIRUSER"), QStringLiteral("A=1"), none),
         QStringLiteral("update LUMIRUSER set A=1 where ")},
        {QuerySelectAll(QStringLiteral("LUMIRAREA"), none), QStringLiteral("select * from LUMIRAREA")},
        {QuerySelectAll(QStringLiteral("LUMIRAREA"), QStringLiteral("AREAKEY")),
         QStringLiteral("select * from LUMIRAREA order by AREAKEY")},
        {QuerySelect(QStringLiteral("T"), QStringLiteral("table_name"), none, none),
         QStringLiteral("select table_name from T")},
        {QuerySelect(QStringLiteral("T"), none, none, none), QStringLiteral("select *  from T")},
        {QuerySelect(QStringLiteral("T"), none, QStringLiteral("A=1"), QStringLiteral("B")),
         QStringLiteral("select *  from T where A=1 order by B")},
        {QuerySelectMax(QStringLiteral("T"), QStringLiteral("K")),
         QStringLiteral("select max( K) as FIELDMAX from T")},
    };
    // The whole table is checked, so one mismatch does not hide the others.
    for (const auto &c : cases)
        EXPECT_EQ(c.built, c.expected);
}
