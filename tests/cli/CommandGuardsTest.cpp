// What lumir-cli refuses before it acts, and what its reading commands leave behind (nothing), run as
// separate processes on a demo database as a script would run them.
#include "CliProcess.h"
#include "app/AppTexts.h"
#include "data/PasswordHash.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Result = lumir::test::CliResult;

const QString UnitPassword = QStringLiteral("Нэгж-2021-он");

class CommandGuards : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lumir::test::EnsureCoreApplication();
        home = new QTemporaryDir;
        file = home->filePath(QStringLiteral("lumir.db"));
        for (const char *step : {"init", "demo"}) {
            const Result r = Run({QStringLiteral("db"), QString::fromLatin1(step)});
            ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
        }
        // A unit that has never entered a report: nothing of it is stored but its user row.
        Sql(QStringLiteral(
                "insert into LUMIRUSER (USERKEY, USERNAME, USERPASS, USERADDR, PERMISSION, USEROWNER, ORGKEY, "
                "REGIONSA, REGIONSS, REGIONSH, REGIONSD, REGIONSL) values ('61019901001', 'шинэ.нэгж', '%1', "
                "'Шинэ нэгж', 1, '61000000001', 7, 61, 1, 3, 9, 2)")
                .arg(lumir::HashPassword(UnitPassword)));
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }

    static Result Run(const QStringList &Args, const QString &Password = QString())
    {
        return lumir::test::RunCli(*home, QStringList{QStringLiteral("--database=file:") + file} + Args, Password);
    }

    // Runs Statement on the database past the program; the first column of its rows, joined.
    static QString Sql(const QString &Statement)
    {
        return lumir::test::SqliteColumn(file, Statement);
    }

    // Every table with its row count, and the user rows' passwords and stamps: what a write would change.
    static QString Contents()
    {
        QString all = Sql(QStringLiteral("select USERNAME || ' ' || USERPASS || ' ' || ifnull(LASTLOGIN, '') from "
                                         "LUMIRUSER order by USERKEY"));
        for (const QString &table : Sql(QStringLiteral("select name from sqlite_master where type = 'table' order "
                                                       "by name"))
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            all += table + QLatin1Char(' ') + Sql(QStringLiteral("select count(*) from ") + table);
        return all;
    }

    static inline QTemporaryDir *home = nullptr;
    static inline QString file;
};

// A mistyped or foreign option, or a flag given a value, is refused with the usage before anything is
// opened: a --dryrun taken for nothing would have saved.
TEST_F(CommandGuards, UnknownOptionsAreRefusedBeforeAnythingIsRead)
{
    const QString before = Contents();
    const QString workbook = home->filePath(QStringLiteral("no-such.xlsx"));
    const QList<QStringList> cases = {
        {QStringLiteral("import"), QStringLiteral("--user=erdmin"), QStringLiteral("--form=1"), workbook,
         QStringLiteral("--dryrun")},
        {QStringLiteral("import"), QStringLiteral("--user=erdmin"), QStringLiteral("--form=1"), workbook,
         QStringLiteral("--dry-run=yes")},
        {QStringLiteral("consolidate"), QStringLiteral("--user=orkhon"), QStringLiteral("--form=1"),
         QStringLiteral("--colum"), QStringLiteral("2")},
        {QStringLiteral("check"), QStringLiteral("--user=erdmin"), QStringLiteral("--form=1"),
         QStringLiteral("--bogus")},
        {QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("--summary")},
        {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("admin"), QStringLiteral("--key=1")},
    };
    for (const QStringList &args : cases) {
        const Result r = Run(args, QStringLiteral("Demo-2021"));
        EXPECT_EQ(r.Status, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("сонголт байхгүй")) && r.Err.contains(QStringLiteral("Хэрэглэх нь")))
            << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
    }
    EXPECT_EQ(Contents(), before);
}

TEST_F(CommandGuards, ARowOrColumnPastTheFormIsRefused)
{
    const int rows = Sql(QStringLiteral("select REPORTROW from LUMIRREPORT where REPORTKEY = 2 and REPORTYEAR = 2021"))
                         .trimmed()
                         .toInt();
    const int columns = Sql(QStringLiteral("select REPORTCOL from LUMIRREPORT where REPORTKEY = 2 and REPORTYEAR = 2021"))
                            .trimmed()
                            .toInt();
    ASSERT_GT(rows, 0);
    const QStringList base = {QStringLiteral("consolidate"), QStringLiteral("--user=orkhon"), QStringLiteral("--form=2"),
                              QStringLiteral("--mode=region")};
    for (const QStringList &extra : {QStringList{QStringLiteral("--row"), QString::number(rows + 1)},
                                     QStringList{QStringLiteral("--column"), QString::number(columns + 1)}}) {
        const Result r = Run(base + extra, QStringLiteral("Orkhon-2021"));
        EXPECT_EQ(r.Status, 2) << extra.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("%1 мөр, %2 баганатай").arg(rows).arg(columns))) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
    }
    const Result last = Run(base + QStringList{QStringLiteral("--row"), QString::number(rows)}, QStringLiteral("Orkhon-2021"));
    EXPECT_EQ(last.Status, 0) << last.Err.toStdString();
}

