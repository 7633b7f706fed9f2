// lumir-cli import on a fresh demo database, run as separate processes, with the unit's workbooks written by
// LibreOffice (tests/data/workbooks/beds*.xls[x]: the demo's form 1, totals as formulas).
#include "CliProcess.h"

#include "TestPlatform.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace lumir::test;

namespace {

QString U(const char16_t *s)
{
    return QString::fromUtf16(s);
}
QString Fixture(const char *Name)
{
    return QStringLiteral(LUMIR_TEST_DATA "/workbooks/") + QString::fromUtf8(Name);
}

using Result = CliResult;

class ImportCommand : public testing::TestWithParam<CliMode> {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(home.isValid());
        dsn = QStringLiteral("file:") + home.filePath(QStringLiteral("lumir.db"));
        for (const char *step : {"init", "demo"}) {
            const Result made =
                RunCli(home, {QStringLiteral("--database"), dsn, QStringLiteral("db"), QString::fromLatin1(step)});
            ASSERT_EQ(made.Status, 0) << made.Err.toStdString();
        }
        target = std::make_unique<CliTarget>(GetParam(), dsn.mid(5));
        LUMIR_REQUIRE_SERVICE(*target);
    }

    // Directly or through the service, by the test's mode; the database file (dsn) is the one behind the
    // service.
    Result Run(const QStringList &Args, const QString &Password = QStringLiteral("Demo-2021"))
    {
        return target->Run(home, Args, Password);
    }

