/*
 * Tests Dataset, an in-memory row set with a 1-based cursor, case-insensitive field lookup, a text
 * filter, an edit buffer driven by Append, Edit, SetValue, Post and Cancel, and optional
 * write-back through a DatasetLink. Rows come either straight from Load or from SqliteLink, which
 * runs the dataset's select text on a private in-memory SQLite database and executes the bound
 * statements the dataset passes to Write. SqliteLink records each statement text in `written`, so
 * tests can check exactly what Post produced, or that it produced nothing. LoadTitles supplies a
 * fixed five-row table, and VisibleNums turns the visible rows into numbers so that filter results
 * compare as plain lists.
 */
#include "sql/Dataset.h"

#include "TestSupport.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QUuid>

using namespace lumir;

namespace {

// Ties datasets to a private SQLite database: rows are read with a plain query and written back with
// the dataset's bound statement.
class SqliteLink : public DatasetLink {
public:
    // Each link takes a fresh UUID as its connection name, so links created in one process never
    // share a Qt connection.
    SqliteLink() : m_name(QUuid::createUuid().toString())
    {
        test::EnsureApp();
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // An SQLite ":memory:" database is private to its connection and starts empty, so every
        // test builds its own tables.
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        EXPECT_TRUE(m_db.open());
    }
    ~SqliteLink() override
    {
        m_db.close();
        // The handle is reset before removeDatabase because Qt expects no live QSqlDatabase object
        // to still refer to a connection being removed.
        m_db = {};
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &Db() { return m_db; }

    // Runs the dataset's own select, takes field names and meta types from the result record,
    // copies each row's values in column order, and hands both to Load. A failed select ends the
    // test through ASSERT_TRUE before Load is reached, so Target keeps its old rows.
    void Reload(Dataset &Target) override
    {
        QSqlQuery q(m_db);
        ASSERT_TRUE(q.exec(Target.SelectText())) << q.lastError().text().toStdString();
        QList<DatasetField> fields;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            fields.push_back({rec.fieldName(i), rec.field(i).metaType()});
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < rec.count(); ++i)
                row << q.value(i);
            rows << row;
        }
        Target.Load(fields, rows);
    }
    void Write(const BoundStatement &Statement) override
    {
        // The text is recorded before execution, so a statement the database refuses still appears
        // in written.
        written << Statement.Text;
        QSqlQuery q(m_db);
        q.prepare(Statement.Text);
        // Values are bound positionally, so their order must match the order of the ? placeholders
        // in Text.
        for (const QVariant &v : Statement.Values)
            q.addBindValue(v);
        if (!q.exec())
            throw DataError(DataError::Kind::Statement, q.lastError().text());
    }
    // Every statement text passed to Write, in call order.
    QStringList written;

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Field list without rows, used to open an empty dataset or to build rows by hand.
QList<DatasetField> ClientFields()
{
    return {{QStringLiteral("USERKEY"), QMetaType(QMetaType::QString)},
            {QStringLiteral("USERORG"), QMetaType(QMetaType::QString)},
            {QStringLiteral("REGIONSH"), QMetaType(QMetaType::Short)},
            {QStringLiteral("VALID"), QMetaType(QMetaType::Short)}};
}

// A small in-memory title list: REPORTKEY, TITLETYPE, TITLENUM, TITLESTR.
void LoadTitles(Dataset &D)
{
    // The rows cover two report keys, both title types, a text containing an apostrophe, and a
    // null title.
    D.Load({{QStringLiteral("REPORTKEY"), QMetaType(QMetaType::Int)},
            {QStringLiteral("TITLETYPE"), QMetaType(QMetaType::Int)},
            {QStringLiteral("TITLENUM"), QMetaType(QMetaType::Int)},
            {QStringLiteral("TITLESTR"), QMetaType(QMetaType::QString)}},
           {{5, 1, 1, QStringLiteral("Бүгд")},
            {5, 1, 2, QStringLiteral("Эрэгтэй")},
            {5, 2, 1, QStringLiteral("Хот")},
            {12, 1, 1, QStringLiteral("O'Neil")},
            {12, 2, 1, QVariant()}});
}

// Encodes each visible row as REPORTKEY*100 + TITLETYPE*10 + TITLENUM; for example, row (12, 2, 1)
// gives 1200 + 20 + 1 = 1221. Starting at First means the walk covers every visible row, whatever
// the cursor position was.
QList<int> VisibleNums(Dataset &D)
{
    QList<int> r;
    for (D.First(); !D.Eof(); D.Next())
        r << D.AsInteger(QStringLiteral("REPORTKEY")) * 100 + D.AsInteger(QStringLiteral("TITLETYPE")) * 10 +
                 D.AsInteger(QStringLiteral("TITLENUM"));
    return r;
}

} // namespace

