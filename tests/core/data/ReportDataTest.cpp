// The report operations of the data module on an SQLite file and on the MariaDB server: status rows, sheets,
// the scope list and the consolidation reads, with their statement texts and their number of round trips.
#include "data/AppDATA.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"

#include "TestSupport.h"

#include <QSqlQuery>

using namespace lumir;
using test::Engine;

namespace {

// Builds the QString from a UTF-16 literal, so the Cyrillic names and the expected statement texts
// keep their exact characters.
QString S(const char16_t *Text) { return QString::fromUtf16(Text); }

// The beginnings of statements, for a failure message.
std::string Heads(const QStringList &Statements)
{
    std::string r;
    // Each statement is cut to 100 characters on its own line, so a failing round-trip bound
    // prints short heads instead of long insert texts.
    for (const QString &s : Statements)
        r += s.left(100).toStdString() + "\n";
    return r;
}

// Runs once per engine. Seeds a small catalogue, titles and users, then records every statement
// the data module sends. Tests can then compare statement texts and count round trips.
class ReportData : public test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Without a database for this engine, setup ends here: nothing is seeded and no trace is
        // installed.
        if (NoDatabase())
            return;
        // Only the first text passed to the trace is kept. The list grows for the whole test, and
        // Sent() takes slices of it.
        db->SetSqlTrace([this](const QString &Canonical, const QString &) { sent << Canonical; });

        // The catalogue: a heading, two small forms, and one of the largest size.
        AddForm(1, 2021, 1, S(u"Б. Эмнэлгийн ор"), 3, 2);
        // The forms are keyed 1 to 5. Form 3 has group 0 and no rows, and form 5 belongs to 2020.
        // These are the two that the status test expects to be left out of the 2021 status rows.
        AddForm(2, 2021, 1, S(u"А. Эмч, ажилтан"), 2, 1);
        AddForm(3, 2021, 0, S(u"Бүлэг: хүн ам"), 0, 0);
        AddForm(4, 2021, 2, S(u"В. Их хэмжээний маягт"), 1000, 200);
        AddForm(5, 2020, 1, S(u"Өмнөх оны маягт"), 2, 2);
        // Form 1 has 3 rows, so titles 1 and 3 land on sheet rows. Numbers 0 and 9 fall outside
        // 1..3, and row 2 has no title at all. The sheet test relies on that gap.
        AddTitle(1, 2, 1, S(u"Нийт ор"));
        AddTitle(1, 2, 3, S(u"Хүүхдийн ор"));
        AddTitle(1, 2, 0, S(u"тэг дугаартай мөр"));
        AddTitle(1, 2, 9, S(u"хэтэрсэн мөр"));
        AddTitle(1, 1, 1, S(u"Төлөвлөгөө"));