    Result Import(const QStringList &Args, const QString &Password = QStringLiteral("Demo-2021"))
    {
        return Run(
            QStringList{QStringLiteral("import"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1")} +
                Args,
            Password);
    }

    // The unit's stored form 1 as the command line exports it, read back by openpyxl: the value cells only,
    // row by row.
    // Under Wine openpyxl cannot be waited for: there the value table stands in for the export.
    std::vector<double> StoredValues()
    {
        if (lumir::test::UnderWine())
            return StoredCells(1, QStringLiteral("enkh.elit"));
        const QString file = home.filePath(QStringLiteral("stored.xlsx"));
        const Result r =
            Run({QStringLiteral("export"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1"), file});
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        QString error;
        const std::optional<QJsonObject> sheet = lumir::test::ReadWithOpenpyxl(file, error);
        EXPECT_TRUE(sheet) << error.toStdString();
        const QJsonArray rows = sheet.value_or(QJsonObject()).value(QLatin1String("rows")).toArray();
        std::vector<double> values;
        for (qsizetype r = 3; r < rows.size(); ++r) { // three caption rows
            const QJsonArray row = rows.at(r).toArray();
            for (qsizetype c = 2; c < row.size(); ++c) // after the title and number columns
                values.push_back(row.at(c).toDouble(-1));
        }
        return values;
    }

    // A unit's stored values of a form, straight from the value table, row by row (an empty cell as 0, as
    // the import gives it).
    std::vector<double> StoredCells(int Form, const QString &Login)
    {
        std::vector<double> cells;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stored-cells"));
            db.setDatabaseName(dsn.mid(5));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("select v.* from RF%1 v join LUMIRUSER u on u.USERKEY = v.USERKEY "
                                              "where u.USERNAME = '%2' order by v.TITLENUM")
                                   .arg(Form, 6, 10, QLatin1Char('0'))
                                   .arg(Login)));
            const QSqlRecord fields = q.record();
            while (q.next())
                for (int f = 0; f < fields.count(); ++f)
                    if (fields.fieldName(f).startsWith(QStringLiteral("Column")))
                        cells.push_back(q.value(f).toDouble());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stored-cells"));
        return cells;
    }

    QTemporaryDir home;
    QString dsn;
    std::unique_ptr<CliTarget> target;
};

const std::vector<double> BedsValues{100, 250, 280, 530, 24200, 20, 50, 60, 110, 5000, 30, 70, 80, 150, 7000,
                                     15,  40,  45,  85,  3500,  25, 60, 75, 135, 6200, 10, 30, 20, 50,  2500};

TEST_P(ImportCommand, ImportsChecksAndSavesBothFormats)
{
    for (const char *name : {"beds.xls", "beds.xlsx"}) {
        SCOPED_TRACE(name);
        const Result r = Import({Fixture(name)});
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Out, U(u"«beds» хуудас: мөрийн дугаар B баганад, баганын дугаар 3-р мөрөнд.\n"
                           u"Тоогоор бөглөсөн нүд: 30 / 30.\nХадгалав.\n"));
        EXPECT_EQ(StoredValues(), BedsValues);
        EXPECT_EQ(Run({QStringLiteral("check"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1")}).Status,
                  0);
    }
}

// Export, edit in a spreadsheet, import back: the program's own workbook of every demo form (the largest is
// 1000 x 200) reads back into the very values it was written from.
TEST_P(ImportCommand, OwnExportsOfEveryDemoFormImportBack)
{
    // The demo has orkhon.ne's form 1 confirmed, which locks it; its statistician releases it first.
    ASSERT_EQ(Run({QStringLiteral("confirm"), QStringLiteral("--user=orkhon"), QStringLiteral("--form=1"),
                   QStringLiteral("--unit=orkhon.ne"), QStringLiteral("--undo")},
                  QStringLiteral("Orkhon-2021"))
                  .Status,
              0);
    for (const int form : {1, 2, 3}) {
        SCOPED_TRACE(form);
        const QString file = home.filePath(QStringLiteral("form%1.xlsx").arg(form));
        const QString formOption = QStringLiteral("--form=%1").arg(form);
        Result r = Run({QStringLiteral("export"), QStringLiteral("--user=orkhon.ne"), formOption, file});
        ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
        const std::vector<double> before = StoredCells(form, QStringLiteral("orkhon.ne"));
        ASSERT_FALSE(before.empty());
        r = Run({QStringLiteral("import"), QStringLiteral("--user=orkhon.ne"), formOption, file});
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString() << r.Out.toStdString();
        EXPECT_TRUE(r.Out.contains(U(u"мөрийн дугаар B баганад, баганын дугаар 3-р мөрөнд."))) << r.Out.toStdString();
        EXPECT_EQ(StoredCells(form, QStringLiteral("orkhon.ne")), before);
    }
}

TEST_P(ImportCommand, AReportWithErrorsIsSavedWithItsStatusAndDryRunWritesNothing)
{
    const std::vector<double> before = StoredValues();
    // Row 3's total typed over as 999: its own column formula and the total row's disagree.
    const QString lines = U(u"4-р багана, 1-р мөр = 530\n4-р багана, 3-р мөр = 150\n");
    Result r = Import({Fixture("beds-wrong.xlsx"), QStringLiteral("--dry-run")});
    EXPECT_EQ(r.Status, 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.endsWith(lines + U(u"Алдаатай. Туршилт: юу ч хадгалсангүй.\n"))) << r.Out.toStdString();
    EXPECT_EQ(StoredValues(), before);

    r = Import({Fixture("beds-wrong.xls"), QStringLiteral("--sheet=1")});
    EXPECT_EQ(r.Status, 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.endsWith(lines + U(u"Хадгалав. Алдааг засна уу.\n"))) << r.Out.toStdString();
    const Result check = Run({QStringLiteral("check"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1")});
    EXPECT_EQ(check.Status, 1);
    EXPECT_EQ(check.Out, lines);
}

TEST_P(ImportCommand, RefusalsExitTwoAndChangeNothing)
{
    const std::vector<double> before = StoredValues();
    const struct {
        const char *Name;
        QStringList Args;
        QString Password;
        QString Err; // a part of standard error
    } cases[] = {
        {"a zip bomb",
         {Fixture("bomb-lying.xlsx")},
         QStringLiteral("Demo-2021"),
         U(u"«bomb-lying.xlsx» файлыг уншиж чадсангүй: шахалтын харьцаа 200:1")},
        {"entity expansion", {Fixture("entities.xlsx")}, QStringLiteral("Demo-2021"), U(u"DTD")},
        {"a damaged file", {Fixture("truncated.xls")}, QStringLiteral("Demo-2021"), U(u"«truncated.xls»")},
        {"not a workbook",
         {QStringLiteral(LUMIR_TEST_DATA "/forms/beds.json")},
         QStringLiteral("Demo-2021"),
         U(u"Excel файл (.xls, .xlsx) биш")},
        {"no such sheet",
         {Fixture("beds.xlsx"), QStringLiteral("--sheet=7")},
         QStringLiteral("Demo-2021"),
         U(u"«7» хуудас алга")},
        {"no numbering in the sheet",
         {Fixture("kinds-lo.xlsx"), U(u"--sheet=Тайлбар")},
         QStringLiteral("Demo-2021"),
         U(u"мөрийн дугаар (1, 2, 3 …) доош бичсэн багана")},
        {"an empty workbook", {Fixture("empty-lo.xls")}, QStringLiteral("Demo-2021"), U(u"олдсонгүй")},
        {"no file", {}, QStringLiteral("Demo-2021"), U(u"Хэрэглэх нь: lumir-cli import")},
        {"a wrong password", {Fixture("beds.xlsx")}, QStringLiteral("x"), U(u"Нэвтэрч чадсангүй")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Result r = Import(c.Args, c.Password);
        EXPECT_EQ(r.Status, 2);
        EXPECT_TRUE(r.Err.contains(c.Err)) << r.Err.toStdString();
        EXPECT_FALSE(r.Out.contains(U(u"Хадгалав")));
    }
    EXPECT_EQ(StoredValues(), before);
}

// A unit's export of a form it never entered holds no number, so importing it is refused; the refusal leaves
// no trace either: no value rows and no status row are made for the form.
TEST_P(ImportCommand, ARefusedImportOfAFormNeverEnteredWritesNothing)
{
    const QString db = home.filePath(QStringLiteral("lumir.db"));
    const QString unit = QStringLiteral("(select USERKEY from LUMIRUSER where USERNAME = 'erdmin')");
    const QString traces = QStringLiteral("select (select count(*) from RF000002 where USERKEY = %1) || ' ' || "
                                          "(select count(*) from LUMIRSTATUS where REPORTKEY = 2 and USERKEY = %1)")
                               .arg(unit);
    const QString before = SqliteColumn(db, traces);
    ASSERT_TRUE(before.startsWith(QStringLiteral("0 "))) << before.toStdString(); // the unit never entered it
    const QString file = home.filePath(QStringLiteral("never.xlsx"));
    ASSERT_EQ(Run({QStringLiteral("export"), QStringLiteral("--user=erdmin"), QStringLiteral("--form=2"), file}).Status,
              0);
    const Result r = Run({QStringLiteral("import"), QStringLiteral("--user=erdmin"), QStringLiteral("--form=2"), file});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Err.contains(U(u"тоо алга"))) << r.Err.toStdString();
    EXPECT_EQ(SqliteColumn(db, traces), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, ImportCommand, testing::Values(CliMode::Direct, CliMode::Service), CliModeName);

} // namespace