TEST(Dataset, FieldsAreFoundWhateverTheCaseAndUnknownFieldsThrow)
{
    Dataset d(QStringLiteral("TviewTitle"));
    LoadTitles(d);
    EXPECT_EQ(d.FieldIndex(QStringLiteral("titlestr")), 3);
    EXPECT_EQ(d.FieldIndex(QStringLiteral("TitleNum")), 2);
    // An unknown name gives -1 from FieldIndex, but Value on the same name throws.
    EXPECT_EQ(d.FieldIndex(QStringLiteral("TITLEFRML")), -1);
    EXPECT_EQ(d.AsString(QStringLiteral("titleSTR")), QStringLiteral("Бүгд"));
    EXPECT_THROW(d.Value(QStringLiteral("TITLEFRML")), DataError);
}

TEST(Dataset, CursorWalksRowsAndStopsAtTheEnds)
{
    Dataset d;
    // A dataset that was never given fields or opened has no column 0, so reading one is an error
    // rather than a null.
    EXPECT_THROW(d.Value(0), DataError); // never opened
    d.SetFields(ClientFields());
    d.Open();
    // An open dataset with no rows is at both ends at once, and RecNo reports 0.
    EXPECT_TRUE(d.Eof());
    EXPECT_TRUE(d.Bof());
    EXPECT_EQ(d.RecNo(), 0);
    EXPECT_TRUE(d.Value(QStringLiteral("USERKEY")).isNull()); // no row: null, as an empty table reads

    LoadTitles(d);
    EXPECT_EQ(d.RecordCount(), 5);
    // Loading rows places the cursor on the first one, and RecNo counts from 1.
    EXPECT_EQ(d.RecNo(), 1);
    EXPECT_FALSE(d.Eof());
    int walked = 0;
    for (d.First(); !d.Eof(); d.Next())
        ++walked;
    EXPECT_EQ(walked, 5);
    EXPECT_EQ(d.RecNo(), 5); // Next past the last row leaves the cursor on it
    d.Prior();
    EXPECT_EQ(d.RecNo(), 4);
    // A record number past the end is clamped to the last row: 99 becomes 5.
    d.SetRecNo(99);
    EXPECT_EQ(d.RecNo(), 5);
    // Last also reports Eof, in the same way that Next does after moving past the last row.
    d.Last();
    EXPECT_TRUE(d.Eof());
}

TEST(Dataset, LocateComparesNumbersAsNumbersAndTextsExactly)
{
    Dataset d;
    LoadTitles(d);
    EXPECT_TRUE(d.Locate(QStringLiteral("TITLESTR"), QStringLiteral("O'Neil")));
    EXPECT_EQ(d.RecNo(), 4);
    // The number 12.0 matches the Int 12, and the search leaves the cursor on the first such row
    // (row 4).
    EXPECT_TRUE(d.Locate(QStringLiteral("REPORTKEY"), 12.0));
    EXPECT_EQ(d.RecNo(), 4);
    // The text "5" matches the Int 5 in row 1 even though the cursor is on row 4, so the search
    // covers all rows from the top.
    EXPECT_TRUE(d.Locate(QStringLiteral("REPORTKEY"), QStringLiteral("5")));
    EXPECT_EQ(d.RecNo(), 1);
    d.SetRecNo(3);
    EXPECT_FALSE(d.Locate(QStringLiteral("TITLESTR"), QStringLiteral("бүгд"))); // case matters
    // A failed Locate leaves the cursor where it was.
    EXPECT_EQ(d.RecNo(), 3);
    // An invalid QVariant matches the null TITLESTR in row 5.
    EXPECT_TRUE(d.Locate(QStringLiteral("TITLESTR"), QVariant()));
    EXPECT_EQ(d.RecNo(), 5);
}

