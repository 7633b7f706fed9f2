// lumir-cli check and export on the demo database, run as separate processes as a script would run them.
#include "CliProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString U(const char16_t *s) { return QString::fromUtf16(s); }

using Result = lumir::test::CliResult;

class ReportCommands : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lumir::test::EnsureCoreApplication();
        home = new QTemporaryDir;
        dsn = QStringLiteral("file:") + home->filePath(QStringLiteral("lumir.db"));
        ASSERT_EQ(Run({QStringLiteral("db"), QStringLiteral("init")}).Status, 0);
        const Result demo = Run({QStringLiteral("db"), QStringLiteral("demo")});
        ASSERT_EQ(demo.Status, 0) << demo.Err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }

    // lumir-cli with the demo database and Args; Password, unless null, goes to LUMIR_USER_PASSWORD.
    static Result Run(const QStringList &Args, const QString &Password = QString())
    {
        return lumir::test::RunCli(*home, QStringList{QStringLiteral("--database"), dsn} + Args, Password);
    }

    static inline QTemporaryDir *home = nullptr;
    static inline QString dsn;
};

TEST_F(ReportCommands, CheckPrintsTheErrorLinesAndExitsByTheOutcome)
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

TEST_F(ReportCommands, ExportWritesTheStoredReportAsAWorkbook)
{
    // The name already ends in .XLSX: no second extension.
    const QString file = home->filePath(QStringLiteral("ор.XLSX"));
    const Result r = Run({QStringLiteral("export"), QStringLiteral("--user"), QStringLiteral("enkh.elit"),
                          QStringLiteral("--form"), QStringLiteral("1"), file},
                         QStringLiteral("Demo-2021"));
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    ASSERT_TRUE(QFile::exists(file));

    QProcess reader;
    reader.start(QStringLiteral(LUMIR_PYTHON), {QStringLiteral(LUMIR_TEST_TOOLS "/read_xlsx.py"), file});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QJsonObject sheet = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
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
    db.setDatabaseName(dsn.mid(5));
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

} // namespace
