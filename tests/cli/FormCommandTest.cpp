// lumir-cli form and year commands, run as separate processes on a demo database file: a form file goes
// in, comes out again and goes into another key unchanged; bad files, wrong users and wrong passwords
// change nothing; directly and through the service.
#include "CliProcess.h"
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "engine/Dsn.h"
#include "report/ReportNames.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Result = lumir::test::CliResult;

using lumir::test::CliMode;

// Each test works on the database file that DemoCopyTest's SetUp provides under home. Commands go
// to a target built over that file for the test's mode.
class FormCommands : public lumir::test::DemoCopyTest, public testing::WithParamInterface<CliMode> {
protected:
    void SetUp() override
    {
        DemoCopyTest::SetUp();
        // Stops before making a target when the base setup has already failed fatally.
        if (HasFatalFailure())
            return;
        target = std::make_unique<lumir::test::CliTarget>(Mode(), file);
        LUMIR_REQUIRE_SERVICE(*target);
    }
    // Virtual so that FormCommandsDirect can fix the mode and run under TEST_F, where no parameter
    // is set.
    virtual CliMode Mode() const { return GetParam(); }

    // Runs lumir-cli on the test's database, directly or through the service by the test's mode; User logs in
    // with Password unless User is empty.
    Result Run(QStringList Args, const QString &User = QStringLiteral("admin"),
               const QString &Password = QStringLiteral("Admin-2021"))
    {
        // --user is appended after the command's own arguments. With an empty User it is left out
        // and only the password is passed.
        if (!User.isEmpty())
            Args << QStringLiteral("--user") << User;
        return target->Run(home, Args, Password);
    }
    Result Form(const QStringList &Args, const QString &User = QStringLiteral("admin"),
                const QString &Password = QStringLiteral("Admin-2021"))
    {
        // Prefixes the "form" command to Args.
        return Run(QStringList{QStringLiteral("form")} + Args, User, Password);
    }
    QString Fixture(const char *Name) const { return QStringLiteral(LUMIR_TEST_DATA "/forms/") + QLatin1String(Name); }
    // A file that fails to open is reported. The parse then sees no bytes and yields an empty
    // object, so the caller's comparison fails too.
    static QJsonObject ReadJson(const QString &Path)
    {
        QFile f(Path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    std::unique_ptr<lumir::test::CliTarget> target;
};

// A test that writes a unit's values through the data module between commands: directly only.
class FormCommandsDirect : public FormCommands {
protected:
    CliMode Mode() const override { return CliMode::Direct; }
};

} // namespace

// The chain is: import beds.json into key 310, export it and compare with the fixture, import the
// export under a new key, then export that and compare again.
TEST_P(FormCommands, ImportExportRoundTripThroughRealProcesses)
{
    const Result before = Form({QStringLiteral("list")});
    ASSERT_EQ(before.Status, 0) << before.Err.toStdString();

    const Result in = Form({QStringLiteral("import"), Fixture("beds.json")});
    ASSERT_EQ(in.Status, 0) << in.Err.toStdString();
    EXPECT_TRUE(in.Out.startsWith(QStringLiteral("310\t2021\t"))) << in.Out.toStdString();

    const QString exported = home.filePath(QStringLiteral("beds-out.json"));
    const Result out = Form({QStringLiteral("export"), QStringLiteral("310"), exported});
    ASSERT_EQ(out.Status, 0) << out.Err.toStdString();
    const QJsonObject original = ReadJson(Fixture("beds.json"));
    EXPECT_EQ(ReadJson(exported), original);

    // Into a new key of the same database: everything but the key is the same.
    const Result copy = Form({QStringLiteral("import"), exported, QStringLiteral("--key"), QStringLiteral("new")});
    ASSERT_EQ(copy.Status, 0) << copy.Err.toStdString();
    // The first tab-separated field of the import's output is the key the form received.
    const int newKey = copy.Out.section(QLatin1Char('\t'), 0, 0).toInt();
    EXPECT_GT(newKey, 310);
    const QString again = home.filePath(QStringLiteral("copy.json"));
    ASSERT_EQ(Form({QStringLiteral("export"), QString::number(newKey), again}).Status, 0);
    QJsonObject expected = original;
    // The second export must equal the fixture with only the key replaced by the new one.
    expected[QStringLiteral("key")] = newKey;
    EXPECT_EQ(ReadJson(again), expected);

    const Result list = Form({QStringLiteral("list")});
    ASSERT_EQ(list.Status, 0);
    // The two imports add exactly two lines to the list, one per form.
    EXPECT_EQ(list.Out.count(QLatin1Char('\n')), before.Out.count(QLatin1Char('\n')) + 2);
    EXPECT_TRUE(list.Out.contains(QStringLiteral("310\t4\t3\t3\tЭмнэлгийн ор, хэвтэн эмчлүүлэгч\n")))
        << list.Out.toStdString();
}

// Filled through the data module in this process, so this test runs only in direct mode.
TEST_F(FormCommandsDirect, AUnitFillsAnImportedFormAndTheCheckAppliesItsFormulas)
{
    ASSERT_EQ(Form({QStringLiteral("import"), Fixture("beds.json")}).Status, 0);
    {
        // The unit's values go in through the data module, as the entry window stores them.
        using namespace lumir;
        TAppCore core(std::make_unique<lumir::NoVault>());
        TAppDB db(
            core,
            StartProfile{ParseDsn(QStringLiteral("file:") + home.filePath(QStringLiteral("lumir.db"))).Profile, 2021});
        db.SetRememberConnection(false);
        // The unit erdmin logs in with the demo password, and the status list is read before form
        // 310 is looked up in it.
        ASSERT_TRUE(db.ActionUserLog(QStringLiteral("erdmin"), QStringLiteral("Demo-2021"), false));
        ASSERT_TRUE(db.ActionUserStatus());
        ASSERT_TRUE(db.TviewSTATUS().Locate(QStringLiteral("REPORTKEY"), 310));
        ReportInfo info;
        // Key 310 with three rows and three columns, the shape of the imported beds form.
        info.SetKey(310);
        info.SetRow(3);
        info.SetColumn(3);
        ASSERT_TRUE(db.BaseReportOpen(info, QString()));
        // Tracing row 1 against rows 2 and 3: column 1 gives 9 = 4 + 5 and column 3 gives 20 = 8 +
        // 12. Column 2 gives 1 against 0 + 0, so only row 1, column 2 is wrong, with the computed
        // 0.
        const double values[3][3] = {{9, 1, 20}, {4, 0, 8}, {5, 0, 12}}; // row 1 = rows 2 + 3, but not in column 2
        Dataset &sheet = db.TviewSheet();
        sheet.SetCachedUpdates(true);
        for (sheet.First(); !sheet.Eof(); sheet.Next()) {
            sheet.Edit();
            // TITLENUM is 1 to 3 and picks the value row, r - 1 being the array index.
            const int r = sheet.AsInteger(QStringLiteral("TITLENUM"));
            for (int c = 1; c <= 3; ++c)
                sheet.SetValue(ColumnFieldName(c), values[r - 1][c - 1]);
            sheet.Post();
        }
        // One written row per sheet row is expected.
        ASSERT_EQ(db.BaseSheetWrite(), 3);
    }
    const Result check = Run({QStringLiteral("check"), QStringLiteral("--form=310")}, QStringLiteral("erdmin"),
                             QStringLiteral("Demo-2021"));
    // Exit status 1 means the check found an error, as opposed to 0 for none and 2 for refusals
    // elsewhere.
    EXPECT_EQ(check.Status, 1) << check.Err.toStdString();
    EXPECT_EQ(check.Out, QStringLiteral("1-р мөр, 2-р багана = 0\n"));
}

// Formula, permission and missing-form cases must exit 1. File, login, user and key-option cases
// must exit 2. After all of them the form list must be unchanged and no export file created.
TEST_P(FormCommands, RefusalsChangeNothing)
{
    const QString listBefore = Form({QStringLiteral("list")}).Out;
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
        EXPECT_EQ(r.Status, c.Code) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(c.Message)) << r.Err.toStdString();
    }
    // Compared with the list taken before any case ran, so no refusal added or changed a form.
    EXPECT_EQ(Form({QStringLiteral("list")}).Out, listBefore);
    // The missing-form export must not leave a file behind.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("x.json"))));
}

