// A user's stored report read into a value grid and saved back as one unit, on an SQLite file and on the
// MariaDB server: titles and gaps of the sheet, the status the check decides, and a save that fails part way.
#include "data/StoredReport.h"
#include "schema/Schema.h"

#include "TestSupport.h"

#include <QSqlQuery>
#include <chrono>
#include <future>
#include <thread>

using namespace lumir;
using test::Engine;

namespace {
QString S(const char16_t *Text) { return QString::fromUtf16(Text); }
const QString Clinic = QStringLiteral("61010101001");

class StoredReports : public test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (NoDatabase())
            return;
        // Form 7: 4 rows x 3 columns; column 3 is the sum of columns 1 and 2, row 4 the sum of rows 1 to 3.
        Insert(QStringLiteral("LUMIRREPORT"),
               {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
                QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
               {7, 2021, 1, S(u"Ор"), 4, 3});
        AddTitle(1, 1, S(u"Эмч"), QString());
        AddTitle(1, 3, S(u"Нийт"), QStringLiteral("1+2"));
        AddTitle(1, 0, S(u"тэг"), QString());
        AddTitle(1, 9, S(u"хэтэрсэн"), QString());
        AddTitle(2, 2, S(u"Хоёрдугаар мөр"), QString());
        AddTitle(2, 4, S(u"Бүгд"), QStringLiteral("1+2+3"));
        Insert(QStringLiteral("LUMIRUSER"),
               {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
                QStringLiteral("PERMISSION"), QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA")},
               {Clinic, QStringLiteral("clinic"), QStringLiteral("pw"), 0, 1, 61});
        ASSERT_TRUE(db->ActionUserLog(QStringLiteral("clinic"), QStringLiteral("pw"), false));
        ASSERT_TRUE(db->ActionUserStatus());
        form.SetKey(7);
        form.SetTitle(S(u"Ор"));
        form.SetRow(4);
        form.SetColumn(3);
    }
    void AddTitle(int Type, int Num, const QString &Text, const QString &Formula)
    {
        Insert(QStringLiteral("LUMIRTITLE"),
               {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"), QStringLiteral("TITLENUM"),
                QStringLiteral("TITLESTR"), QStringLiteral("TITLEFRML")},
               {7, Type, Num, Text, Formula});
    }
    void Direct(const QString &Statement)
    {
        QSqlDatabase d = scratch->Direct();
        ASSERT_TRUE(d.open());
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec(Statement)) << q.lastError().text().toStdString();
    }
    QVariant DirectValue(const QString &Statement)
    {
        QSqlDatabase d = scratch->Direct();
        EXPECT_TRUE(d.open());
        QSqlQuery q(d);
        EXPECT_TRUE(q.exec(Statement)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    // Another program changes a row on a connection of its own (Name) and holds its transaction for a moment: the
    // returned thread has begun and run Statement when this returns, and commits 400 ms later.
    std::thread HoldInAnotherConnection(const QString &Name, const QString &Statement)
    {
        std::promise<void> holding;
        std::future<void> held = holding.get_future();
        std::thread other([holding = std::move(holding), Name, Statement, engine = GetParam(),
                           profile = scratch->Profile()]() mutable {
            {
                QSqlDatabase d = test::DirectConnection(profile, engine, Name);
                if (d.open()) {
                    QSqlQuery q(d);
                    q.exec(engine == Engine::SQLite ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
                    q.exec(Statement);
                    holding.set_value();
                    std::this_thread::sleep_for(std::chrono::milliseconds(400));
                    q.exec(QStringLiteral("commit"));
                } else {
                    holding.set_value();
                }
                d.close();
            }
            QSqlDatabase::removeDatabase(Name);
        });
        held.wait();
        return other;
    }
    int Status() { return DirectValue(QStringLiteral("select REPORTVALID from LUMIRSTATUS where REPORTKEY=7")).toInt(); }
    // The stored values, row by row, "-" for an empty cell.
    QString StoredText()
    {
        const std::optional<StoredReport> r = ReadStoredReport(*db, form);
        if (!r)
            return QStringLiteral("(not read)");
        QStringList rows;
        for (int i = 1; i <= 4; ++i) {
            QStringList cells;
            for (int c = 1; c <= 3; ++c)
                cells << (r->Values.IsEmpty(i, c) ? QStringLiteral("-") : QString::number(r->Values.Value(i, c)));
            rows << cells.join(QLatin1Char(' '));
        }
        return rows.join(QStringLiteral(" | "));
    }
    static EntryGrid Grid(const std::vector<std::vector<double>> &Rows)
    {
        EntryGrid g(4, 3);
        for (int r = 0; r < int(Rows.size()); ++r)
            for (int c = 0; c < int(Rows[r].size()); ++c)
                if (Rows[r][c] == Rows[r][c]) // NaN: leave empty
                    g.SetValue(r + 1, c + 1, Rows[r][c]);
        return g;
    }

    ReportInfo form;
};
constexpr double E = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST_P(StoredReports, ReadsTitlesGapsAndEmptyCells)
{
    // The unit's own sheet once opened has a record per row; then row 2 goes missing, row 3 gets values
    // and a title of its own, and a stray record beyond the form appears.
    ASSERT_TRUE(ReadStoredReport(*db, form));
    Direct(QStringLiteral("delete from RF000007 where TITLENUM=2"));
    Direct(S(u"update RF000007 set TITLESTR='Гурав', Column0001=5, Column0003=-0.5 where TITLENUM=3"));
    Direct(QStringLiteral("update RF000007 set TITLENUM=9, Column0001=99 where TITLENUM=1"));

    // Read as someone else's sheet (nothing is completed): the gaps show generated titles and empty cells.
    std::optional<StoredReport> r = ReadStoredReport(*db, form, Clinic);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->RowTitles, QStringList({S(u"1-р мөр"), S(u"2-р мөр"), S(u"Гурав"), S(u"Бүгд")}));
    EXPECT_EQ(r->ColumnTitles, QStringList({S(u"Эмч"), QString(), S(u"Нийт")}));
    EXPECT_EQ(r->Values.Cell(3, 1), 5.0);
    EXPECT_EQ(r->Values.Cell(3, 2), std::nullopt);
    EXPECT_EQ(r->Values.Cell(3, 3), -0.5);
    EXPECT_TRUE(r->Values.IsEmpty(1, 1)); // the record numbered 9 is no row of the form
    EXPECT_EQ(r->ColumnFormulas.size(), 4u);
    ASSERT_EQ(r->RowFormulas.size(), 2u);
    EXPECT_EQ(r->RowFormulas[1].Number, 4);
    EXPECT_EQ(r->RowFormulas[1].Formula, QStringLiteral("1+2+3"));

    // The unit's own read completes the sheet again; row 2 then carries the form's row title.
    r = ReadStoredReport(*db, form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->RowTitles.at(1), S(u"Хоёрдугаар мөр"));
    EXPECT_EQ(r->Values.Cell(3, 1), 5.0);
}

TEST_P(StoredReports, SaveStoresEveryValueAndTheCheckResult)
{
    const struct {
        const char *Name;
        EntryGrid Values;
        bool Correct;
        int Status;
        QString Stored;
        QStringList Lines;
    } cases[] = {
        {"correct, with empty cells", Grid({{1, 2, 3}, {E, E, E}, {0.5, E, 0.5}, {1.5, 2, 3.5}}), true, 1,
         QStringLiteral("1 2 3 | - - - | 0.5 - 0.5 | 1.5 2 3.5"), {}},
        {"with errors", Grid({{1, 2, 4}, {E, E, E}, {E, E, E}, {1, 2, 3}}), false, 2,
         QStringLiteral("1 2 4 | - - - | - - - | 1 2 3"),
         {S(u"3-р багана, 1-р мөр = 3"), S(u"4-р мөр, 3-р багана = 4")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const SaveOutcome outcome = SaveReport(*db, form, c.Values);
        EXPECT_EQ(outcome.Correct, c.Correct);
        EXPECT_EQ(outcome.Lines, c.Lines);
        EXPECT_EQ(Status(), c.Status);
        EXPECT_EQ(StoredText(), c.Stored);
    }
}

// A save writes the values without reading them first: a row missing from the sheet is appended with the
// form's title, and a record whose number is no row of the form keeps what it holds.
TEST_P(StoredReports, SaveCompletesTheSheetAndLeavesRecordsBeyondTheFormAlone)
{
    ASSERT_TRUE(ReadStoredReport(*db, form));
    Direct(QStringLiteral("delete from RF000007 where TITLENUM=2"));
    Direct(QStringLiteral("update RF000007 set TITLENUM=9, Column0001=99 where TITLENUM=1"));
    EXPECT_TRUE(SaveReport(*db, form, Grid({{1, 2, 3}, {4, E, 4}, {E, E, E}, {5, 2, 7}})).Correct);
    EXPECT_EQ(StoredText(), QStringLiteral("1 2 3 | 4 - 4 | - - - | 5 2 7"));
    EXPECT_EQ(DirectValue(QStringLiteral("select count(*) from RF000007")).toInt(), 5);
    EXPECT_EQ(DirectValue(QStringLiteral("select TITLESTR from RF000007 where TITLENUM=2")).toString(),
              S(u"Хоёрдугаар мөр"));
    EXPECT_EQ(DirectValue(QStringLiteral("select Column0001 from RF000007 where TITLENUM=9")).toDouble(), 99.0);
}

// A value table narrower than its form keeps what it can: values in the columns it lacks are refused with
// the save as a whole, never dropped.
TEST_P(StoredReports, ATableNarrowerThanItsFormRefusesValuesItCannotKeep)
{
    Direct(QStringLiteral("create table RF000007 (SHEETKEY INT NOT NULL PRIMARY KEY, USERKEY VARCHAR(11), "
                          "REPORTYEAR SMALLINT, TITLESTR VARCHAR(150), TITLENUM SMALLINT, ORGKEY INT, "
                          "REAGIONSA SMALLINT, REAGIONSS SMALLINT, REAGIONSH SMALLINT, Column0001 float, "
                          "Column0002 float)"));
    EXPECT_FALSE(SaveReport(*db, form, Grid({{1, 2, E}, {E, E, E}, {E, E, E}, {1, 2, E}})).Correct);
    EXPECT_EQ(StoredText(), QStringLiteral("1 2 - | - - - | - - - | 1 2 -"));
    try {
        SaveReport(*db, form, Grid({{1, 2, 3}, {E, E, E}, {E, E, E}, {1, 2, 3}}));
        ADD_FAILURE() << "the save did not fail";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.Message().startsWith(NothingSavedText())) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("3-р баганын"))) << e.Message().toStdString();
    }
    EXPECT_EQ(StoredText(), QStringLiteral("1 2 - | - - - | - - - | 1 2 -"));
}

// A row written back whose record another client deleted in the meantime is stored again whole, under its
// key, on every path a sheet is written.
TEST_P(StoredReports, ARowDeletedMeanwhileIsStoredAgainWhole)
{
    for (const bool bulk : {true, false}) {
        SCOPED_TRACE(bulk ? "bound" : "as text");
        db->SetBulkBinding(bulk);
        ASSERT_TRUE(db->BaseReportOpen(form, QString()));
        Dataset &sheet = db->TviewSheet();
        const qlonglong key = sheet.ValueAt(1, sheet.FieldIndex(QStringLiteral("SHEETKEY"))).toLongLong();
        Direct(QStringLiteral("delete from RF000007 where TITLENUM=2"));
        sheet.SetCachedUpdates(true);
        for (sheet.First(); !sheet.Eof(); sheet.Next()) {
            sheet.Edit();
            sheet.SetValue(QStringLiteral("Column0002"), bulk ? 8.5 : 9.5);
            sheet.Post();
        }
        EXPECT_EQ(db->BaseSheetWrite(), 4);
        sheet.SetCachedUpdates(false);
        EXPECT_EQ(DirectValue(QStringLiteral("select count(*) from RF000007")).toInt(), 4);
        EXPECT_EQ(DirectValue(QStringLiteral("select SHEETKEY from RF000007 where TITLENUM=2")).toLongLong(), key);
        EXPECT_EQ(DirectValue(QStringLiteral("select TITLESTR from RF000007 where TITLENUM=2")).toString(),
                  S(u"Хоёрдугаар мөр"));
        EXPECT_EQ(StoredText(), bulk ? QStringLiteral("- 8.5 - | - 8.5 - | - 8.5 - | - 8.5 -")
                                     : QStringLiteral("- 9.5 - | - 9.5 - | - 9.5 - | - 9.5 -"));
    }
    db->SetBulkBinding(true);
}

TEST_P(StoredReports, AFailedSaveLeavesTheStoredReportAsItWas)
{
    ASSERT_TRUE(SaveReport(*db, form, Grid({{1, 2, 3}, {1, 1, 2}, {0, 0, 0}, {2, 3, 5}})).Correct);
    const QString before = StoredText();
    ASSERT_EQ(Status(), 1);

    // The status update, the last statement of the save, fails after every row has been written: on
    // MariaDB the connection is killed from a second connection just before it is sent; on SQLite a
    // trigger refuses it.
    if (GetParam() == Engine::MariaDB) {
        ASSERT_TRUE(db->EventSqlRun(QStringLiteral("select connection_id() as id"), true));
        const QString id = db->QueryView().AsString(QStringLiteral("id"));
        db->SetSqlTrace([this, id, killed = false](const QString &Canonical, const QString &) mutable {
            if (!killed && Canonical.startsWith(QStringLiteral("update LUMIRSTATUS"), Qt::CaseInsensitive)) {
                killed = true;
                Direct(QStringLiteral("kill connection ") + id);
            }
        });
    } else {
        Direct(QStringLiteral("create trigger NOSTATUS before update on LUMIRSTATUS "
                              "begin select raise(abort, 'status refused'); end"));
    }
    try {
        SaveReport(*db, form, Grid({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}}));
        ADD_FAILURE() << "the save did not fail";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.Message().startsWith(NothingSavedText())) << e.Message().toStdString();
    }
    db->SetSqlTrace({});
    if (GetParam() == Engine::SQLite)
        Direct(QStringLiteral("drop trigger NOSTATUS"));
    EXPECT_EQ(Status(), 1);
    EXPECT_EQ(StoredText(), before);
    // The module works on afterwards, the next save arrives whole.
    EXPECT_FALSE(SaveReport(*db, form, Grid({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}})).Correct);
    EXPECT_EQ(Status(), 2);
    EXPECT_EQ(StoredText(), QStringLiteral("7 7 7 | 7 7 7 | 7 7 7 | 7 7 7"));
}

