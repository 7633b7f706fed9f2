// lumir-cli confirm and audit on the demo database, run as separate processes: the exit status of each
// outcome, the lock a confirmation puts on the unit's import (directly and through the service), and db init
// upgrading an older database.
#include "CliProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumir;

namespace {

const QString Orkhon = QStringLiteral("orkhon"), OrkhonPassword = QStringLiteral("Orkhon-2021");

using test::CliMode;

class ApprovalCommand : public testing::TestWithParam<CliMode> {
protected:
    void SetUp() override
    {
        test::EnsureCoreApplication();
        ASSERT_TRUE(home.isValid());
        for (const char *step : {"init", "demo"})
            ASSERT_EQ(test::RunCli(
                          home, {QStringLiteral("--database"), Dsn(), QStringLiteral("db"), QString::fromLatin1(step)})
                          .Status,
                      0);
        target = std::make_unique<test::CliTarget>(Mode(), home.filePath(QStringLiteral("lumir.db")));
        LUMIR_REQUIRE_SERVICE(*target);
    }
    virtual CliMode Mode() const { return GetParam(); }
    QString Dsn() const { return QStringLiteral("file:") + home.filePath(QStringLiteral("lumir.db")); }
    test::CliResult Run(const QStringList &Args, const QString &Password = QString()) const
    {
        return target->Run(home, Args, Password);
    }
    // The first column of the first row Statement gives, on a connection of its own; -1 when it gives none.
    int Count(const QString &Statement, const QString &File = QString()) const
    {
        int n = -1;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
            d.setDatabaseName(File.isEmpty() ? home.filePath(QStringLiteral("lumir.db")) : File);
            EXPECT_TRUE(d.open());
            QSqlQuery q(d);
            EXPECT_TRUE(q.exec(Statement)) << Statement.toStdString();
            if (q.next())
                n = q.value(0).toInt();
            d.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("count"));
        return n;
    }
    test::CliResult Confirm(const QString &Unit, bool Undo = false) const
    {
        QStringList args{QStringLiteral("confirm"), QStringLiteral("--user"), Orkhon, QStringLiteral("--form"),
                         QStringLiteral("1"),       QStringLiteral("--unit"), Unit};
        if (Undo)
            args << QStringLiteral("--undo");
        return Run(args, OrkhonPassword);
    }

    QTemporaryDir home;
    std::unique_ptr<test::CliTarget> target;
};

// The tests that change the database past the program between commands, or upgrade it with db init: directly
// only.
class ApprovalCommandDirect : public ApprovalCommand {
protected:
    CliMode Mode() const override { return CliMode::Direct; }
};

