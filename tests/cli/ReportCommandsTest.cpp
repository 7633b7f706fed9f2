// lumir-cli check and export on the demo database, run as separate processes as a script would run them,
// directly on the file and through the service.
#include "CliProcess.h"

#include "TestPlatform.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString U(const char16_t *s) { return QString::fromUtf16(s); }

using Result = lumir::test::CliResult;

using lumir::test::CliMode;
using lumir::test::CliTarget;

class ReportCommands : public testing::TestWithParam<CliMode> {
protected:
    static void SetUpTestSuite()
    {
        lumir::test::EnsureCoreApplication();
        home = new QTemporaryDir;
        const QString demo = home->filePath(QStringLiteral("demo.db"));
        for (const char *step : {"init", "demo"}) {
            const Result made = lumir::test::RunCli(
                *home, {QStringLiteral("--database=file:") + demo, QStringLiteral("db"), QString::fromLatin1(step)});
            ASSERT_EQ(made.Status, 0) << made.Err.toStdString();
        }
        // One database for each mode, shared by the suite's tests in that mode.
        for (const CliMode mode : {CliMode::Direct, CliMode::Service}) {
            const QString file = home->filePath(mode == CliMode::Direct ? QStringLiteral("lumir.db")
                                                                        : QStringLiteral("served.db"));
            ASSERT_TRUE(QFile::copy(demo, file));
            targets[int(mode)] = new CliTarget(mode, file);
        }
    }
    static void TearDownTestSuite()
    {
        for (CliTarget *&t : targets) {
            delete t;
            t = nullptr;
        }
        delete home;
        home = nullptr;
    }
    void SetUp() override { LUMIR_REQUIRE_SERVICE(Target()); }

    static const CliTarget &Target() { return *targets[int(GetParam())]; }
    // The database file of the mode, read past the program.
    static QString File() { return Target().File(); }
    // lumir-cli with the demo database and Args; Password, unless null, goes to LUMIR_USER_PASSWORD.
    static Result Run(const QStringList &Args, const QString &Password = QString())
    {
        return Target().Run(*home, Args, Password);
    }

    static inline QTemporaryDir *home = nullptr;
    static inline CliTarget *targets[2] = {};
};