TEST(Dataset, FilterFormsSelectTheRightRows)
{
    struct Case {
        const char *filter;
        QList<int> rows;
    };
    // Expected rows use VisibleNums' encoding in load order. For example, "TITLETYPE >= 2 or
    // TITLENUM > 1" keeps 512 by its TITLENUM and keeps 521 and 1221 by their TITLETYPE. The cases
    // mix spacing, keyword case, field-name case and '' as an escaped quote.
    const Case cases[] = {
        {"REPORTKEY =5 and TITLETYPE=1", {511, 512}},
        {"REPORTKEY=12 and TITLETYPE>0", {1211, 1221}},
        {"REPORTKEY <> 5", {1211, 1221}},
        {"TITLETYPE >= 2 or TITLENUM > 1", {512, 521, 1221}},
        {"not (REPORTKEY = 5)", {1211, 1221}},
        {"TITLESTR = 'O''Neil'", {1211}},
        {"TITLESTR is null", {1221}},
        {"titlestr is not null AND reportkey<=5", {511, 512, 521}},
        {"TITLESTR > 0", {}}, // a text that is no number never matches a number
    };
    Dataset d;
    LoadTitles(d);
    // Filtering is switched on once, and each later SetFilter takes effect at once on what the
    // cursor walks.
    d.SetFiltered(true);
    for (const Case &c : cases) {
        d.SetFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(VisibleNums(d), c.rows) << c.filter;
    }
    d.SetFiltered(false);
    // Switching filtering off makes all five rows visible again.
    EXPECT_EQ(d.RecordCount(), 5);
}

TEST(Dataset, BadFilterTextThrowsAndKeepsTheOldFilter)
{
    Dataset d;
    LoadTitles(d);
    d.SetFilter(QStringLiteral("REPORTKEY =5 and TITLETYPE=1"));
    d.SetFiltered(true);
    // The bad texts cover a missing operand, an unknown field, a dangling "and", an unclosed
    // parenthesis, an unterminated string, text after a complete expression, and an unknown
    // operator.
    for (const char *bad : {"REPORTKEY =", "NOSUCH = 1", "REPORTKEY = 5 and", "(REPORTKEY = 5", "TITLESTR = 'open",
                            "REPORTKEY = 5; drop table x", "REPORTKEY ~ 5"})
        EXPECT_THROW(d.SetFilter(QString::fromUtf8(bad)), DataError) << bad;
    EXPECT_EQ(d.Filter(), QStringLiteral("REPORTKEY =5 and TITLETYPE=1"));
    // The old filter still selects its two rows (511 and 512) after the refused attempts.
    EXPECT_EQ(d.RecordCount(), 2);
}

TEST(Dataset, FilterStaysAcrossReloads)
{
    Dataset d;
    LoadTitles(d);
    d.SetFilter(QStringLiteral("REPORTKEY =12 and TITLETYPE=2"));
    d.SetFiltered(true);
    // Rows loaded while filtering is on are filtered at once by the kept filter.
    LoadTitles(d);
    EXPECT_EQ(VisibleNums(d), QList<int>({1221}));
    // Close clears Active, but the filter text and the Filtered flag stay set.
    d.Close();
    EXPECT_FALSE(d.Active());
    EXPECT_TRUE(d.Filtered());
    EXPECT_EQ(d.Filter(), QStringLiteral("REPORTKEY =12 and TITLETYPE=2"));
}

TEST(Dataset, ValuesAreStoredAsTheFieldTypeAndBadTextIsRefused)
{
    Dataset d;
    d.SetFields(
        {{QStringLiteral("N"), QMetaType(QMetaType::Double)}, {QStringLiteral("K"), QMetaType(QMetaType::Int)}});
    d.Open();
    d.Append();
    // Text is trimmed and parsed into the field's type, so N holds the Double 12.5, and the Double
    // 7.0 is stored in K as an Int.
    d.SetValue(QStringLiteral("N"), QStringLiteral(" 12.5 "));
    d.SetValue(QStringLiteral("K"), 7.0);
    EXPECT_EQ(d.Value(QStringLiteral("N")).metaType().id(), QMetaType::Double);
    EXPECT_EQ(d.Value(QStringLiteral("N")).toDouble(), 12.5);
    EXPECT_EQ(d.Value(QStringLiteral("K")).metaType().id(), QMetaType::Int);
    // A comma as the decimal separator is refused rather than read as 12 or 125.
    EXPECT_THROW(d.SetValue(QStringLiteral("N"), QStringLiteral("12,5")), DataError);
    EXPECT_THROW(d.SetValue(QStringLiteral("K"), QStringLiteral("abc")), DataError);
    EXPECT_EQ(d.Value(QStringLiteral("N")).toDouble(), 12.5); // a refused value changes nothing
    // An empty QString makes the field null, and after Post AsFloat reads that null as 0.0.
    d.SetValue(QStringLiteral("N"), QString());
    EXPECT_TRUE(d.IsNull(QStringLiteral("N")));
    d.Post();
    EXPECT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.AsFloat(QStringLiteral("N")), 0.0);
    // After Post the dataset is back in browse state, where SetValue is refused.
    EXPECT_THROW(d.SetValue(QStringLiteral("N"), 1.0), DataError); // not editing
}