TEST_P(ApprovalCommand, ConfirmExitsByOutcomeAndLocksTheUnitsImport)
{
    // Form 1 of the demo: enkh.elit's report is correct and not yet confirmed, uurkhaichin's has errors, both
    // under Orkhon; narlag is a correct report of Darkhan-Uul.
    const QString good = QStringLiteral("enkh.elit"), wrong = QStringLiteral("uurkhaichin");
    const QString darkhanUnit = QStringLiteral("narlag"), unitPassword = QStringLiteral("Demo-2021");

    // The unit's own export, to import back once the report is locked.
    const QString book = home.filePath(QStringLiteral("report.xlsx"));
    ASSERT_EQ(Run({QStringLiteral("export"), QStringLiteral("--user"), good, QStringLiteral("--form"),
                   QStringLiteral("1"), book},
                  unitPassword)
                  .Status,
              0);

    const test::CliResult done = Confirm(good);
    EXPECT_EQ(done.Status, 0) << done.Err.toStdString();
    struct Refusal {
        const char *name;
        test::CliResult result;
        int status;
    };
    const Refusal refusals[] = {
        {"again", Confirm(good), 1},
        {"wrong report", Confirm(wrong), 1},
        {"other aimag", Confirm(darkhanUnit), 1},
        {"no such unit", Confirm(QStringLiteral("nobody")), 1},
        {"bad password",
         Run({QStringLiteral("confirm"), QStringLiteral("--user"), Orkhon, QStringLiteral("--form"),
              QStringLiteral("1"), QStringLiteral("--unit"), good},
             QStringLiteral("wrong")),
         2},
        {"no unit",
         Run({QStringLiteral("confirm"), QStringLiteral("--user"), Orkhon, QStringLiteral("--form"),
              QStringLiteral("1")},
             OrkhonPassword),
         2},
    };
    for (const Refusal &r : refusals) {
        EXPECT_EQ(r.result.Status, r.status) << r.name;
        EXPECT_FALSE(r.result.Err.trimmed().isEmpty()) << r.name;
    }

    // Locked: the import is refused with the lock's sentence and writes nothing (no status row of a form the
    // unit has not entered yet, no audit row); a trial run says the same instead of "no errors".
    const auto counts = [&] {
        return std::pair{Count(QStringLiteral("select count(*) from LUMIRSTATUS")),
                         Count(QStringLiteral("select count(*) from LUMIRAUDIT"))};
    };
    const auto before = counts();
    const test::CliResult import = Run(
        {QStringLiteral("import"), QStringLiteral("--user"), good, QStringLiteral("--form"), QStringLiteral("1"), book},
        unitPassword);
    EXPECT_EQ(import.Status, 2);
    EXPECT_TRUE(import.Err.contains(QStringLiteral("баталгаажуулсан тул өөрчлөх боломжгүй")))
        << import.Err.toStdString();
    const test::CliResult trial =
        Run({QStringLiteral("import"), QStringLiteral("--user"), good, QStringLiteral("--form"), QStringLiteral("1"),
             book, QStringLiteral("--dry-run")},
            unitPassword);
    EXPECT_EQ(trial.Status, 2);
    EXPECT_TRUE(trial.Err.contains(QStringLiteral("баталгаажуулсан тул өөрчлөх боломжгүй"))) << trial.Err.toStdString();
    EXPECT_FALSE(trial.Out.contains(QStringLiteral("Алдаагүй"))) << trial.Out.toStdString();
    EXPECT_EQ(counts(), before);
    // A report confirmed before the time was kept: the lock names no date (and no dash in its place).
    for (const QString &file : target->Files())
        ASSERT_EQ(
            Count(QStringLiteral("update LUMIRSTATUS set CONFIRMED = NULL where CONFIRM = 1 and REPORTKEY = 1"), file),
            -1);
    const test::CliResult undated = Run(
        {QStringLiteral("import"), QStringLiteral("--user"), good, QStringLiteral("--form"), QStringLiteral("1"), book},
        unitPassword);
    // Энхтуяа Ганзориг: the full name of the demo's Orkhon statistician, who confirmed.
    EXPECT_TRUE(undated.Err.contains(QStringLiteral("Тайланг Энхтуяа Ганзориг баталгаажуулсан тул өөрчлөх боломжгүй.")))
        << undated.Err.toStdString();
    EXPECT_FALSE(undated.Err.contains(QStringLiteral("-нд"))) << undated.Err.toStdString();
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(
        Run({QStringLiteral("check"), QStringLiteral("--user"), good, QStringLiteral("--form"), QStringLiteral("1")},
            unitPassword)
            .Status,
        0);

    // The audit lists the confirmation for the aimag's statistician, not for the unit.
    const test::CliResult audit = Run(
        {QStringLiteral("audit"), QStringLiteral("--user"), Orkhon, QStringLiteral("--unit"), good}, OrkhonPassword);
    ASSERT_EQ(audit.Status, 0) << audit.Err.toStdString();
    const QStringList lines = audit.Out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1) << audit.Out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("\t61000000001\tбаталгаажуулсан\t1\t"))) << lines[0].toStdString();
    EXPECT_EQ(Run({QStringLiteral("audit"), QStringLiteral("--user"), good}, unitPassword).Status, 1);

    EXPECT_EQ(Confirm(good, true).Status, 0);
    const test::CliResult again = Run(
        {QStringLiteral("import"), QStringLiteral("--user"), good, QStringLiteral("--form"), QStringLiteral("1"), book},
        unitPassword);
    EXPECT_EQ(again.Status, 0) << again.Err.toStdString();
}

