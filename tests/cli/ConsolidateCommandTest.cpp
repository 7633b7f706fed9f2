// lumir-cli consolidate and status on the demo database, run as separate processes; the CSV a process
// writes is compared with the table the same consolidation gives in this process.
#include "CliProcess.h"
#include "app/AppMessages.h"
#include "consolidation/Consolidation.h"
#include "data/AppDATA.h"
#include "data/DemoData.h"
#include "data/Dsn.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumir;

namespace {

QString DemoPassword(const QString &Name)
{
    for (const DemoLogin &l : DemoLogins())
        if (l.Name == Name)
            return l.Password;
    return {};
}

class ConsolidateCommand : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::EnsureCoreApplication();
        home = new QTemporaryDir;
        QString out, err;
        ASSERT_EQ(Run({QStringLiteral("db"), QStringLiteral("init")}, {}, out, err), 0) << err.toStdString();
        ASSERT_EQ(Run({QStringLiteral("db"), QStringLiteral("demo")}, {}, out, err), 0) << err.toStdString();
    }
    static void TearDownTestSuite() { delete home; }

    static QString Dsn() { return QStringLiteral("file:") + home->filePath(QStringLiteral("lumir.db")); }

    static int Run(const QStringList &Args, const QString &Password, QString &Out, QString &Err)
    {
        const test::CliResult r = test::RunCli(*home, QStringList{QStringLiteral("--database"), Dsn()} + Args, Password);
        Out = r.Out;
        Err = r.Err;
        return r.Status;
    }

    // The same consolidation in this process, as CSV.
    static QString Expected(const QString &User, const QString &Password, int Type, int Style, int Look, int Filter,
                            bool Summary)
    {
        TAppCore core;
        StartProfile start;
        start.Profile = ParseDsn(Dsn()).Profile;
        TAppDB db(core, start);
        db.SetRememberConnection(false);
        EXPECT_TRUE(db.ActionUserLog(User, Password, false));
        EXPECT_TRUE(db.ActionBaseReport());
        Dataset &forms = db.TviewReport();
        EXPECT_TRUE(forms.Locate(QStringLiteral("REPORTKEY"), 1));
        const ReportInfo form = db.Sheet();
        ReportScope scope = ReadReportScope(db, 1);
        EXPECT_TRUE(scope.Listed);
        Consolidation calc(db, form, CalcChoice::Clamped(form, Type, Style, Look, Filter), std::move(scope));
        Summary ? calc.RunSummary() : calc.RunConsolidated();
        return calc.Result().Csv();
    }

    static QTemporaryDir *home;
};

QTemporaryDir *ConsolidateCommand::home = nullptr;

TEST_F(ConsolidateCommand, TablesMatchTheWindowsConsolidation)
{
    struct Case {
        const char *args;
        const char *user;
        int type, style, look, filter;
        bool summary;
    };
    const Case cases[] = {
        {"", "uls", 1, 0, 0, 0, false},
        {"--mode region", "uls", 2, 1, 1, 0, false},
        {"--mode region --column 4", "orkhon", 2, 2, 4, 0, false},
        {"--mode organisation --row 2 --type 98", "uls", 3, 1, 2, 98, false},
        {"--mode region --summary", "uls", 2, 1, 1, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const QString user = QString::fromLatin1(c.user);
        const QString password = DemoPassword(user);
        const QStringList args = QString::fromLatin1(c.args).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString out, err;
        const QString csv = home->filePath(QStringLiteral("out.csv"));
        ASSERT_EQ(Run(QStringList{QStringLiteral("consolidate"), QStringLiteral("--user"), user,
                                  QStringLiteral("--form"), QStringLiteral("1"), QStringLiteral("--csv"), csv} +
                          args,
                      password, out, err),
                  0)
            << err.toStdString();
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(f.readAll());
        EXPECT_EQ(written, Expected(user, password, c.type, c.style, c.look, c.filter, c.summary));
        EXPECT_TRUE(written.startsWith(QStringLiteral("ROWKEY,TITLESTR,TITLENUM,ROWORG,Column0001,")));
        // The counts go to standard error; the consolidated report also names the wrong reports it left out.
        EXPECT_TRUE(err.contains(QStringLiteral("Нийт: "))) << err.toStdString();
        EXPECT_EQ(err.contains(QStringLiteral("Алдаатай тул нэмээгүй тайлан:")), !c.summary) << err.toStdString();
    }
}

TEST_F(ConsolidateCommand, StatusListsTheAimagsUnits)
{
    QString out, err;
    ASSERT_EQ(Run({QStringLiteral("status"), QStringLiteral("--user"), QStringLiteral("orkhon"),
                   QStringLiteral("--form"), QStringLiteral("1")},
                  QStringLiteral("Orkhon-2021"), out, err),
              0)
        << err.toStdString();
    const QStringList lines = out.trimmed().split(QLatin1Char('\n'));
    // The form's title, six units, and the counts the tour also shows.
    ASSERT_EQ(lines.size(), 8) << out.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Нийт: 6, Зөв: 4, Буруу: 1, Оруулаагүй: 1"));
    EXPECT_EQ(lines.filter(QStringLiteral("\tбуруу\t")).size(), 1);
}

TEST_F(ConsolidateCommand, RefusalsExitWithTwoAndAMessage)
{
    struct Case {
        const char *what;
        QStringList args;
        QString password;
        QString message;
    };
    const QStringList base = {QStringLiteral("consolidate"), QStringLiteral("--form"), QStringLiteral("1")};
    const Case cases[] = {
        {"wrong password", base + QStringList{QStringLiteral("--user"), QStringLiteral("uls")}, QStringLiteral("x"),
         QStringLiteral("Нэвтэрч чадсангүй: хэрэглэгчийн нэр эсвэл нууц үг буруу")},
        {"no password", base + QStringList{QStringLiteral("--user"), QStringLiteral("uls")}, QString(),
         QStringLiteral("LUMIR_USER_PASSWORD")},
        {"a reporting unit", base + QStringList{QStringLiteral("--user"), QStringLiteral("enkh.elit")},
         QStringLiteral("Demo-2021"), AppMessage(130).Text},
        {"unknown form",
         {QStringLiteral("status"), QStringLiteral("--user"), QStringLiteral("uls"), QStringLiteral("--form"),
          QStringLiteral("77")},
         QStringLiteral("Uls-2021"),
         QStringLiteral("77 түлхүүртэй маягт алга")},
        {"bad mode", base + QStringList{QStringLiteral("--mode"), QStringLiteral("soum")}, QStringLiteral("Uls-2021"),
         QStringLiteral("--mode")},
        {"row and column",
         base +
             QStringList{QStringLiteral("--row"), QStringLiteral("1"), QStringLiteral("--column"), QStringLiteral("1")},
         QStringLiteral("Uls-2021"), QStringLiteral("--row")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString out, err;
        EXPECT_EQ(Run(c.args, c.password, out, err), 2);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
}

} // namespace