// A server without the client's bulk execution (a MySQL server) is given the sheet as multi-row statements;
// the same path is forced here on both engines and must store the same values.
TEST_P(StoredReports, WithoutBulkExecutionTheSheetGoesAsMultiRowStatements)
{
    db->SetBulkBinding(false);
    QStringList sent;
    db->SetSqlTrace([&sent](const QString &, const QString &Engine) { sent << Engine; });
    EXPECT_TRUE(SaveReport(*db, form, Grid({{1.25, 2, 3.25}, {E, E, E}, {0, 0, 0}, {1.25, 2, 3.25}})).Correct);
    EXPECT_EQ(StoredText(), QStringLiteral("1.25 2 3.25 | - - - | 0 0 0 | 1.25 2 3.25"));
    EXPECT_EQ(Status(), 1);
    const QString upsert =
        GetParam() == Engine::MariaDB ? QStringLiteral("on duplicate key update") : QStringLiteral("on conflict");
    EXPECT_EQ(sent.filter(QStringLiteral("insert into RF000007")).filter(upsert).size(), 1)
        << sent.join(u'\n').toStdString();
    EXPECT_TRUE(sent.filter(QStringLiteral("executed once for")).isEmpty());

    // Switched back on, MariaDB executes the prepared statement once for the whole sheet: the server was
    // asked and can.
    db->SetBulkBinding(true);
    sent.clear();
    SaveReport(*db, form, Grid({{2, 2, 4}, {E, E, E}, {0, 0, 0}, {2, 2, 4}}));
    EXPECT_EQ(StoredText(), QStringLiteral("2 2 4 | - - - | 0 0 0 | 2 2 4"));
    if (GetParam() == Engine::MariaDB) {
        EXPECT_EQ(sent.filter(QStringLiteral("executed once for")).size(), 1) << sent.join(u'\n').toStdString();
    }
}