TEST_P(ReportCommands, CheckPrintsTheErrorLinesAndExitsByTheOutcome)
{
    const QString unit = QStringLiteral("--user=enkh.elit"), pass = QStringLiteral("Demo-2021");
    const struct {
        const char *Name;
        QStringList Args;
        QString Password;
        int Status;
        QString Out;
        QString Err; // the beginning of standard error
    } cases[] = {
        {"a report with errors", {QStringLiteral("check"), unit, QStringLiteral("--form=2")}, pass, 1,
         U(u"1-р багана, 5-р мөр = 317\n1-р мөр, 6-р багана = 950\n1-р мөр, 12-р багана = 8728\n"), QString()},
        {"a correct report", {QStringLiteral("check"), unit, QStringLiteral("--form=1")}, pass, 0, QString(),
         QString()},
        {"a wrong password", {QStringLiteral("check"), unit, QStringLiteral("--form=1")}, QStringLiteral("x"), 2,
         QString(), U(u"Нэвтэрч чадсангүй")},
        {"no password and no terminal", {QStringLiteral("check"), unit, QStringLiteral("--form=1")}, QString(), 2,
         QString(), U(u"Хэрэглэгчийн нууц үгийг LUMIR_USER_PASSWORD")},
        {"no user", {QStringLiteral("check"), QStringLiteral("--form=1")}, pass, 2, QString(), U(u"Хэрэглэгчийн нэрийг")},
        {"no form", {QStringLiteral("check"), unit}, pass, 2, QString(), U(u"Хэрэглэх нь")},
        {"a form the user does not have", {QStringLiteral("check"), unit, QStringLiteral("--form=77")}, pass, 2,
         QString(), U(u"77 дугаартай маягт 2021 оны тайлангуудад алга байна.")},
        {"a statistician enters no reports",
         {QStringLiteral("check"), QStringLiteral("--user=orkhon"), QStringLiteral("--form=1")},
         QStringLiteral("Orkhon-2021"), 2, QString(), U(u"Хэрэглэгч тайлан оруулах эрхгүй!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Result r = Run(c.Args, c.Password);
        EXPECT_EQ(r.Status, c.Status) << r.Err.toStdString();
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_TRUE(r.Err.startsWith(c.Err)) << r.Err.toStdString();
    }
}

TEST_P(ReportCommands, ExportWritesTheStoredReportAsAWorkbook)
{
    // The name already ends in .XLSX: no second extension.
    const QString file = home->filePath(QStringLiteral("ор.XLSX"));
    const Result r = Run({QStringLiteral("export"), QStringLiteral("--user"), QStringLiteral("enkh.elit"),
                          QStringLiteral("--form"), QStringLiteral("1"), file},
                         QStringLiteral("Demo-2021"));
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    ASSERT_TRUE(QFile::exists(file));

    if (lumir::test::UnderWine())
        GTEST_SKIP() << lumir::test::OtherReaderUnderWine();
    QString error;
    const std::optional<QJsonObject> read = lumir::test::ReadWithOpenpyxl(file, error);
    ASSERT_TRUE(read) << error.toStdString();
    const QJsonObject &sheet = *read;
    const QJsonArray rows = sheet[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3 + 6); // three caption rows, six form rows
    EXPECT_EQ(rows[0].toArray()[1].toString(), U(u"№"));
    EXPECT_EQ(rows[0].toArray()[2].toString(), U(u"Орны тоо"));
    EXPECT_EQ(rows[0].toArray()[3].toString(), U(u"Хэвтэн эмчлүүлэгч"));
    EXPECT_EQ(rows[1].toArray()[3].toString(), U(u"Эрэгтэй"));
    // The column numbers as numbers in a row of their own, as the import looks for them.
    EXPECT_EQ(rows[2].toArray(), QJsonArray({QJsonValue(), QJsonValue(), 1, 2, 3, 4, 5}));
    EXPECT_EQ(sheet[QStringLiteral("merged")].toArray(),
              QJsonArray({QStringLiteral("A1:A2"), QStringLiteral("B1:B2"), QStringLiteral("D1:F1")}));
    EXPECT_EQ(sheet[QStringLiteral("freeze")].toString(), QStringLiteral("C4"));

    // Every stored value is in the workbook as a number, in its row and column.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("export-check"));
    db.setDatabaseName(File());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("select TITLENUM, TITLESTR, Column0001, Column0002, Column0003, Column0004, "
                                      "Column0005 from RF000001 where USERKEY='61049905001' order by TITLENUM")));
    int seen = 0;
    while (q.next()) {
        const int n = q.value(0).toInt();
        SCOPED_TRACE(n);
        const QJsonArray row = rows[2 + n].toArray();
        EXPECT_EQ(row[0].toString(), q.value(1).toString());
        EXPECT_EQ(row[1].toInt(), n);
        for (int c = 1; c <= 5; ++c)
            EXPECT_EQ(row[1 + c].toDouble(), q.value(1 + c).toDouble());
        ++seen;
    }
    EXPECT_EQ(seen, 6);
}