// The administrator adds a column whose formula the demo's confirmed reports of form 1 fail: form import says
// how many it marked, and the statistics user's list of the units' reports shows the mark beside them.
TEST_P(ApprovalCommand, AFormChangeMarksTheConfirmedReportsItsFormulasFail)
{
    const QString admin = QStringLiteral("admin"), adminPassword = QStringLiteral("Admin-2021");
    const QString file = home.filePath(QStringLiteral("form1.json"));
    ASSERT_EQ(Run({QStringLiteral("form"), QStringLiteral("export"), QStringLiteral("1"), file,
                   QStringLiteral("--user"), admin},
                  adminPassword)
                  .Status,
              0);
    QFile json(file);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    QJsonObject form = QJsonDocument::fromJson(json.readAll()).object();
    json.close();
    QJsonArray columns = form.value(QStringLiteral("column_titles")).toArray();
    columns.append(QJsonObject{{QStringLiteral("number"), 6},
                               {QStringLiteral("title"), QStringLiteral("Check")},
                               {QStringLiteral("formula"), QStringLiteral("2+3")}});
    form.insert(QStringLiteral("column_titles"), columns);
    form.insert(QStringLiteral("columns"), 6);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly | QIODevice::Truncate));
    json.write(QJsonDocument(form).toJson());
    json.close();
    const int confirmed = Count(QStringLiteral("select count(*) from LUMIRSTATUS where REPORTKEY = 1 and CONFIRM = 1"));
    ASSERT_GT(confirmed, 0);

    const test::CliResult imported =
        Run({QStringLiteral("form"), QStringLiteral("import"), file, QStringLiteral("--user"), admin}, adminPassword);
    ASSERT_EQ(imported.Status, 0) << imported.Err.toStdString();
    // The new column is empty in every stored report, so every confirmed one fails it.
    EXPECT_TRUE(imported.Err.contains(QStringLiteral("Баталгаажсан %1 тайлан").arg(confirmed)))
        << imported.Err.toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRSTATUS where REPORTKEY = 1 and FORMCHANGED = 1")),
              confirmed);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRSTATUS where REPORTKEY = 1 and CONFIRM = 1")), confirmed);

    const test::CliResult status =
        Run({QStringLiteral("status"), QStringLiteral("--user"), Orkhon, QStringLiteral("--form"), QStringLiteral("1")},
            OrkhonPassword);
    ASSERT_EQ(status.Status, 0) << status.Err.toStdString();
    const int marked = Count(QStringLiteral("select count(*) from LUMIRSTATUS s join LUMIRUSER u on u.USERKEY = "
                                            "s.USERKEY where s.REPORTKEY = 1 and s.FORMCHANGED = 1 and u.USEROWNER = "
                                            "'61000000001'"));
    ASSERT_GT(marked, 0);
    EXPECT_EQ(status.Out.count(QStringLiteral("\tзөв (маягт өөрчлөгдсөн)\t")), marked) << status.Out.toStdString();
}

