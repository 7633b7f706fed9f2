// lumir-cli tour on the demo database, run as a user runs it.
#include "CliProcess.h"
#include "ServiceProcess.h"

#include <QFile>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Tour : public testing::Test {
protected:
    void SetUp() override
    {
        lumir::test::EnsureCoreApplication();
        ASSERT_TRUE(home.isValid());
        dsn = QStringLiteral("file:") + home.filePath(QStringLiteral("lumir.db"));
    }

    int Run(const QStringList &Args, QString &Out)
    {
        const lumir::test::CliResult r = lumir::test::RunCli(home, Args);
        Out = r.Out + r.Err;
        return r.Status;
    }

    QTemporaryDir home;
    QString dsn;
};

TEST_F(Tour, UnitFormsCheckAndStatisticianCounts)
{
    QString out;
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("init")}, out), 0)
        << out.toStdString();
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("demo")}, out), 0)
        << out.toStdString();
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("tour")}, out), 0) << out.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'));
    const auto at = [&](const QString &Line) { return lines.indexOf(Line); };
    // Status texts and caption before and after each login.
    const qsizetype before = at(QStringLiteral("  Сервер: Холбогдоогүй.  Хэрэглэгч: Зочин"));
    const qsizetype unit = at(QStringLiteral("  Сервер: Холбогдсон.  Хэрэглэгч: enkh.elit"));
    const qsizetype statistician = at(QStringLiteral("  Сервер: Холбогдсон.  Хэрэглэгч: orkhon"));
    ASSERT_GE(before, 0) << out.toStdString();
    ASSERT_GT(unit, before) << out.toStdString();
    ASSERT_GT(statistician, unit) << out.toStdString();
    EXPECT_EQ(lines.value(unit + 1),
              QStringLiteral("  Vardo-Lumir Тайлангийн систем v2021 : Энх-элит хувийн эмнэлэг - Нарантуяа Сүхээ"));
    // The unit's forms with their status: a wrong one, a correct one, and the large one never saved.
    EXPECT_GE(at(QStringLiteral("    Өвчлөлийн тайлан (ӨҮ-2) (22 x 12): алдаатай")), 0) << out.toStdString();
    EXPECT_GE(at(QStringLiteral("    Эмнэлгийн ор, хэвтэн эмчлүүлэгч (6 x 5): зөв")), 0) << out.toStdString();
    EXPECT_GE(at(QStringLiteral("    Нэгдсэн бүртгэл (туршилтын том маягт) (1000 x 200): хадгалаагүй")), 0);
    // The wrong report is the one checked, and its errors are listed.
    const qsizetype check = at(QStringLiteral("2. Хадгалсан тайланг шалгалаа: Өвчлөлийн тайлан (ӨҮ-2)"));
    ASSERT_GT(check, unit) << out.toStdString();
    EXPECT_TRUE(lines.value(check + 1).startsWith(QStringLiteral("    "))) << out.toStdString();
    EXPECT_LT(check + 1, statistician - 2);
    // The aimag's units counted for the first form: four correct, one wrong, one without a report.
    EXPECT_EQ(lines.value(statistician + 2),
              QStringLiteral("    Эмнэлгийн ор, хэвтэн эмчлүүлэгч: зөв 4, алдаатай 1, ирээгүй 1"))
        << out.toStdString();
}

// Through the service the tour says what it says directly, line for line, its status lines and captions after
// each login included (the program's state follows the service's session); only the database named first
// differs.
TEST_F(Tour, ThroughTheServiceItSaysTheSame)
{
    QString out;
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("init")}, out), 0)
        << out.toStdString();
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("demo")}, out), 0)
        << out.toStdString();
    const QString twin = home.filePath(QStringLiteral("twin.db"));
    ASSERT_TRUE(QFile::copy(dsn.mid(5), twin));
    lumir::test::ServiceOptions options;
    options.Database = dsn.mid(5);
    lumir::test::ServiceProcess service(options);
    LUMIR_REQUIRE_SERVICE(service);

    const lumir::test::CliResult direct = lumir::test::RunCli(
        home, {QStringLiteral("--database"), QStringLiteral("file:") + twin, QStringLiteral("tour")});
    const lumir::test::CliResult served =
        lumir::test::RunCli(home, {QStringLiteral("--database"), service.Url(), QStringLiteral("tour")}, QString(), {},
                            {{QStringLiteral("LUMIR_CA_FILE"), service.CaFile()}});
    ASSERT_EQ(direct.Status, 0) << direct.Err.toStdString();
    EXPECT_EQ(served.Status, 0) << served.Err.toStdString();
    EXPECT_EQ(served.Err, direct.Err);
    QStringList directLines = direct.Out.split(QLatin1Char('\n')), servedLines = served.Out.split(QLatin1Char('\n'));
    EXPECT_EQ(servedLines.takeFirst(), QStringLiteral("Өгөгдлийн сан: ") + service.Url());
    directLines.removeFirst();
    EXPECT_EQ(servedLines.join(QLatin1Char('\n')).toStdString(), directLines.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(servedLines.contains(QStringLiteral("  Сервер: Холбогдсон.  Хэрэглэгч: orkhon")))
        << served.Out.toStdString();
}

TEST_F(Tour, AFormulaThatCannotBeAppliedIsNeverReportedAsCorrect)
{
    QString out;
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("init")}, out), 0)
        << out.toStdString();
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("demo")}, out), 0)
        << out.toStdString();
    // A formula on column 0 of the report the tour checks: the check fails on it before any line is found.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tour-formula"));
        db.setDatabaseName(dsn.mid(5));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec(QStringLiteral("insert into LUMIRTITLE (REPORTKEY, TITLETYPE, TITLENUM, TITLESTR, TITLEFRML) "
                                  "values (2, 1, 0, 'x', '1')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tour-formula"));
    const QString failure = QStringLiteral("0-р баганын томъёо (1): маягтад 0-р багана байхгүй, маягт 12 баганатай.");

    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("tour")}, out), 0) << out.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'));
    const qsizetype check = lines.indexOf(QStringLiteral("2. Хадгалсан тайланг шалгалаа: Өвчлөлийн тайлан (ӨҮ-2)"));
    ASSERT_GE(check, 0) << out.toStdString();
    EXPECT_EQ(lines.value(check + 1), QStringLiteral("  ") + failure);
    EXPECT_TRUE(lines.value(check + 2).startsWith(QStringLiteral("3. "))) << out.toStdString();

    // The check command prints no line, gives the reason on standard error and exits as for a wrong report.
    const lumir::test::CliResult r =
        lumir::test::RunCli(home,
                            {QStringLiteral("--database"), dsn, QStringLiteral("check"),
                             QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=2")},
                            QStringLiteral("Demo-2021"));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, QString());
    EXPECT_EQ(r.Err, failure + QLatin1Char('\n'));
}

TEST_F(Tour, WithoutDemoDataSaysSoAndFails)
{
    QString out;
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("init")}, out), 0);
    EXPECT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("tour")}, out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("Нэвтэрч чадсангүй: enkh.elit"))) << out.toStdString();
}

} // namespace