// Last year's report of the unit (2020) beside the working year's: the demo values of form 1 with a few
// changes, in a copy of the demo database so the other tests keep theirs. Last year's form had 4 columns,
// so column 5 (left empty last year) is not compared.
TEST_P(ReportCommands, CheckPreviousAddsWarningsAndKeepsTheExitCode)
{
    const QString file = home->filePath(QStringLiteral("previous.db"));
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(File(), file));
    std::unique_ptr<CliTarget> target;
    const auto run = [&](const QStringList &Args) {
        return target->Run(*home, QStringList{QStringLiteral("check"), QStringLiteral("--user=enkh.elit")} + Args,
                           QStringLiteral("Demo-2021"));
    };
    target = std::make_unique<CliTarget>(GetParam(), file);
    LUMIR_REQUIRE_SERVICE(*target);
    const Result none = run({QStringLiteral("--form=1"), QStringLiteral("--previous")});
    EXPECT_EQ(none.Status, 0) << none.Err.toStdString();
    EXPECT_EQ(none.Out, QString()); // no report of last year: no warnings
    target.reset(); // the service stops before last year's rows are written past it

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("previous-year"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString &statement :
             {QStringLiteral("insert into LUMIRREPORT (REPORTKEY, REPORTYEAR, REPORTGROUP, REPORTNAME, REPORTROW, "
                             "REPORTCOL) values (1, 2020, 1, 'old', 6, 4)"),
              QStringLiteral("insert into LUMIRREPORT (REPORTKEY, REPORTYEAR, REPORTGROUP, REPORTNAME, REPORTROW, "
                             "REPORTCOL) values (2, 2020, 1, 'old', 22, 12)"),
              QStringLiteral("insert into RF000001 (SHEETKEY, USERKEY, REPORTYEAR, TITLESTR, TITLENUM, ORGKEY, "
                             "Column0001, Column0002, Column0003, Column0004) select SHEETKEY + 1000, USERKEY, "
                             "2020, TITLESTR, TITLENUM, ORGKEY, Column0001, Column0002, Column0003, Column0004 "
                             "from RF000001 where USERKEY='61049905001' and REPORTYEAR=2021"),
              QStringLiteral("update RF000001 set Column0001=20 where REPORTYEAR=2020 and TITLENUM=2"),
              QStringLiteral("update RF000001 set Column0002=NULL where REPORTYEAR=2020 and TITLENUM=3"),
              QStringLiteral("update RF000001 set Column0003=100 where REPORTYEAR=2020 and TITLENUM=6"),
              QStringLiteral("insert into RF000002 select SHEETKEY + 1000, USERKEY, 2020, TITLESTR, TITLENUM, "
                             "ORGKEY, REAGIONSA, REAGIONSS, REAGIONSH, Column0001, Column0002, Column0003, "
                             "Column0004, Column0005, Column0006, Column0007, Column0008, Column0009, Column0010, "
                             "Column0011, Column0012 from RF000002 where USERKEY='61049905001' and "
                             "REPORTYEAR=2021"),
              QStringLiteral("update RF000002 set Column0001=7000 where REPORTYEAR=2020 and TITLENUM=1"),
              // Another unit's report of last year is not this unit's.
              QStringLiteral("insert into RF000001 (SHEETKEY, USERKEY, REPORTYEAR, TITLESTR, TITLENUM, ORGKEY, "
                             "Column0001) select SHEETKEY + 2000, USERKEY, 2020, TITLESTR, TITLENUM, ORGKEY, 1 "
                             "from RF000001 where USERKEY<>'61049905001' and REPORTYEAR=2021")})
            ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("previous-year"));
    target = std::make_unique<CliTarget>(GetParam(), file);
    LUMIR_REQUIRE_SERVICE(*target);

    const QString jump = U(u"Анхааруулга: 2-р мөр, 1-р багана: энэ онд 49, өмнөх онд 20 (+145.0%)\n");
    const QString appeared = U(u"Анхааруулга: 3-р мөр, 2-р багана: энэ онд 102, өмнөх онд хоосон (шинээр гарсан)\n");
    const QString small = U(u"Анхааруулга: 6-р мөр, 3-р багана: энэ онд 125, өмнөх онд 100 (+25.0%)\n");
    const struct {
        const char *Name;
        QStringList Args;
        int Status;
        QString Out;
    } cases[] = {
        {"the default ratio", {QStringLiteral("--form=1"), QStringLiteral("--previous")}, 0, jump + appeared},
        {"a smaller ratio",
         {QStringLiteral("--form=1"), QStringLiteral("--previous"), QStringLiteral("--ratio"), QStringLiteral("0.2")},
         0,
         jump + appeared + small},
        {"a percentage",
         {QStringLiteral("--form=1"), QStringLiteral("--previous"), QStringLiteral("--ratio=200%")},
         0,
         appeared},
        {"without --previous", {QStringLiteral("--form=1")}, 0, QString()},
        // Warnings follow the errors; the exit code is the errors' alone.
        {"errors and a warning",
         {QStringLiteral("--form=2"), QStringLiteral("--previous"), QStringLiteral("--ratio=0.01")},
         1,
         U(u"1-р багана, 5-р мөр = 317\n1-р мөр, 6-р багана = 950\n1-р мөр, 12-р багана = 8728\n"
           u"Анхааруулга: 1-р мөр, 1-р багана: энэ онд 7313, өмнөх онд 7000 (+4.5%)\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Result r = run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Err.toStdString();
        EXPECT_EQ(r.Out.toStdString(), c.Out.toStdString());
    }
    // A ratio must be a number above 0, and only with --previous.
    for (const QStringList &args :
         {QStringList{QStringLiteral("--previous"), QStringLiteral("--ratio=0")},
          QStringList{QStringLiteral("--previous"), QStringLiteral("--ratio=-1")},
          QStringList{QStringLiteral("--previous"), QStringLiteral("--ratio=abc")},
          QStringList{QStringLiteral("--ratio=0.5")}, QStringList{QStringLiteral("--previous=yes")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Result r = run(QStringList{QStringLiteral("--form=1")} + args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, QString());
        EXPECT_FALSE(r.Err.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ReportCommands, testing::Values(CliMode::Direct, CliMode::Service),
                         lumir::test::CliModeName);

} // namespace