TEST(Dataset, InMemoryRowsAreAppendedEditedAndDeleted)
{
    Dataset d(QStringLiteral("TViewClient"));
    d.SetFields(ClientFields());
    d.Open();
    for (int i = 1; i <= 3; ++i) {
        d.Append();
        d.SetValue(QStringLiteral("USERKEY"), QStringLiteral("K%1").arg(i));
        d.SetValue(QStringLiteral("VALID"), 0);
        d.Post();
        // Each appended row is posted at the end and stays current, so RecNo equals the loop
        // count.
        EXPECT_EQ(d.RecNo(), i);
    }
    ASSERT_TRUE(d.Locate(QStringLiteral("USERKEY"), QStringLiteral("K2")));
    d.Edit();
    d.SetValue(QStringLiteral("VALID"), 2);
    d.Next(); // moving on posts the edit
    EXPECT_EQ(d.DataState(), Dataset::State::Browse);
    ASSERT_TRUE(d.Locate(QStringLiteral("USERKEY"), QStringLiteral("K2")));
    EXPECT_EQ(d.AsInteger(QStringLiteral("VALID")), 2);
    d.Edit();
    d.SetValue(QStringLiteral("VALID"), 1);
    d.Cancel();
    // Cancel restores the posted value, 2, and drops the 1 that was set while editing.
    EXPECT_EQ(d.AsInteger(QStringLiteral("VALID")), 2);
    // Deleting K2 makes the following row, K3, current.
    d.Delete();
    EXPECT_EQ(d.AsString(QStringLiteral("USERKEY")), QStringLiteral("K3"));
    while (!d.IsEmpty())
        d.Delete();
    EXPECT_TRUE(d.Eof());
}

// Both rows share USERNAME "bat", so the check on the second row shows that only the row with the
// matching key changed.
TEST(Dataset, PostWritesOnlyTheChangedFieldsOfTheRowByItsKey)
{
    SqliteLink link;
    test::Exec(link.Db(), QStringLiteral("create table LUMIRUSER (USERKEY NVARCHAR(11) PRIMARY KEY, USERNAME "
                                         "NVARCHAR(50), USERPASS NVARCHAR(255), ORGKEY INT)"));
    test::Exec(link.Db(), QStringLiteral("insert into LUMIRUSER values ('U1', 'bat', 'old', 1), ('U2', 'bat', "
                                         "'other', 2)"));
    Dataset d(QStringLiteral("QueryView"));
    d.SetSource(&link, QStringLiteral("select * from LUMIRUSER order by USERKEY"));
    // The table name and key fields tell the dataset where Post writes and which fields go into
    // the where clause.
    d.SetTable(QStringLiteral("LUMIRUSER"), {QStringLiteral("USERKEY")});
    d.Refresh();
    ASSERT_EQ(d.RecordCount(), 2);
    d.Edit();
    // The value is sent as a bound parameter, and it is read back verbatim after Refresh.
    d.SetValue(QStringLiteral("USERPASS"), QStringLiteral("x'); drop table LUMIRUSER; --"));
    // ORGKEY already holds 1, so it is left out of the update.
    d.SetValue(QStringLiteral("ORGKEY"), 1); // unchanged value: not written
    d.Post();
    ASSERT_EQ(link.written.size(), 1);
    // Only USERPASS is set, and the row is picked by its key field USERKEY.
    EXPECT_EQ(link.written[0], QStringLiteral("update LUMIRUSER set USERPASS = ? where USERKEY = ?"));
    EXPECT_THROW(d.Post(), DataError); // nothing open: an error, not a second write
    EXPECT_EQ(link.written.size(), 1);
    d.Refresh();
    EXPECT_EQ(d.AsString(QStringLiteral("USERPASS")), QStringLiteral("x'); drop table LUMIRUSER; --"));
    d.Next();
    // The row with key U2 keeps its old password.
    EXPECT_EQ(d.AsString(QStringLiteral("USERPASS")), QStringLiteral("other")); // same name, other key
}

TEST(Dataset, PostOfAnUnchangedRowWritesNothing)
{
    SqliteLink link;
    test::Exec(link.Db(), QStringLiteral("create table T (K INT PRIMARY KEY, V REAL)"));
    test::Exec(link.Db(), QStringLiteral("insert into T values (1, 2.5)"));
    Dataset d;
    d.SetSource(&link, QStringLiteral("select * from T"));
    d.SetTable(QStringLiteral("T"), {QStringLiteral("K")});
    d.Refresh();
    d.Edit();
    // The text "2.5" converts to the stored 2.5, so Post finds no change and sends no statement.
    d.SetValue(QStringLiteral("V"), QStringLiteral("2.5"));
    d.Post();
    EXPECT_TRUE(link.written.isEmpty());
}

