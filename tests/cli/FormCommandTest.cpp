// lumir-cli form and year commands, run as separate processes on a demo database file: a form file goes
// in, comes out again and goes into another key unchanged; bad files, wrong users and wrong passwords
// change nothing.
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/Dsn.h"
#include "report/ReportNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class NoVault : public lumir::PasswordVault {
public:
    bool Store(const QString &, const QString &) override { return false; }
    std::optional<QString> Load(const QString &) override { return std::nullopt; }
    void Remove(const QString &) override {}
};

struct Result {
    int code = -1;
    QString out, err;
};

class FormCommands : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_cli";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // The demo database is made once; every test works on its own copy.
        demo = new QTemporaryDir;
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(LUMIR_CLI_PATH),
                {QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("--database=file:") + DemoFile()});
        p.waitForFinished(120000);
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }
    static QString DemoFile() { return demo->filePath(QStringLiteral("demo.db")); }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QFile::copy(DemoFile(), home.filePath(QStringLiteral("lumir.db"))));
    }

    // Runs lumir-cli on the test's database; User logs in with Password unless User is empty.
    Result Run(QStringList Args, const QString &User = QStringLiteral("admin"),
               const QString &Password = QStringLiteral("Admin-2021"))
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("LUMIR_USER_PASSWORD"), Password);
        p.setProcessEnvironment(env);
        Args << QStringLiteral("--database=file:") + home.filePath(QStringLiteral("lumir.db"));
        if (!User.isEmpty())
            Args << QStringLiteral("--user") << User;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(LUMIR_CLI_PATH), Args);
        EXPECT_TRUE(p.waitForStarted());
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    Result Form(const QStringList &Args, const QString &User = QStringLiteral("admin"),
                const QString &Password = QStringLiteral("Admin-2021"))
    {
        return Run(QStringList{QStringLiteral("form")} + Args, User, Password);
    }
    QString Fixture(const char *Name) const { return QStringLiteral(LUMIR_TEST_DATA "/forms/") + QLatin1String(Name); }
    static QJsonObject ReadJson(const QString &Path)
    {
        QFile f(Path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    QTemporaryDir home;
    static inline QTemporaryDir *demo = nullptr;
};

} // namespace

TEST_F(FormCommands, ImportExportRoundTripThroughRealProcesses)
{
    const Result before = Form({QStringLiteral("list")});
    ASSERT_EQ(before.code, 0) << before.err.toStdString();

    const Result in = Form({QStringLiteral("import"), Fixture("beds.json")});
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    EXPECT_TRUE(in.out.startsWith(QStringLiteral("310\t2021\t"))) << in.out.toStdString();

    const QString exported = home.filePath(QStringLiteral("beds-out.json"));
    const Result out = Form({QStringLiteral("export"), QStringLiteral("310"), exported});
    ASSERT_EQ(out.code, 0) << out.err.toStdString();
    const QJsonObject original = ReadJson(Fixture("beds.json"));
    EXPECT_EQ(ReadJson(exported), original);

    // Into a new key of the same database: everything but the key is the same.
    const Result copy = Form({QStringLiteral("import"), exported, QStringLiteral("--key"), QStringLiteral("new")});
    ASSERT_EQ(copy.code, 0) << copy.err.toStdString();
    const int newKey = copy.out.section(QLatin1Char('\t'), 0, 0).toInt();
    EXPECT_GT(newKey, 310);
    const QString again = home.filePath(QStringLiteral("copy.json"));
    ASSERT_EQ(Form({QStringLiteral("export"), QString::number(newKey), again}).code, 0);
    QJsonObject expected = original;
    expected[QStringLiteral("key")] = newKey;
    EXPECT_EQ(ReadJson(again), expected);

    const Result list = Form({QStringLiteral("list")});
    ASSERT_EQ(list.code, 0);
    EXPECT_EQ(list.out.count(QLatin1Char('\n')), before.out.count(QLatin1Char('\n')) + 2);
    EXPECT_TRUE(list.out.contains(QStringLiteral("310\t4\t3\t3\tЭмнэлгийн ор, хэвтэн эмчлүүлэгч\n")))
        << list.out.toStdString();
}