        // Clinic and pharmacy are in aimag 61 and owned by 61000000001, and the sanatorium is in
        // aimag 65. The aimag statistics user and the national user have ORGKEY 0. That keeps them
        // out of lists filtered with ORGKEY>0.
        AddUser(QStringLiteral("61010101001"), QStringLiteral("clinic"), 1, 61, 1, 3, 1, 2, QStringLiteral("61000000001"));
        AddUser(QStringLiteral("61010201002"), QStringLiteral("pharmacy"), 2, 61, 2, 4, 2, 2, QStringLiteral("61000000001"));
        AddUser(QStringLiteral("65010101003"), QStringLiteral("sanatorium"), 3, 65, 1, 3, 3, 2, QStringLiteral("65000000001"));
        AddUser(QStringLiteral("61000000001"), QStringLiteral("aimagstat"), 0, 61, 0, 0, 0, 1, QString());
        AddUser(QStringLiteral("00000000001"), QStringLiteral("national"), 0, 0, 0, 0, 0, 0, QString());
        // Whatever was traced during seeding is dropped, so each test starts from an empty trace.
        sent.clear();
    }

    // REPORTROW and REPORTCOL hold the form's row and column counts. BaseReportOpen gets the same
    // sizes through Form().
    void AddForm(int Key, int Year, int Group, const QString &Name, int Rows, int Cols)
    {
        Insert(QStringLiteral("LUMIRREPORT"),
               {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
                QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
               {Key, Year, Group, Name, Rows, Cols});
    }
    void AddTitle(int Form, int Type, int Num, const QString &Text)
    {
        Insert(QStringLiteral("LUMIRTITLE"),
               {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"), QStringLiteral("TITLENUM"),
                QStringLiteral("TITLESTR"), QStringLiteral("TITLEFRML")},
               {Form, Type, Num, Text, QString()});
    }
    // Type, Unit and Level go into REGIONSH, REGIONSD and REGIONSL. Every user gets the password
    // "pw", which Login relies on.
    void AddUser(const QString &Key, const QString &Name, int OrgKey, int Aimag, int Soum, int Type, int Unit,
                 int Level, const QString &Owner)
    {
        Insert(QStringLiteral("LUMIRUSER"),
               {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
                QStringLiteral("USERFULL"), QStringLiteral("USERADDR"), QStringLiteral("PERMISSION"),
                QStringLiteral("USEROWNER"), QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA"),
                QStringLiteral("REGIONSS"), QStringLiteral("REGIONSH"), QStringLiteral("REGIONSD"),
                QStringLiteral("REGIONSL")},
               {Key, Name, QStringLiteral("pw"), Name, S(u"Нэгж ") + Name, 0, Owner, OrgKey, Aimag, Soum, Type, Unit,
                Level});
    }
    // ASSERT_TRUE inside a void helper returns only from the helper. A failed login is recorded,
    // but the test body keeps running.
    void Login(const QString &Name) { ASSERT_TRUE(db->ActionUserLog(Name, QStringLiteral("pw"), false)); }

    // Only the key, row count and column count matter to the sheet calls. Form(1, 3, 2) matches
    // form 1 in the catalogue.
    ReportInfo Form(int Key, int Rows, int Cols)
    {
        ReportInfo r;
        r.SetKey(Key);
        r.SetTitle(QStringLiteral("form"));
        r.SetRow(Rows);
        r.SetColumn(Cols);
        return r;
    }

    // Statements sent while Fn runs.
    template <typename Fn> QStringList Sent(Fn &&Run)
    {
        // The size before the run marks where this call's statements begin. An ASSERT inside Run
        // returns only from the lambda, so the slice is still returned.
        const qsizetype before = sent.size();
        Run();
        return sent.mid(before);
    }

    int Count(const QString &Statement)
    {
        // Reads the scratch database over its own connection, so the check bypasses the data
        // module and its trace. It returns -1 when the query yields no row.
        QSqlDatabase direct = scratch->Direct();
        EXPECT_TRUE(direct.open());
        QSqlQuery q(direct);
        EXPECT_TRUE(q.exec(Statement)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }

    QStringList sent;
};

TEST_P(ReportData, StatusRowsAreMadeOncePerFillableFormOfTheYear)
{
    Login(QStringLiteral("clinic"));
    // The first status read makes the missing rows: the user's statuses and the year's catalogue
    // are each read in name order.
    const QStringList first = Sent([&] { ASSERT_TRUE(db->ActionUserStatus()); });
    EXPECT_TRUE(first.contains(S(u"select *  from LUMIRSTATUS where REPORTYEAR=2021 and USERKEY= '61010101001' "
                                 u"order by REPORTNAME collate Tatar_100_CS_AS_KS")));
    EXPECT_TRUE(first.contains(S(u"select *  from LUMIRREPORT where REPORTYEAR=2021 "
                                 u"order by REPORTGROUP, REPORTNAME collate Tatar_100_CS_AS_KS")));
    // One key read and one insert for all three forms.
    EXPECT_EQ(first.filter(QStringLiteral("insert into LUMIRSTATUS")).size(), 1);

    Dataset &status = db->TviewSTATUS();
    ASSERT_EQ(status.RecordCount(), 3); // forms 1, 2 and 4; not the heading, not last year's form
    // After loading, the current record is the first.
    EXPECT_EQ(status.RecNo(), 1);
    QList<int> forms;
    for (status.First(); !status.Eof(); status.Next()) {
        forms << status.AsInteger(QStringLiteral("REPORTKEY"));
        EXPECT_EQ(status.AsInteger(QStringLiteral("REPORTVALID")), 0);
        EXPECT_EQ(status.AsInteger(QStringLiteral("CONFIRM")), 0);
        // ORGKEY 1 is the clinic's organisation key, copied into each new status row.
        EXPECT_EQ(status.AsInteger(QStringLiteral("ORGKEY")), 1);
        EXPECT_EQ(status.AsInteger(QStringLiteral("REPORTYEAR")), 2021);
    }
    QList<int> sorted = forms;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<int>{1, 2, 4}));
    // Three distinct keys show that each new row got its own STATUSKEY, even though all three went
    // in one insert.
    EXPECT_EQ(Count(QStringLiteral("select count(distinct STATUSKEY) from LUMIRSTATUS")), 3);

    // Read again: in name order from the server, nothing new.
    const QStringList second = Sent([&] { ASSERT_TRUE(db->ActionUserStatus()); });
    EXPECT_TRUE(second.filter(QStringLiteral("insert")).isEmpty());
    EXPECT_EQ(db->TviewSTATUS().RecordCount(), 3);
    EXPECT_EQ(db->TviewSTATUS().AsInteger(QStringLiteral("REPORTKEY")), 2); // "А." sorts first
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRSTATUS")), 3);

    const QStringList stored = Sent([&] { EXPECT_TRUE(db->BaseReportStatus(4, 2)); });
    // The update names the logged-in user's key and the working year 2021. Only that user's row of
    // form 4 changes.
    EXPECT_EQ(stored.last(), QStringLiteral("update LUMIRSTATUS set REPORTVALID = 2 where USERKEY = '61010101001' "
                                            "and REPORTKEY =4 and REPORTYEAR =2021"));
    EXPECT_EQ(Count(QStringLiteral("select REPORTVALID from LUMIRSTATUS where REPORTKEY=4")), 2);
}

