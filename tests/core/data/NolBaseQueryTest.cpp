/*
 * Checks the SQL text builders and the region filter against exact expected strings, so any change
 * of spacing, keyword case or clause order fails here. Each test is a table of cases checked with
 * EXPECT_EQ, so every failing case is reported, not just the first.
 */
#include "sql/NolBaseQuery.h"

#include <gtest/gtest.h>

using namespace lumir;

TEST(NolBaseQuery, BuildersAreByteExact)
{
    // A null QString stands for an absent argument. An empty order column drops the order by
    // clause and an empty condition drops where in QuerySelect, but QueryUpdate still ends in
    // "where ".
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
        {QuerySelectMax(QStringLiteral("T"), QStringLiteral("K")), QStringLiteral("select max( K) as FIELDMAX from T")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST(NolBaseQuery, RegionFilterKeepsTheUsersRegionByLevel)
{
    const QString extra = QStringLiteral("ORGKEY>0");
    struct Case {
        int level, aimag, soum;
        QString extra, expected;
    };
    // Level 0 or below returns the extra condition unchanged. Level 1 adds only the aimag. Levels
    // 2, 4 and 5 add aimag and soum: level 2, aimag 12, soum 3 gives "REAGIONSA=12 and
    // REAGIONSS=3", then " and " and the extra. With no extra, the joining "and" is left off.
    const Case cases[] = {
        {4, 0, 0, extra, QStringLiteral("REAGIONSA=0 and REAGIONSS=0 and ORGKEY>0")}, // before any login
        {0, 12, 3, extra, extra},
        {0, 12, 3, QString(), QString()},
        {-1, 12, 3, extra, extra},
        {1, 12, 3, extra, QStringLiteral("REAGIONSA=12 and ORGKEY>0")},
        {1, 12, 3, QString(), QStringLiteral("REAGIONSA=12")},
        {2, 12, 3, extra, QStringLiteral("REAGIONSA=12 and REAGIONSS=3 and ORGKEY>0")},
        {5, 12, 3, QString(), QStringLiteral("REAGIONSA=12 and REAGIONSS=3")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QueryRegionFilter(c.level, c.aimag, c.soum, c.extra), c.expected) << c.level;
}