// --unit names a unit by its login: a login nobody has, and one two users share, are said by name before
// anything is done. A confirmation is refused with status 1; the audit, which cannot show what it was asked
// for, fails with 2.
TEST_F(ApprovalCommandDirect, AUnitIsNamedByOneLoginOrRefused)
{
    const QString doubled = QStringLiteral("enkh.elit");
    const QString doubledText = QStringLiteral("\"enkh.elit\" нэвтрэх нэр хэд хэдэн хэрэглэгчид давхардсан байна.");
    const auto audit = [&](const QString &Unit) {
        return Run({QStringLiteral("audit"), QStringLiteral("--user"), Orkhon, QStringLiteral("--unit"), Unit},
                   OrkhonPassword);
    };
    for (const QString &unit : {QStringLiteral("nobody"), QStringLiteral(" Nobody ")}) {
        const QString missing = QStringLiteral("«%1» нэртэй нэгж алга.").arg(unit.trimmed());
        const test::CliResult refused = Confirm(unit);
        EXPECT_EQ(refused.Status, 1) << unit.toStdString();
        EXPECT_TRUE(refused.Err.contains(missing)) << refused.Err.toStdString();
        const test::CliResult failed = audit(unit);
        EXPECT_EQ(failed.Status, 2) << unit.toStdString();
        EXPECT_TRUE(failed.Err.contains(QStringLiteral("«%1» нэртэй нэгж алга.").arg(unit)))
            << failed.Err.toStdString();
    }

    // A second row with the unit's login, as an older database (made before the index on login names) may hold.
    ASSERT_EQ(Count(QStringLiteral("select count(*) from LUMIRUSER where USERNAME = 'enkh.elit'")), 1);
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("double"));
        d.setDatabaseName(home.filePath(QStringLiteral("lumir.db")));
        ASSERT_TRUE(d.open());
        QSqlQuery q(d);
        EXPECT_TRUE(q.exec(QStringLiteral("drop index UX_LUMIRUSER_1")));
        EXPECT_TRUE(q.exec(QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME, USERPASS, ORGKEY, REGIONSA) "
                                          "values ('61049999999', 'enkh.elit', 'x', 1, 61)")));
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("double"));
    const test::CliResult refused = Confirm(doubled);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(refused.Err.contains(doubledText)) << refused.Err.toStdString();
    const test::CliResult failed = audit(doubled);
    EXPECT_EQ(failed.Status, 2);
    EXPECT_TRUE(failed.Err.contains(doubledText)) << failed.Err.toStdString();
    // Nothing was confirmed on the way.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRSTATUS where CONFIRM = 1 and USERKEY = '61049905001'")),
              0);
}

// An older database: no audit table, no confirmation columns, no report versions nor the copies' tables. db init
// adds them and says so; the change commands are refused before that.
TEST_F(ApprovalCommandDirect, DbInitUpgradesAnOlderDatabaseAndSaysWhatItAdded)
{
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        d.setDatabaseName(home.filePath(QStringLiteral("lumir.db")));
        ASSERT_TRUE(d.open());
        QSqlQuery q(d);
        for (const char *s :
             {"drop table LUMIRAUDIT", "alter table LUMIRSTATUS drop column CONFIRMBY",
              "alter table LUMIRSTATUS drop column CONFIRMED", "drop table LUMIRCONFLICT",
              "drop table LUMIRCONFLICTCELL", "drop table LUMIRCOPYKEY", "alter table LUMIRSTATUS drop column VERSION",
              "alter table LUMIRSTATUS drop column COPYID", "alter table LUMIRSTATUS drop column COPYVERSION"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(s))) << s;
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    const test::CliResult refused = Confirm(QStringLiteral("enkh.elit"));
    EXPECT_EQ(refused.Status, 1);
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("lumir-cli db init"))) << refused.Err.toStdString();

    const test::CliResult init = Run({QStringLiteral("db"), QStringLiteral("init")});
    ASSERT_EQ(init.Status, 0) << init.Err.toStdString();
    EXPECT_TRUE(init.Out.contains(QStringLiteral("Хүснэгт үүсгэв: LUMIRAUDIT, LUMIRCONFLICT, LUMIRCONFLICTCELL, "
                                                 "LUMIRCOPYKEY")))
        << init.Out.toStdString();
    EXPECT_TRUE(init.Out.contains(QStringLiteral("LUMIRSTATUS.VERSION, LUMIRSTATUS.COPYID, LUMIRSTATUS.COPYVERSION")))
        << init.Out.toStdString();
    EXPECT_TRUE(
        init.Out.contains(QStringLiteral("Нэмэв (багана, индекс): LUMIRSTATUS.CONFIRMBY, LUMIRSTATUS.CONFIRMED")))
        << init.Out.toStdString();
    EXPECT_EQ(Confirm(QStringLiteral("enkh.elit")).Status, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ApprovalCommand, testing::Values(CliMode::Direct, CliMode::Service), test::CliModeName);

} // namespace