TEST(Dataset, WriteBackReachesTheTableAndAFailedWriteKeepsTheBuffer)
{
    SqliteLink link;
    test::Exec(link.Db(), QStringLiteral("create table RF000012 (SHEETKEY INT NOT NULL PRIMARY KEY, USERKEY "
                                         "NVARCHAR(11), TITLENUM SMALLINT, Column0001 real, Column0002 real)"));
    Dataset d(QStringLiteral("TviewSheet"));
    d.SetSource(&link, QStringLiteral("select * from RF000012 order by TITLENUM"));
    d.SetTable(QStringLiteral("RF000012"), {QStringLiteral("SHEETKEY")});
    d.Refresh();
    EXPECT_TRUE(d.IsEmpty());
    d.Append();
    d.SetValue(QStringLiteral("SHEETKEY"), 1);
    d.SetValue(QStringLiteral("USERKEY"), QStringLiteral("O'Brien"));
    d.SetValue(QStringLiteral("TITLENUM"), 1);
    d.Post();
    // The insert names only the fields that were set, so Column0001 and Column0002 stay null in
    // the table.
    EXPECT_EQ(link.written.last(),
              QStringLiteral("insert into RF000012 (SHEETKEY, USERKEY, TITLENUM) values (?, ?, ?)"));
    d.Edit();
    // A large value with a fraction checks that a REAL column keeps the Double exactly; it is
    // written by an update keyed on SHEETKEY.
    d.SetValue(QStringLiteral("Column0002"), 1234567891.25);
    d.Post();

    // The same key again: the server refuses it, the row stays in the buffer and nothing is added.
    d.Append();
    d.SetValue(QStringLiteral("SHEETKEY"), 1);
    // The primary key conflict is reported by SqliteLink::Write as a DataError, and the appended
    // row stays in the Insert buffer.
    EXPECT_THROW(d.Post(), DataError);
    EXPECT_EQ(d.DataState(), Dataset::State::Insert);
    // Cancel drops the refused row, so only the first insert remains.
    d.Cancel();
    EXPECT_EQ(d.RecordCount(), 1);

    QSqlQuery q(link.Db());
    ASSERT_TRUE(q.exec(QStringLiteral("select USERKEY, Column0001, Column0002 from RF000012")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("O'Brien"));
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_EQ(q.value(2).toDouble(), 1234567891.25);
    // The table holds exactly the one row written by the first insert and its update.
    EXPECT_FALSE(q.next());
}

TEST(Dataset, TableRowsCannotBeDeletedAndRowsWithoutKeyCannotBeUpdated)
{
    SqliteLink link;
    // T has no primary key, and its only row has a null K.
    test::Exec(link.Db(), QStringLiteral("create table T (K INT, V INT)"));
    test::Exec(link.Db(), QStringLiteral("insert into T values (NULL, 1)"));
    Dataset d;
    d.SetSource(&link, QStringLiteral("select * from T"));
    d.SetTable(QStringLiteral("T"), {QStringLiteral("K")});
    d.Refresh();
    // Delete is refused on a table-backed dataset before anything reaches the link.
    EXPECT_THROW(d.Delete(), DataError);
    d.Edit();
    d.SetValue(QStringLiteral("V"), 2);
    // The row's key value is null, so no update can single it out and Post throws without writing.
    EXPECT_THROW(d.Post(), DataError);
    EXPECT_TRUE(link.written.isEmpty());
}

TEST(Dataset, WriteBackStatementsRefuseNamesThatAreNoIdentifiers)
{
    // Table and field names are checked as identifiers when the statement is built: "T; drop" and
    // "A=1--" are refused.
    EXPECT_THROW(RowInsertStatement(QStringLiteral("T; drop"), {QStringLiteral("A")}, {1}), DataError);
    EXPECT_THROW(RowUpdateStatement(QStringLiteral("T"), {QStringLiteral("A=1--")}, {1}, {QStringLiteral("K")}, {1}),
                 DataError);
    const BoundStatement s =
        RowUpdateStatement(QStringLiteral("LUMIRSTATUS"), {QStringLiteral("REPORTVALID"), QStringLiteral("CONFIRM")},
                           {1, 0}, {QStringLiteral("STATUSKEY")}, {41});
    EXPECT_EQ(s.Text, QStringLiteral("update LUMIRSTATUS set REPORTVALID = ?, CONFIRM = ? where STATUSKEY = ?"));
    // Bound values list the set values first and then the key values, matching the order of the
    // placeholders.
    EXPECT_EQ(s.Values, QVariantList({1, 0, 41}));
}