// The unique row index of a value table keeps two clients from appending one row twice. A table that lost it
// (the index statement failed after the table was made) gets it back when a connection first finds it.
TEST_P(StoredReports, AValueTableThatLostItsRowIndexGetsItBack)
{
    ASSERT_TRUE(ReadStoredReport(*db, form)); // makes RF000007 with its index
    const QString count =
        GetParam() == Engine::MariaDB
            ? QStringLiteral("select count(*) from INFORMATION_SCHEMA.STATISTICS where TABLE_SCHEMA = database() "
                             "and TABLE_NAME = 'RF000007' and INDEX_NAME = 'RF000007_ROW'")
            : QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = 'RF000007_ROW'");
    ASSERT_GE(DirectValue(count).toInt(), 1);
    Direct(GetParam() == Engine::MariaDB ? QStringLiteral("drop index RF000007_ROW on RF000007")
                                         : QStringLiteral("drop index RF000007_ROW"));
    ASSERT_EQ(DirectValue(count).toInt(), 0);
    // The next connection (the program's next run) finds the table and mends it before using it.
    db->SetServerActive(false);
    ASSERT_TRUE(db->ActionUserLog(QStringLiteral("clinic"), QStringLiteral("pw"), false));
    ASSERT_TRUE(ReadStoredReport(*db, form));
    EXPECT_GE(DirectValue(count).toInt(), 1);
    EXPECT_TRUE(SaveReport(*db, form, Grid({{1, 2, 3}, {1, 1, 2}, {0, 0, 0}, {2, 3, 5}})).Correct);
    EXPECT_EQ(DirectValue(QStringLiteral("select count(*) from RF000007")).toInt(), 4);
}