TEST_F(FormCommands, AUnitFillsAnImportedFormAndTheCheckAppliesItsFormulas)
{
    ASSERT_EQ(Form({QStringLiteral("import"), Fixture("beds.json")}).code, 0);
    {
        // The unit's values go in through the data module, as the entry window stores them.
        using namespace lumir;
        TAppCore core(std::make_unique<NoVault>());
        TAppDB db(
            core,
            StartProfile{ParseDsn(QStringLiteral("file:") + home.filePath(QStringLiteral("lumir.db"))).Profile, 2021});
        db.SetRememberConnection(false);
        ASSERT_TRUE(db.ActionUserLog(QStringLiteral("erdmin"), QStringLiteral("Demo-2021"), false));
        ASSERT_TRUE(db.ActionUserStatus());
        ASSERT_TRUE(db.TviewSTATUS().Locate(QStringLiteral("REPORTKEY"), 310));
        ReportInfo info;
        info.SetKey(310);
        info.SetRow(3);
        info.SetColumn(3);
        ASSERT_TRUE(db.BaseReportOpen(info, QString()));
        const double values[3][3] = {{9, 1, 20}, {4, 0, 8}, {5, 0, 12}}; // row 1 = rows 2 + 3, but not in column 2
        Dataset &sheet = db.TviewSheet();
        sheet.SetCachedUpdates(true);
        for (sheet.First(); !sheet.Eof(); sheet.Next()) {
            sheet.Edit();
            const int r = sheet.AsInteger(QStringLiteral("TITLENUM"));
            for (int c = 1; c <= 3; ++c)
                sheet.SetValue(ColumnFieldName(c), values[r - 1][c - 1]);
            sheet.Post();
        }
        ASSERT_EQ(db.BaseSheetWrite(), 3);
    }
    const Result check = Run({QStringLiteral("check"), QStringLiteral("--form=310")}, QStringLiteral("erdmin"),
                             QStringLiteral("Demo-2021"));
    EXPECT_EQ(check.code, 1) << check.err.toStdString();
    EXPECT_EQ(check.out, QStringLiteral("1-р мөр, 2-р багана = 0\n"));
}

TEST_F(FormCommands, RefusalsChangeNothing)
{
    const QString listBefore = Form({QStringLiteral("list")}).out;
    const struct {
        const char *Name;
        QStringList Args;
        QString User, Password;
        int Code;
        QString Message;
    } cases[] = {
        {"bad formula",
         {QStringLiteral("import"), Fixture("beds-bad-formula.json")},
         QStringLiteral("admin"),
         QStringLiteral("Admin-2021"),
         1,
         QStringLiteral("1-р мөр: «2+4»: 4-р мөр маягтад байхгүй (маягт 3 мөртэй).")},
        {"no such file",
         {QStringLiteral("import"), home.filePath(QStringLiteral("none.json"))},
         QStringLiteral("admin"),
         QStringLiteral("Admin-2021"),
         2,
         QStringLiteral("Файл")},
        {"unit without permission 9",
         {QStringLiteral("import"), Fixture("beds.json")},
         QStringLiteral("erdmin"),
         QStringLiteral("Demo-2021"),
         1,
         QStringLiteral("9-р түвшний эрхтэй")},
        {"wrong password",
         {QStringLiteral("import"), Fixture("beds.json")},
         QStringLiteral("admin"),
         QStringLiteral("wrong"),
         2,
         QStringLiteral("Нэвтэрч чадсангүй")},
        {"no user", {QStringLiteral("list")}, QString(), QString(), 2, QStringLiteral("--user")},
        {"bad key",
         {QStringLiteral("import"), Fixture("beds.json"), QStringLiteral("--key"), QStringLiteral("x")},
         QStringLiteral("admin"),
         QStringLiteral("Admin-2021"),
         2,
         QStringLiteral("Хэрэглэх нь")},
        {"missing form",
         {QStringLiteral("export"), QStringLiteral("777"), home.filePath(QStringLiteral("x.json"))},
         QStringLiteral("admin"),
         QStringLiteral("Admin-2021"),
         1,
         QStringLiteral("777 түлхүүр алга")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const Result r = Form(c.Args, c.User, c.Password);
        EXPECT_EQ(r.code, c.Code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.Message)) << r.err.toStdString();
    }
    EXPECT_EQ(Form({QStringLiteral("list")}).out, listBefore);
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("x.json"))));
}

TEST_F(FormCommands, YearCopyOpensTheNextYearOnce)
{
    const Result first =
        Run({QStringLiteral("year"), QStringLiteral("copy"), QStringLiteral("2021"), QStringLiteral("2022")});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const qsizetype copied = first.out.count(QStringLiteral("хуулсан\t"));
    EXPECT_GT(copied, 0);
    EXPECT_EQ(first.out.count(QStringLiteral("байсан\t")), 0);
    const Result second =
        Run({QStringLiteral("year"), QStringLiteral("copy"), QStringLiteral("2021"), QStringLiteral("2022")});
    ASSERT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_EQ(second.out.count(QStringLiteral("хуулсан\t")), 0);
    EXPECT_EQ(second.out.count(QStringLiteral("байсан\t")), copied);
    EXPECT_EQ(Run({QStringLiteral("year"), QStringLiteral("copy"), QStringLiteral("2021"), QStringLiteral("2022")},
                  QStringLiteral("uls"), QStringLiteral("Uls-2021"))
                  .code,
              1);
}