// check and export by a unit that never entered the form, and its trial import of another unit's export: the
// report reads as empty, and the database is left exactly as it was (no status rows, no value rows or table,
// no login stamp).
TEST_F(CommandGuards, ReadingCommandsWriteNothing)
{
    const QString before = Contents();
    const QString user = QStringLiteral("--user=шинэ.нэгж");
    const QString empty = home->filePath(QStringLiteral("empty.xlsx"));
    const QString workbook = home->filePath(QStringLiteral("filled.xlsx"));
    for (const char *form : {"1", "2", "3"}) {
        SCOPED_TRACE(form);
        const QString option = QStringLiteral("--form=") + QString::fromLatin1(form);
        const Result check = Run({QStringLiteral("check"), user, option}, UnitPassword);
        EXPECT_EQ(check.Status, 0) << check.Err.toStdString(); // an empty report breaks no formula
        EXPECT_TRUE(check.Out.isEmpty()) << check.Out.toStdString();
        const Result exported = Run({QStringLiteral("export"), user, option, empty}, UnitPassword);
        EXPECT_EQ(exported.Status, 0) << exported.Err.toStdString();
    }
    // The demo unit has values in the first two forms; a workbook without a number is refused before a check.
    for (const char *form : {"1", "2"}) {
        SCOPED_TRACE(form);
        const QString option = QStringLiteral("--form=") + QString::fromLatin1(form);
        const Result filled = Run({QStringLiteral("export"), QStringLiteral("--user=enkh.elit"), option, workbook},
                                  QStringLiteral("Demo-2021"));
        EXPECT_EQ(filled.Status, 0) << filled.Err.toStdString();
        const Result tried = Run({QStringLiteral("import"), user, option, workbook, QStringLiteral("--dry-run")},
                                 UnitPassword);
        EXPECT_TRUE(tried.Status == 0 || tried.Status == 1) << tried.Err.toStdString();
        EXPECT_TRUE(tried.Out.contains(QStringLiteral("юу ч хадгалсангүй"))) << tried.Out.toStdString();
    }
    // The statistician's and the administrator's reading commands, with the new unit in the aimag's scope.
    for (const QStringList &args :
         {QStringList{QStringLiteral("status"), QStringLiteral("--user=orkhon"), QStringLiteral("--form=1")},
          QStringList{QStringLiteral("consolidate"), QStringLiteral("--user=orkhon"), QStringLiteral("--form=1"),
                      QStringLiteral("--mode=organisation")},
          QStringList{QStringLiteral("form"), QStringLiteral("list"), QStringLiteral("--user=admin")}}) {
        const Result r = Run(args, args.contains(QStringLiteral("--user=admin")) ? QStringLiteral("Admin-2021")
                                                                                 : QStringLiteral("Orkhon-2021"));
        EXPECT_EQ(r.Status, 0) << args.join(QLatin1Char(' ')).toStdString() << r.Err.toStdString();
        if (args.first() == QLatin1String("status")) {
            EXPECT_TRUE(r.Out.contains(QStringLiteral("61019901001\tоруулаагүй"))) << r.Out.toStdString();
        }
    }
    EXPECT_EQ(Contents(), before);

    // The same import without --dry-run does save: the comparison above can see a write.
    const Result saved = Run({QStringLiteral("import"), user, QStringLiteral("--form=2"), workbook}, UnitPassword);
    EXPECT_TRUE(saved.Status == 0 || saved.Status == 1) << saved.Err.toStdString();
    EXPECT_NE(Contents(), before);
}

// Failed logins of separate processes add up in the database, and a paused name is refused even with the
// right password, with the seconds to wait and nothing else.
TEST_F(CommandGuards, FailedLoginsOfSeparateProcessesAddUp)
{
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(QByteArrayLiteral("narlag"), QCryptographicHash::Sha256).toHex());
    const QStringList status = {QStringLiteral("status"), QStringLiteral("--user=narlag"), QStringLiteral("--form=1")};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Run(status, QStringLiteral("guess")).Status, 2);
    EXPECT_EQ(Sql(QStringLiteral("select FAILURES from LUMIRLOGIN where LOGINKEY = '%1'").arg(key)),
              QStringLiteral("3\n"));

    // Ten failures a moment ago, as many clients would leave them: a pause of half a minute.
    Sql(QStringLiteral("update LUMIRLOGIN set FAILURES = 10, LASTFAIL = strftime('%Y-%m-%d %H:%M:%f', 'now', "
                       "'localtime') where LOGINKEY = '%1'")
            .arg(key));
    const Result paused = Run({QStringLiteral("check"), QStringLiteral("--user=narlag"), QStringLiteral("--form=1")},
                              QStringLiteral("Demo-2021"));
    EXPECT_EQ(paused.Status, 2);
    EXPECT_TRUE(paused.Err.contains(QStringLiteral("секундийн дараа"))) << paused.Err.toStdString();
    // The password was not looked at: the name's pause is all that is said, not "wrong name or password".
    EXPECT_FALSE(paused.Err.contains(lumir::texts::LoginRefused())) << paused.Err.toStdString();
    EXPECT_EQ(Sql(QStringLiteral("select FAILURES from LUMIRLOGIN where LOGINKEY = '%1'").arg(key)),
              QStringLiteral("10\n")); // a refusal during the pause is not counted

    Sql(QStringLiteral("update LUMIRLOGIN set LASTFAIL = '2000-01-01 00:00:00.000' where LOGINKEY = '%1'").arg(key));
    const Result after = Run({QStringLiteral("check"), QStringLiteral("--user=narlag"), QStringLiteral("--form=1")},
                             QStringLiteral("Demo-2021"));
    EXPECT_NE(after.Status, 2) << after.Err.toStdString();
}

TEST_F(CommandGuards, YearCopyTakesOnlyPlausibleYears)
{
    for (const char *year : {"0", "99999", "2147483647"}) {
        const Result r = Run({QStringLiteral("year"), QStringLiteral("copy"), QStringLiteral("2021"),
                              QString::fromLatin1(year), QStringLiteral("--user=admin")},
                             QStringLiteral("Admin-2021"));
        EXPECT_EQ(r.Status, 1) << year;
        EXPECT_TRUE(r.Err.contains(QStringLiteral("1900-2100"))) << r.Err.toStdString();
    }
}

} // namespace