// The check result lands in exactly one status row: when the row is gone the save fails as a whole instead
// of reporting a result it did not store.
TEST_P(StoredReports, ASaveWhoseStatusRowIsGoneFailsAndChangesNothing)
{
    ASSERT_TRUE(SaveReport(*db, form, Grid({{1, 2, 3}, {1, 1, 2}, {0, 0, 0}, {2, 3, 5}})).Correct);
    const QString before = StoredText();
    Direct(QStringLiteral("delete from LUMIRSTATUS where REPORTKEY=7"));
    EXPECT_THROW(db->BaseReportStatus(7, 1), DataError);
    try {
        SaveReport(*db, form, Grid({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}}));
        ADD_FAILURE() << "the save did not fail";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.Message().startsWith(NothingSavedText())) << e.Message().toStdString();
    }
    EXPECT_EQ(StoredText(), before);
}

// A statistics officer confirms the unit's report on another connection while the unit saves it: the
// confirmation's transaction holds the status row when the save starts and commits a moment later. The save
// reads the lock again inside its own transaction, waits for the confirmation, and refuses: the confirmed
// values stay exactly as they were confirmed, with no audit row for the refused save.
TEST_P(StoredReports, AConfirmationLandingDuringTheSaveKeepsTheConfirmedValues)
{
    ASSERT_TRUE(SaveReport(*db, form, Grid({{1, 2, 3}, {1, 1, 2}, {0, 0, 0}, {2, 3, 5}})).Correct);
    const QString before = StoredText();
    const QString audits = QStringLiteral("select count(*) from LUMIRAUDIT");
    const int auditsBefore = DirectValue(audits).toInt();
    std::thread officer = HoldInAnotherConnection(
        QStringLiteral("confirming-officer"),
        QStringLiteral("update LUMIRSTATUS set CONFIRM = 1, CONFIRMBY = '6100000001' where REPORTKEY = 7 and "
                       "USERKEY = '") +
            Clinic + QLatin1Char('\''));
    try {
        SaveReport(*db, form, Grid({{7, 7, 14}, {7, 7, 14}, {7, 7, 14}, {21, 21, 42}}));
        ADD_FAILURE() << "the save did not stop at the confirmation";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.Message().startsWith(NothingSavedText())) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(S(u"баталгаажуулсан"))) << e.Message().toStdString();
    }
    officer.join();
    EXPECT_EQ(StoredText(), before);
    EXPECT_EQ(DirectValue(QStringLiteral("select CONFIRM from LUMIRSTATUS where REPORTKEY = 7")).toInt(), 1);
    EXPECT_EQ(DirectValue(audits).toInt(), auditsBefore);
}