// An export never replaces what is not a regular file, and a file whose key is 0 is not taken as a new form.
TEST_P(FormCommands, ExportWritesOnlyRegularFilesAndAFileKeyOfZeroIsRefused)
{
    ASSERT_EQ(Form({QStringLiteral("import"), Fixture("beds.json")}).Status, 0);
#ifndef Q_OS_WIN // named pipes in the file system are POSIX's
    const QString fifo = home.filePath(QStringLiteral("pipe.json"));
    // Creates a named pipe with mode 0600 where the export would write.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for writing with no reader blocks, so the refusal has to come before any such
    // open.
    const Result out = Form({QStringLiteral("export"), QStringLiteral("310"), fifo});
    EXPECT_NE(out.Status, 0);
    EXPECT_TRUE(out.Err.contains(QStringLiteral("энгийн файл биш"))) << out.Err.toStdString();
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    // The pipe must still be a FIFO afterwards, not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
#endif

    QJsonObject zero = ReadJson(Fixture("beds.json"));
    // The fixture is copied with its key set to 0, below the accepted range of 1 to 999999.
    zero[QStringLiteral("key")] = 0;
    const QString zeroFile = home.filePath(QStringLiteral("zero.json"));
    QFile f(zeroFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(zero).toJson());
    f.close();
    const QString listBefore = Form({QStringLiteral("list")}).Out;
    const Result in = Form({QStringLiteral("import"), zeroFile});
    EXPECT_EQ(in.Status, 1) << in.Err.toStdString();
    EXPECT_TRUE(in.Err.contains(QStringLiteral("«key» 1 ... 999999"))) << in.Err.toStdString();
    // The refused import leaves the form list as it was.
    EXPECT_EQ(Form({QStringLiteral("list")}).Out, listBefore);
}

