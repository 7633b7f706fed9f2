// Many rows in one statement: literals and statement shapes per engine, and names that are refused.
#include "sql/BulkStatements.h"
#include "sql/DataError.h"

#include <gtest/gtest.h>
#include <limits>

using namespace lumir;

// Each case is traced through SqlLiteral. Doubles come out in exponent form with every significant
// digit, so 1234567891.25 becomes 1.23456789125e+09. SQL Server text gets an N prefix. A quote
// inside text is doubled, so the injection string stays one literal.
TEST(BulkStatements, LiteralsKeepValuesExactAndTextsQuoted)
{
    struct Case {
        QVariant value;
        SqlEngine engine;
        QString expected;
    };
    const Case cases[] = {
        {QVariant(), SqlEngine::SQLite, QStringLiteral("NULL")},
        {QVariant(16777217.0), SqlEngine::MariaDB, QStringLiteral("1.6777217e+07")},
        {QVariant(1234567891.25), SqlEngine::SQLite, QStringLiteral("1.23456789125e+09")},
        {QVariant(0.1), SqlEngine::SqlServer, QStringLiteral("1e-01")},
        {QVariant(42), SqlEngine::SQLite, QStringLiteral("42")},
        {QVariant(qlonglong(-7)), SqlEngine::MariaDB, QStringLiteral("-7")},
        {QVariant(QStringLiteral("Мөр - 001")), SqlEngine::MariaDB, QStringLiteral("'Мөр - 001'")},
        {QVariant(QStringLiteral("Өнөр")), SqlEngine::SqlServer, QStringLiteral("N'Өнөр'")},
        {QVariant(QStringLiteral("x'); drop table LUMIRUSER; --")), SqlEngine::SQLite,
         QStringLiteral("'x''); drop table LUMIRUSER; --'")},
    };
    // The expected text is streamed so that a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(SqlLiteral(c.value, c.engine), c.expected) << c.expected.toStdString();
    // Infinity has no literal form, and a byte array is not taken at all; both throw DataError
    // rather than producing text.
    EXPECT_THROW(SqlLiteral(QVariant(std::numeric_limits<double>::infinity()), SqlEngine::SQLite), DataError);
    EXPECT_THROW(SqlLiteral(QVariant(QByteArray("raw")), SqlEngine::SQLite), DataError);
}

TEST(BulkStatements, StatementShapesPerEngine)
{
    const QStringList fields = {QStringLiteral("SHEETKEY"), QStringLiteral("TITLESTR"), QStringLiteral("Column0001")};
    const QStringList update = {QStringLiteral("Column0001")};
    // The second row ends in a null, which becomes NULL on every engine, while 2.5 becomes
    // 2.5e+00.
    const QList<QVariantList> rows = {{1, QStringLiteral("a"), 2.5}, {2, QStringLiteral("b"), QVariant()}};

    EXPECT_EQ(MultiRowInsert(SqlEngine::SQLite, QStringLiteral("RF000001"), fields, rows),
              QStringLiteral("insert into RF000001 (SHEETKEY, TITLESTR, Column0001) values (1, 'a', 2.5e+00), "
                             "(2, 'b', NULL)"));
    // SQLite upserts with "on conflict" on the key field and sets only the update fields from
    // "excluded".
    EXPECT_EQ(MultiRowUpsert(SqlEngine::SQLite, QStringLiteral("RF000001"), QStringLiteral("SHEETKEY"), fields, update,
                             rows),
              QStringLiteral("insert into RF000001 (SHEETKEY, TITLESTR, Column0001) values (1, 'a', 2.5e+00), "
                             "(2, 'b', NULL) on conflict(SHEETKEY) do update set Column0001 = excluded.Column0001"));
    // MariaDB uses "on duplicate key update" with values() instead.
    EXPECT_EQ(MultiRowUpsert(SqlEngine::MariaDB, QStringLiteral("RF000001"), QStringLiteral("SHEETKEY"), fields,
                             update, rows),
              QStringLiteral("insert into RF000001 (SHEETKEY, TITLESTR, Column0001) values (1, 'a', 2.5e+00), "
                             "(2, 'b', NULL) on duplicate key update Column0001 = values(Column0001)"));
    // SQL Server builds a merge over a values table; its text literals take the N prefix, and the
    // statement ends in the semicolon a merge needs.
    EXPECT_EQ(MultiRowUpsert(SqlEngine::SqlServer, QStringLiteral("RF000001"), QStringLiteral("SHEETKEY"), fields,
                             update, rows),
              QStringLiteral("merge into RF000001 as t using (values (1, N'a', 2.5e+00), (2, N'b', NULL)) as "
                             "v(SHEETKEY, TITLESTR, Column0001) on t.SHEETKEY = v.SHEETKEY when matched then update "
                             "set t.Column0001 = v.Column0001 when not matched then insert (SHEETKEY, TITLESTR, "
                             "Column0001) values (v.SHEETKEY, v.TITLESTR, v.Column0001);"));

    // A table name with a blank or semicolon, a field name with a blank, and a key field missing
    // from the field list are each refused before any text is built.
    EXPECT_THROW(MultiRowInsert(SqlEngine::SQLite, QStringLiteral("RF1; drop"), fields, rows), DataError);
    EXPECT_THROW(MultiRowInsert(SqlEngine::SQLite, QStringLiteral("RF1"), {QStringLiteral("a b")}, {{1}}), DataError);
    EXPECT_THROW(MultiRowUpsert(SqlEngine::SQLite, QStringLiteral("RF1"), QStringLiteral("K"), fields, update, rows),
                 DataError);
}

TEST(BulkStatements, RowsAreSplitByCountAndSize)
{
    QList<QVariantList> rows;
    for (int r = 0; r < 2500; ++r)
        rows.push_back({r, 1.0});
    // With no size given, the split goes by row count: 2500 rows give groups of 1000, 1000 and
    // 500, with the last row (2499) still at the end.
    const auto byCount = SplitRows(rows);
    ASSERT_EQ(byCount.size(), 3);
    EXPECT_EQ(byCount[0].size(), 1000);
    EXPECT_EQ(byCount[2].size(), 500);
    EXPECT_EQ(byCount[2].last().first().toInt(), 2499);

    // A size limit of 1000 splits even 100 short rows into several groups; the summed group sizes
    // show the total row count is kept.
    const auto bySize = SplitRows(rows.mid(0, 100), 1000);
    EXPECT_GT(bySize.size(), 1);
    qsizetype total = 0;
    for (const auto &g : bySize)
        total += g.size();
    EXPECT_EQ(total, 100);
}