// The form is made smaller by another program while this one saves: the editor's transaction holds the changed
// catalogue row when the save starts and commits a moment later. The save waits for it, sees the new size and
// refuses, so no value is stored beyond the form.
TEST_P(StoredReports, AFormShrunkWhileTheUnitSavesStoresNothingBeyondIt)
{
    ASSERT_TRUE(SaveReport(*db, form, Grid({{1, 2, 3}, {1, 1, 2}, {0, 0, 0}, {2, 3, 5}})).Correct);
    std::thread editor = HoldInAnotherConnection(
        QStringLiteral("shrinking-editor"), QStringLiteral("update LUMIRREPORT set REPORTROW = 3 where REPORTKEY = 7"));
    try {
        SaveReport(*db, form, Grid({{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}}));
        ADD_FAILURE() << "the save did not fail";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.Message().startsWith(NothingSavedText())) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(S(u"3 мөр, 3 багана"))) << e.Message().toStdString();
    }
    editor.join();
    EXPECT_EQ(DirectValue(QStringLiteral("select REPORTROW from LUMIRREPORT where REPORTKEY = 7")).toInt(), 3);
    EXPECT_EQ(DirectValue(QStringLiteral("select count(*) from RF000007 where TITLENUM > 3 and Column0001 = 7")).toInt(),
              0);
    EXPECT_EQ(DirectValue(QStringLiteral("select count(*) from RF000007 where Column0001 = 7")).toInt(), 0);
}