TEST_P(ReportData, ANewSheetGetsEveryRowOnceWithItsTitle)
{
    Login(QStringLiteral("clinic"));
    ASSERT_TRUE(db->ActionUserStatus());
    // A new sheet table has fixed columns, then one float column per form column, named Column
    // plus four digits. Two columns give Column0001 and Column0002.
    const QStringList open = Sent([&] { ASSERT_TRUE(db->BaseReportOpen(Form(1, 3, 2), QString())); });
    EXPECT_TRUE(open.contains(QStringLiteral(
        "create table RF000001 (SHEETKEY INT NOT NULL PRIMARY KEY, USERKEY NVARCHAR(11), REPORTYEAR SMALLINT, "
        "TITLESTR NVARCHAR(150), TITLENUM SMALLINT, ORGKEY INT,REAGIONSA SMALLINT, REAGIONSS SMALLINT, "
        "REAGIONSH SMALLINT,  Column0001 float, Column0002 float )")));

    Dataset &sheet = db->TviewSheet();
    ASSERT_EQ(sheet.RecordCount(), 3);
    // Row 2 has no title of type 2, so its name is built from the row number as "Мөр - 002".
    // Titles numbered 0 and 9 are ignored.
    const QStringList titles = {S(u"Нийт ор"), S(u"Мөр - 002"), S(u"Хүүхдийн ор")};
    for (int r = 1; r <= 3; ++r) {
        sheet.SetRecNo(r);
        // The table was empty, so the keys start at 1 and match the row numbers.
        EXPECT_EQ(sheet.AsInteger(QStringLiteral("SHEETKEY")), r);
        EXPECT_EQ(sheet.AsInteger(QStringLiteral("TITLENUM")), r);
        EXPECT_EQ(sheet.AsString(QStringLiteral("TITLESTR")), titles[r - 1]);
        EXPECT_EQ(sheet.AsString(QStringLiteral("USERKEY")), QStringLiteral("61010101001"));
        EXPECT_EQ(sheet.AsInteger(QStringLiteral("REAGIONSA")), 61);
        EXPECT_EQ(sheet.AsInteger(QStringLiteral("REAGIONSS")), 1);
        EXPECT_EQ(sheet.AsInteger(QStringLiteral("REAGIONSH")), 1); // the unit number, not the type
        // Value columns start out null, not zero.
        EXPECT_TRUE(sheet.IsNull(QStringLiteral("Column0001")));
        EXPECT_EQ(db->RowName(r), titles[r - 1]);
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from RF000001")), 3);

    // Opening again appends nothing, even after a title changed.
    Insert(QStringLiteral("LUMIRTITLE"), {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"),
                                          QStringLiteral("TITLENUM"), QStringLiteral("TITLESTR")},
           {1, 2, 2, S(u"Шинэ гарчиг")});
    // Once rows exist, opening only reads them. The title added for row 2 does not replace the
    // stored "Мөр - 002", because TITLESTR is read from the sheet table.
    const QStringList again = Sent([&] { ASSERT_TRUE(db->BaseReportOpen(Form(1, 3, 2), QString())); });
    EXPECT_TRUE(again.filter(QStringLiteral("insert")).isEmpty());
    EXPECT_TRUE(again.contains(QStringLiteral(
        "select *  from RF000001 where REPORTYEAR=2021 and USERKEY='61010101001' order by TITLENUM")));
    sheet.SetRecNo(2);
    EXPECT_EQ(sheet.AsString(QStringLiteral("TITLESTR")), S(u"Мөр - 002"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from RF000001")), 3);

    // Another user's sheet is only read; the next own sheet continues the keys.
    const QStringList other = Sent([&] { EXPECT_TRUE(db->BaseReportOpen(Form(1, 3, 2), QStringLiteral("61010201002"))); });
    EXPECT_TRUE(other.filter(QStringLiteral("insert")).isEmpty());
    EXPECT_EQ(db->TviewSheet().RecordCount(), 0);
    Login(QStringLiteral("pharmacy"));
    ASSERT_TRUE(db->BaseReportOpen(Form(1, 3, 2), QString()));
    db->TviewSheet().First();
    // The pharmacy's first row gets key 4, after the clinic's 1 to 3. SHEETKEY stays unique across
    // users sharing RF000001.
    EXPECT_EQ(db->TviewSheet().AsInteger(QStringLiteral("SHEETKEY")), 4);
}

TEST_P(ReportData, TheLargestFormOpensAndSavesInAFewRoundTripsWithExactValues)
{
    Login(QStringLiteral("clinic"));
    ASSERT_TRUE(db->ActionUserStatus());
    const ReportInfo big = Form(4, 1000, 200);
    ASSERT_TRUE(db->BaseReportTitle(4, 1)); // as the entry command does first: the column titles
    const QStringList open = Sent([&] { ASSERT_TRUE(db->BaseReportOpen(big, QString())); });
    // At most five statements for 1000 new rows means the rows cannot be inserted one statement
    // each.
    EXPECT_LE(open.size(), 5) << Heads(open);
    ASSERT_EQ(db->TviewSheet().RecordCount(), 1000);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from RF000004")), 1000);

    Dataset &sheet = db->TviewSheet();
    // With cached updates, edits stay in memory until BaseSheetWrite sends them.
    sheet.SetCachedUpdates(true);
    for (sheet.First(); !sheet.Eof(); sheet.Next()) {
        sheet.Edit();
        const int r = sheet.AsInteger(QStringLiteral("TITLENUM"));
        for (int c = 1; c <= 200; ++c)
            sheet.SetValue(ColumnFieldName(c), r * 1000.0 + c + 0.25);
        sheet.Post();
    }
    sheet.First();
    sheet.Edit();
    // 16777217 is 2^24 + 1 and cannot be held exactly in a 32-bit float. 1234567891.25 also needs
    // more than float precision. Either would change if a float column were used anywhere on the
    // way.
    sheet.SetValue(QStringLiteral("Column0001"), 16777217.0);
    sheet.SetValue(QStringLiteral("Column0002"), 1234567891.25);
    sheet.SetValue(QStringLiteral("Column0003"), QVariant()); // stays empty
    sheet.Post();
    // The write returns 1000, the number of rows sent, again in at most five statements.
    const QStringList write = Sent([&] { EXPECT_EQ(db->BaseSheetWrite(), 1000); });
    EXPECT_LE(write.size(), 5);
    EXPECT_FALSE(sheet.Modified());

    // Reopened from the server, every value is there as typed.
    const QStringList reopen = Sent([&] { ASSERT_TRUE(db->BaseReportOpen(big, QString())); });
    EXPECT_LE(reopen.size(), 5);
    Dataset &back = db->TviewSheet();
    back.First();
    EXPECT_EQ(back.AsFloat(QStringLiteral("Column0001")), 16777217.0);
    EXPECT_EQ(back.AsFloat(QStringLiteral("Column0002")), 1234567891.25);
    EXPECT_TRUE(back.IsNull(QStringLiteral("Column0003")));
    back.SetRecNo(1000);
    // Row 1000, column 200: 1000 * 1000 + 200 + 0.25 = 1000200.25.
    EXPECT_EQ(back.AsFloat(QStringLiteral("Column0200")), 1000 * 1000.0 + 200 + 0.25);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from RF000004 where Column0100 is not null")), 1000);
}

TEST_P(ReportData, ScopeListShowsTheUnitsWithTheValidityOfTheirReports)
{
    // Two units report form 1: the clinic correctly, the sanatorium with errors.
    for (const auto &[name, valid] : {std::pair{QStringLiteral("clinic"), 1}, {QStringLiteral("sanatorium"), 2}}) {
        // Each unit logs in and creates its status rows first. BaseReportStatus can only update a
        // row that already exists.
        Login(name);
        ASSERT_TRUE(db->ActionUserStatus());
        EXPECT_TRUE(db->BaseReportStatus(1, valid));
    }

    Login(QStringLiteral("national"));
    // The national user has level 0, so the filter is only ORGKEY>0. Statuses of form 1 in the
    // working year are read alongside the user list.
    const QStringList names = Sent([&] { ASSERT_TRUE(db->MemReadClientNames(1)); });
    EXPECT_TRUE(names.contains(S(u"select *  from LUMIRUSER where ORGKEY>0 "
                                 u"order by REGIONSA, REGIONSS, REGIONSH, USERNAME collate Tatar_100_CS_AS_KS")));
    EXPECT_TRUE(names.contains(QStringLiteral("select *  from LUMIRSTATUS where REPORTKEY=1 and REPORTYEAR=2021")));
    Dataset &clients = db->TViewClient();
    // Three users have ORGKEY above 0: clinic, pharmacy and sanatorium.
    EXPECT_EQ(clients.RecordCount(), 3);
    struct Case {
        QString key;
        bool correct;
        int valid;
    };
    // The pharmacy never made status rows, so its VALID is 0. ActionReadUser returns true only for
    // VALID 1, and it moves the current row to that user in each case.
    const Case cases[] = {{QStringLiteral("61010101001"), true, 1},
                          {QStringLiteral("65010101003"), false, 2},
                          {QStringLiteral("61010201002"), false, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(db->ActionReadUser(c.key), c.correct) << c.key.toStdString();
        EXPECT_EQ(clients.AsString(QStringLiteral("USERKEY")), c.key);
        EXPECT_EQ(clients.AsInteger(QStringLiteral("VALID")), c.valid);
    }
    // An unknown key returns false and leaves the client list at its end.
    EXPECT_FALSE(db->ActionReadUser(QStringLiteral("99999999999")));
    EXPECT_TRUE(clients.Eof());

    // An aimag statistics user sees the units it owns, on the first row.
    Login(QStringLiteral("aimagstat"));
    // For the aimag statistics user, the list is the users whose USEROWNER matches its key, and
    // the order adds REGIONSD.
    const QStringList owned = Sent([&] { ASSERT_TRUE(db->MemReadClientOwner(1)); });
    EXPECT_TRUE(owned.contains(S(u"select *  from LUMIRUSER where USEROWNER like '61000000001' order by REGIONSA, "
                                 u"REGIONSS, REGIONSH, REGIONSD, USERNAME collate Tatar_100_CS_AS_KS")));
    // The two units owned by 61000000001 are the clinic and the pharmacy.
    EXPECT_EQ(clients.RecordCount(), 2);
    EXPECT_EQ(clients.RecNo(), 1);

    // A user without an aimag but with a region level: the condition names the user table's own columns.
    core->LoginAimag = 0;
    // Set directly, without a login. Level 1 with aimag 0 gives "REGIONSA=0 and ORGKEY>0".
    core->LoginLevel = 1;
    const QStringList region = Sent([&] { ASSERT_TRUE(db->MemReadClientNames(1)); });
    EXPECT_TRUE(region.contains(S(u"select *  from LUMIRUSER where REGIONSA=0 and ORGKEY>0 "
                                  u"order by REGIONSA, REGIONSS, REGIONSH, USERNAME collate Tatar_100_CS_AS_KS")));
}

TEST_P(ReportData, ConsolidationReadsTakeOnlyTheWorkingYear)
{
    Login(QStringLiteral("clinic"));
    ASSERT_TRUE(db->ActionUserStatus());
    ASSERT_TRUE(db->BaseReportOpen(Form(1, 3, 2), QString()));
    Dataset &sheet = db->TviewSheet();
    // Every clinic row gets 10 in Column0001 and 2.5 in Column0002. Each sum over one user's rows
    // is therefore easy to predict.
    sheet.SetCachedUpdates(true);
    for (sheet.First(); !sheet.Eof(); sheet.Next()) {
        sheet.Edit();
        sheet.SetValue(QStringLiteral("Column0001"), 10.0);
        sheet.SetValue(QStringLiteral("Column0002"), 2.5);
        sheet.Post();
    }
    db->BaseSheetWrite();
    // A row of another year in the same table must not be added in.
    Insert(QStringLiteral("RF000001"),
           {QStringLiteral("SHEETKEY"), QStringLiteral("USERKEY"), QStringLiteral("REPORTYEAR"),
            QStringLiteral("TITLENUM"), QStringLiteral("ORGKEY"), QStringLiteral("REAGIONSA"),
            QStringLiteral("REAGIONSS"), QStringLiteral("Column0001"), QStringLiteral("Column0002")},
           {100, QStringLiteral("61010101001"), 2020, 1, 1, 61, 1, 1000.0, 1000.0});

    // From here on, the national user reads. Level 0 adds no region condition beyond ORGKEY>0.
    Login(QStringLiteral("national"));
    struct Case {
        std::function<bool()> read;
        QString statement;
        int rows;
    };
    // Each case checks the last statement sent, the number of result rows and, where present,
    // Column0001 of the first row. That value stays 10 only if the 2020 row (1000) is excluded.
    const Case cases[] = {
        {[&] { return db->ActionReadReport(1); },
         QStringLiteral("select *  from RF000001 where ORGKEY>0 and REPORTYEAR=2021 order by USERKEY, TITLENUM"), 3},
        {[&] { return db->ActionReadSum(1, 2); },
         QStringLiteral("select TITLENUM,Sum(Column0001) as Column0001,Sum(Column0002) as Column0002 from RF000001 "
                        "where REPORTYEAR=2021 group by TITLENUM order by TITLENUM"),
         3},
        // The units' keys are quoted and escaped; the other year's row stays out here too.
        {[&] { return db->ActionReadSumOf(1, 2, {QStringLiteral("61010101001"), QStringLiteral("x') or ('1'='1")}); },
         QStringLiteral("select TITLENUM,Sum(Column0001) as Column0001,Sum(Column0002) as Column0002 from RF000001 "
                        "where ORGKEY>0 and REPORTYEAR=2021 and USERKEY in ('61010101001','x'') or (''1''=''1') "
                        "group by TITLENUM order by TITLENUM"),
         3},
        {[&] { return db->ActionReadColumn(1, 2); },
         QStringLiteral("select REAGIONSA, TITLENUM,Sum(Column0002) as Column0002 from RF000001 where "
                        "REPORTYEAR=2021 group by REAGIONSA, TITLENUM order by REAGIONSA, TITLENUM"),
         3},
        {[&] { return db->ActionReadArea(1, 2, 1); },
         QStringLiteral("select REAGIONSA,Sum(Column0001) as Column0001,Sum(Column0002) as Column0002 from RF000001 "
                        "where TITLENUM = 1 and REPORTYEAR=2021 group by REAGIONSA order by REAGIONSA "),
         1},
    };
    for (const auto &c : cases) {
        const QStringList s = Sent([&] { EXPECT_TRUE(c.read()); });
        EXPECT_EQ(s.last(), c.statement);
        EXPECT_EQ(db->QueryView().RecordCount(), c.rows) << c.statement.toStdString();
        db->QueryView().First();
        // The column read has no Column0001, so the value check is skipped for it.
        if (db->QueryView().FindField(QStringLiteral("Column0001"))) {
            EXPECT_EQ(db->QueryView().AsFloat(QStringLiteral("Column0001")), 10.0) << c.statement.toStdString();
        }
    }
    // An aimag-level reader sees only its aimag.
    core->LoginLevel = 1;
    // Aimag 65 is the sanatorium's, which wrote no sheet, so the read returns no rows.
    core->LoginAimag = 65;
    EXPECT_TRUE(db->ActionReadReport(1));
    EXPECT_EQ(sent.last(), QStringLiteral("select *  from RF000001 where REAGIONSA=65 and ORGKEY>0 and "
                                          "REPORTYEAR=2021 order by USERKEY, TITLENUM"));
    EXPECT_EQ(db->QueryView().RecordCount(), 0);
}

TEST_P(ReportData, ReferenceListsAndTitles)
{
    Login(QStringLiteral("clinic"));
    struct Case {
        std::function<bool()> read;
        QString statement;
    };
    const Case cases[] = {
        {[&] { return db->ActionBaseRegion(); },
         QStringLiteral("select * from LUMIRREGION order by REGIONSA, REGIONNODE, REGIONNAME  collate Tatar_100_CS_AS_KS")},
        {[&] { return db->ActionBaseArea(0); },
         QStringLiteral("select * from LUMIRAREA order by AREAGROUP, AREANAME  collate Tatar_100_CS_AS_KS")},
        {[&] { return db->ActionBaseOrganization(); },
         QStringLiteral("select * from LUMIRORG order by REGIONSA, REGIONLVL, ORGNAME  collate Tatar_100_CS_AS_KS")},
        {[&] { return db->BaseReportTitle(1, 2); },
         // Only the form's titles of that kind are read, not the whole catalogue's.
         QStringLiteral("select *  from LUMIRTITLE where REPORTKEY=1 and TITLETYPE=2 order by REPORTKEY, TITLETYPE, "
                        "TITLENUM")},
    };
    for (const auto &c : cases) {
        const QStringList s = Sent([&] { EXPECT_TRUE(c.read()); });
        EXPECT_EQ(s.last(), c.statement);
    }
    Dataset &titles = db->TviewTitle();
    // After the read, the title view also carries a filter for the same form and kind.
    EXPECT_EQ(titles.Filter(), QStringLiteral("REPORTKEY =1 and TITLETYPE=2"));
    // All four titles of form 1, kind 2 are kept, including numbers 0 and 9. The first in TITLENUM
    // order is 0.
    EXPECT_EQ(titles.RecordCount(), 4);
    EXPECT_EQ(titles.RecNo(), 1);
    EXPECT_EQ(titles.AsInteger(QStringLiteral("TITLENUM")), 0);

    ASSERT_TRUE(db->ActionBaseReport());
    // Moving the report view to form 4 changes what Sheet() and LastReport() report: key 4 with
    // 1000 rows.
    db->TviewReport().Locate(QStringLiteral("REPORTKEY"), 4);
    const ReportInfo &info = db->Sheet();
    EXPECT_EQ(info.Key(), 4);
    EXPECT_EQ(info.Row(), 1000);
    EXPECT_EQ(db->LastReport(), 4);

    // One region row for aimag 61 itself (soum 0) and one for a soum in it.
    Insert(QStringLiteral("LUMIRREGION"), {QStringLiteral("REGKEY"), QStringLiteral("REGIONSA"),
                                           QStringLiteral("REGIONSS"), QStringLiteral("REGIONNODE"),
                                           QStringLiteral("REGIONNAME")},
           {1, 61, 0, 0, S(u"Өвөрхангай")});
    Insert(QStringLiteral("LUMIRREGION"), {QStringLiteral("REGKEY"), QStringLiteral("REGIONSA"),
                                           QStringLiteral("REGIONSS"), QStringLiteral("REGIONNODE"),
                                           QStringLiteral("REGIONNAME")},
           {2, 61, 1, 1, S(u"Арвайхээр")});
    EXPECT_TRUE(db->BaseReportRegion()); // the user's aimag is 61: its soums, read again from the server
    // Only the soum row is returned, so the aimag's own row with REGIONSS 0 is left out.
    EXPECT_EQ(db->TviewRegion().RecordCount(), 1);
    EXPECT_EQ(db->TviewRegion().AsString(QStringLiteral("REGIONNAME")), S(u"Арвайхээр"));
}

// Every TEST_P above runs once on SQLite and once on MariaDB, and EngineName labels each instance.
INSTANTIATE_TEST_SUITE_P(Engines, ReportData, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

// Copying and adding value fields between the current rows of two in-memory datasets.
TEST(ReportColumns, CopyAddAndAddTo)
{
    test::EnsureApp();
    TAppCore core(std::make_unique<test::MemoryVault>());
    // A data module with a memory vault and the base server profile for 2021. The datasets below
    // are loaded in memory, so no server is involved.
    TAppDB db(core, StartProfile{NolRecsBaseServer{}, 2021});
    const QList<DatasetField> fields = {{QStringLiteral("TITLENUM"), QMetaType(QMetaType::Int)},
                                        {QStringLiteral("Column0001"), QMetaType(QMetaType::Double)},
                                        {QStringLiteral("Column0002"), QMetaType(QMetaType::Double)}};
    Dataset source, target;
    source.Load(fields, {{1, 5.0, -3.0}});
    target.Load(fields, {{1, 1.0, QVariant()}});

    // Columns 1 and 2 are added into the target's current row. Column0001 becomes 1 + 5 = 6, and
    // the null Column0002 takes -3.
    EXPECT_TRUE(db.BaseColumAdd(source, target, 2));
    EXPECT_EQ(target.AsFloat(QStringLiteral("Column0001")), 6.0);
    EXPECT_EQ(target.AsFloat(QStringLiteral("Column0002")), -3.0);

    EXPECT_TRUE(db.BaseColumAddTo(source, target, 2)); // the -3 is not added
    // Column0001 rises from 6 to 11, while Column0002 stays -3.
    EXPECT_EQ(target.AsFloat(QStringLiteral("Column0001")), 11.0);
    EXPECT_EQ(target.AsFloat(QStringLiteral("Column0002")), -3.0);

    // With a count of 1, only Column0001 is copied (5). Column0002 keeps -3.
    EXPECT_TRUE(db.BaseColumCopy(source, target, 1));
    EXPECT_EQ(target.AsFloat(QStringLiteral("Column0001")), 5.0);
    EXPECT_EQ(target.AsFloat(QStringLiteral("Column0002")), -3.0);

    Dataset other;
    other.Load(fields, {{2, 9.0, 9.0}});
    // The source row's TITLENUM 2 differs from the target's 1. Copy and add return false and leave
    // the target's values as they were.
    EXPECT_FALSE(db.BaseColumCopy(other, target, 2));
    EXPECT_FALSE(db.BaseColumAdd(other, target, 2));
    EXPECT_EQ(target.AsFloat(QStringLiteral("Column0001")), 5.0);
    EXPECT_EQ(target.DataState(), Dataset::State::Browse); // posted in either case
}

} // namespace