TEST_P(FormCommands, YearCopyOpensTheNextYearOnce)
{
    const Result first =
        Run({QStringLiteral("year"), QStringLiteral("copy"), QStringLiteral("2021"), QStringLiteral("2022")});
    ASSERT_EQ(first.Status, 0) << first.Err.toStdString();
    // Each copied form gives one line containing the copied marker followed by a tab. The first
    // run must copy at least one form and find none already there.
    const qsizetype copied = first.Out.count(QStringLiteral("хуулсан\t"));
    EXPECT_GT(copied, 0);
    EXPECT_EQ(first.Out.count(QStringLiteral("байсан\t")), 0);
    const Result second =
        Run({QStringLiteral("year"), QStringLiteral("copy"), QStringLiteral("2021"), QStringLiteral("2022")});
    ASSERT_EQ(second.Status, 0) << second.Err.toStdString();
    EXPECT_EQ(second.Out.count(QStringLiteral("хуулсан\t")), 0);
    // The second run copies nothing and reports every form of the first run as already present.
    EXPECT_EQ(second.Out.count(QStringLiteral("байсан\t")), copied);
    // The same copy under the user uls exits with status 1.
    EXPECT_EQ(Run({QStringLiteral("year"), QStringLiteral("copy"), QStringLiteral("2021"), QStringLiteral("2022")},
                  QStringLiteral("uls"), QStringLiteral("Uls-2021"))
                  .Status,
              1);
}

INSTANTIATE_TEST_SUITE_P(Modes, FormCommands, testing::Values(CliMode::Direct, CliMode::Service),
                         lumir::test::CliModeName);