// A number that is not finite never reaches a table, by any path: the sheet written with bound values or as
// statement text, and a single row written back, all refuse it with the same sentence and store nothing.
TEST_P(StoredReports, NumbersThatAreNotFiniteAreRefusedOnEveryPath)
{
    const EntryGrid good = Grid({{1, 2, 3}, {1, 1, 2}, {0, 0, 0}, {2, 3, 5}});
    ASSERT_TRUE(SaveReport(*db, form, good).Correct);
    const QString before = StoredText();
    const QString sentence = QStringLiteral("Тоон утга хязгаараас хэтэрсэн байна.");
    const double inf = std::numeric_limits<double>::infinity();
    const auto refused = [&](const std::function<void()> &Write) {
        try {
            Write();
            ADD_FAILURE() << "stored";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.Message().contains(sentence)) << e.Message().toStdString();
        }
        EXPECT_EQ(StoredText(), before);
    };
    for (const bool bulk : {true, false})
        for (const double bad : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
            SCOPED_TRACE(std::to_string(bad) + (bulk ? " bound" : " as text"));
            db->SetBulkBinding(bulk);
            EntryGrid g = good;
            g.SetValue(2, 2, bad);
            refused([&] { SaveReport(*db, form, g); });
            refused([&] {
                db->Write(RowUpdateStatement(QStringLiteral("RF000007"), {QStringLiteral("Column0002")}, {bad},
                                             {QStringLiteral("TITLENUM")}, {2}));
            });
        }
}

// The MariaDB session is strict: a text too long for its field is refused, never cut short. SQLite keeps
// every text whole.
TEST_P(StoredReports, ATextTooLongForItsFieldIsRefusedOrKeptWholeNeverCut)
{
    const QString name = QString(200, QChar(0x04E9)); // 200 × "ө", the field holds 150
    bool stored = true;
    try {
        Direct(QStringLiteral("delete from LUMIRTITLE where REPORTKEY = 7 and TITLETYPE = 2 and TITLENUM = 2"));
        db->Write(RowInsertStatement(QStringLiteral("LUMIRTITLE"),
                                     {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"),
                                      QStringLiteral("TITLENUM"), QStringLiteral("TITLESTR")},
                                     {7, 2, 2, name}));
    } catch (const DataError &) {
        stored = false;
    }
    const QVariant kept = DirectValue(
        QStringLiteral("select TITLESTR from LUMIRTITLE where REPORTKEY = 7 and TITLETYPE = 2 and TITLENUM = 2"));
    if (GetParam() == Engine::MariaDB) {
        // Strict for every table, whatever the server's own default.
        ASSERT_TRUE(db->EventSqlRun(QStringLiteral("select @@SESSION.sql_mode as M"), true));
        EXPECT_TRUE(db->QueryView().AsString(QStringLiteral("M")).contains(QStringLiteral("STRICT_ALL_TABLES")));
        EXPECT_FALSE(stored);
        EXPECT_FALSE(kept.isValid()) << kept.toString().size();
    } else {
        EXPECT_TRUE(stored);
        EXPECT_EQ(kept.toString(), name);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StoredReports, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);
