// lumir-cli consolidate and status on the demo database, run as separate processes directly and through the
// service; the CSV a process writes is compared with the table the same consolidation gives in this process.
#include "CliProcess.h"
#include "app/AppMessages.h"
#include "consolidation/Consolidation.h"
#include "data/AppDATA.h"
#include "data/DemoData.h"
#include "data/ReportScope.h"
#include "engine/Dsn.h"
#include "sqlstore/SqlReportStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumir;

namespace {

// Returns the password of the first demo login whose name equals Name, or an empty QString when no
// demo login has that name.
QString DemoPassword(const QString &Name)
{
    for (const DemoLogin &l : DemoLogins())
        if (l.Name == Name)
            return l.Password;
    return {};
}

using test::CliMode;
using test::CliTarget;

// The suite is parameterised by CliMode, so each test runs once directly and once through the
// service. Both runs read the one demo database, which is built once for the whole suite.
class ConsolidateCommand : public testing::TestWithParam<CliMode> {
protected:
    // Builds the database by running "db init" and then "db demo" as separate processes, in that
    // order. A failing step's ASSERT returns from this function before either target is made.
    static void SetUpTestSuite()
    {
        test::EnsureCoreApplication();
        // Allocated on the heap so the directory outlives every test. Deleting it in
        // TearDownTestSuite removes the directory and the database in it.
        home = new QTemporaryDir;
        const QString file = home->filePath(QStringLiteral("lumir.db"));
        for (const char *step : {"init", "demo"}) {
            const test::CliResult made = test::RunCli(
                *home, {QStringLiteral("--database=file:") + file, QStringLiteral("db"), QString::fromLatin1(step)});
            ASSERT_EQ(made.Status, 0) << made.Err.toStdString();
        }
        // The suite only reads: both modes on the one database.
        for (const CliMode mode : {CliMode::Direct, CliMode::Service})
            targets[int(mode)] = new CliTarget(mode, file);
    }
    static void TearDownTestSuite()
    {
        // Taken by reference so each slot is set back to null after its target is deleted.
        for (CliTarget *&t : targets) {
            delete t;
            t = nullptr;
        }
        delete home;
    }
    // Checked before every test against the target that this test's mode picks.
    void SetUp() override { LUMIR_REQUIRE_SERVICE(*targets[int(GetParam())]); }

    // The database file, read by this process for what it expects.
    static QString Dsn() { return QStringLiteral("file:") + home->filePath(QStringLiteral("lumir.db")); }

    // Runs lumir-cli with the target of the current mode. It copies standard output and standard
    // error into Out and Err and returns the exit status.
    static int Run(const QStringList &Args, const QString &Password, QString &Out, QString &Err)
    {
        // targets has two slots indexed by int(mode), so each mode's integer value must be 0 or 1.
        const test::CliResult r = targets[int(GetParam())]->Run(*home, Args, Password);
        Out = r.Out;
        Err = r.Err;
        return r.Status;
    }

    // The same consolidation in this process, as CSV.
    static QString Expected(const QString &User, const QString &Password, int Type, int Style, int Look, int Filter,
                            bool Summary)
    {
        // Builds the expected table the way a logged-in user in this process would. The steps are:
        // log in as User, open the list of forms, put the cursor on REPORTKEY 1, read that form's
        // sheet and scope, then consolidate.
        TAppCore core;
        StartProfile start;
        start.Profile = ParseDsn(Dsn()).Profile;
        TAppDB db(core, start);
        db.SetRememberConnection(false);
        EXPECT_TRUE(db.ActionUserLog(User, Password, false));
        EXPECT_TRUE(db.ActionBaseReport());
        Dataset &forms = db.TviewReport();
        // Sheet() is read only after the forms dataset sits on REPORTKEY 1, so the form compared
        // is always form 1.
        EXPECT_TRUE(forms.Locate(QStringLiteral("REPORTKEY"), 1));
        const ReportInfo form = db.Sheet();
        ReportScope scope = ReadReportScope(db, 1);
        // EXPECT rather than ASSERT, so a failed check still returns a CSV and the caller's
        // comparison fails as well.
        EXPECT_TRUE(scope.Listed);
        SqlReportStore store(db);
        // Type, Style, Look and Filter are passed through CalcChoice::Clamped with the form. The
        // scope is moved into the calculation, so it is not used afterwards.
        Consolidation calc(store, form, CalcChoice::Clamped(form, Type, Style, Look, Filter), std::move(scope));
        // The conditional is evaluated only for its side effect: one run, summary or consolidated,
        // before Result() is read.
        Summary ? calc.RunSummary() : calc.RunConsolidated();
        return calc.Result().Csv();
    }

    static QTemporaryDir *home;
    // Indexed by int(CliMode), like the slots Run reads. Both slots start null until
    // SetUpTestSuite fills them.
    static inline CliTarget *targets[2] = {};
};

// Defined outside the class because, unlike targets, it is not declared inline.
QTemporaryDir *ConsolidateCommand::home = nullptr;

// Each case pairs the extra command-line options with the numbers Expected should be given for the
// same consolidation. For example, "--mode region --column 4" as orkhon is expected to equal type
// 2, style 2, look 4, filter 0.
TEST_P(ConsolidateCommand, TablesMatchTheWindowsConsolidation)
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
        // SkipEmptyParts turns the first case's empty string into no arguments at all, rather than
        // one empty argument.
        const QStringList args = QString::fromLatin1(c.args).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString out, err;
        // One file name serves every case, so each run overwrites the previous case's CSV before
        // it is read.
        const QString csv = home->filePath(QStringLiteral("out.csv"));
        // The password goes to the target separately and is not among the arguments.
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
        // Every table starts with the key, title, number and organisation columns, followed by the
        // first value column.
        EXPECT_TRUE(written.startsWith(QStringLiteral("ROWKEY,TITLESTR,TITLENUM,ROWORG,Column0001,")));
        // The counts go to standard error; the consolidated report also names the wrong reports it left out.
        EXPECT_TRUE(err.contains(QStringLiteral("Нийт: "))) << err.toStdString();
        // The line naming the reports left out is required exactly when the case is not a summary.
        EXPECT_EQ(err.contains(QStringLiteral("Алдаатай тул нэмээгүй тайлан:")), !c.summary) << err.toStdString();
    }
}

// The aimag user orkhon sees its own units of form 1 with the password Orkhon-2021.
TEST_P(ConsolidateCommand, StatusListsTheAimagsUnits)
{
    QString out, err;
    ASSERT_EQ(Run({QStringLiteral("status"), QStringLiteral("--user"), QStringLiteral("orkhon"),
                   QStringLiteral("--form"), QStringLiteral("1")},
                  QStringLiteral("Orkhon-2021"), out, err),
              0)
        << err.toStdString();
    // trimmed() drops the final newline, so lines.last() is the totals line and not an empty
    // string.
    const QStringList lines = out.trimmed().split(QLatin1Char('\n'));
    // The form's title, six units, and the counts the tour also shows.
    ASSERT_EQ(lines.size(), 8) << out.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Нийт: 6, Зөв: 4, Буруу: 1, Оруулаагүй: 1"));
    // Exactly one unit's line carries the wrong status as a tab-separated field, matching the
    // total of one wrong report on the last line.
    EXPECT_EQ(lines.filter(QStringLiteral("\tбуруу\t")).size(), 1);
}

// Every refusal must exit with status 2, name its reason on standard error and leave standard
// output empty.
TEST_P(ConsolidateCommand, RefusalsExitWithTwoAndAMessage)
{
    struct Case {
        const char *what;
        QStringList args;
        QString password;
        QString message;
    };
    // The base has no --user. The bad-mode and row-and-column cases add none, yet the expected
    // message names the bad option rather than the missing user.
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

// The summary counted unit by unit from the calculation dialog's scope: a unit's key starts with its aimag.
QString ScopeSummary(const QString &Dsn, const QString &User)
{
    // Counts the scope list in this process with the same login the command uses, to compare with
    // the command's summary.
    TAppCore core;
    StartProfile start;
    start.Profile = ParseDsn(Dsn).Profile;
    TAppDB db(core, start);
    db.SetRememberConnection(false);
    EXPECT_TRUE(db.ActionUserLog(User, DemoPassword(User), false));
    const ReportScope scope = ReadReportScope(db, 1);
    EXPECT_TRUE(scope.Listed);
    QMap<int, QList<int>> byAimag; // units, correct, wrong, missing
    QList<int> total{0, 0, 0, 0};
    for (const ScopeUnit &u : scope.Units) {
        // The first two characters of a unit's key give its aimag number, e.g. a key starting "61"
        // counts under 61. A new map entry is resized to four zeros; an existing one keeps its
        // counts.
        QList<int> &c = byAimag[u.Key.left(2).toInt()];
        c.resize(4);
        // Valid 1 counts as correct and 2 as wrong. Any other value, 0 included, counts as
        // missing.
        const int slot = u.Valid == 1 ? 1 : u.Valid == 2 ? 2 : 3;
        // Each unit adds to slot 0 (units) and to its status slot, once in its aimag and once in
        // the total.
        for (QList<int> *l : {&c, &total}) {
            ++(*l)[0];
            ++(*l)[slot];
        }
    }
    QString s;
    // Writes aimag, total, correct, wrong and missing with no name column, the form WithoutNames
    // leaves the command's CSV in.
    const auto line = [&](int Aimag, const QList<int> &C) {
        s += QStringLiteral("%1,%2,%3,%4,%5\n").arg(Aimag).arg(C[0]).arg(C[1]).arg(C[2]).arg(C[3]);
    };
    // QMap iterates in ascending key order, so the aimags come out sorted by number and the
    // command must list them the same way.
    for (auto i = byAimag.begin(); i != byAimag.end(); ++i)
        line(i.key(), i.value());
    // The total goes last under aimag 0. For orkhon the whole string is "61,6,4,1,1\n0,6,4,1,1\n".
    line(0, total);
    return s;
}

// The CSV without its name column, which the scope list does not know.
QString WithoutNames(const QString &Csv)
{
    // SkipEmptyParts drops the empty piece after the last newline.
    QStringList lines = Csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Drops the header line.
    lines.removeFirst();
    QString s;
    for (const QString &l : lines) {
        QStringList f = l.split(QLatin1Char(','));
        // Removes the second field, the name. For example "61,Орхон,6,4,1,1" becomes "61,6,4,1,1".
        f.removeAt(1);
        s += f.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return s;
}

// Both the national user and the aimag user must produce summaries that agree with the scope list,
// and both must include aimag 61.
TEST_P(ConsolidateCommand, StatusSummaryCountsEachAimagAsTheScopeListDoes)
{
    for (const QString &user : {QStringLiteral("uls"), QStringLiteral("orkhon")}) {
        SCOPED_TRACE(user.toStdString());
        QString out, err;
        // "--csv -" sends the CSV to standard output, which is where out is compared.
        ASSERT_EQ(Run({QStringLiteral("status"), QStringLiteral("--user"), user, QStringLiteral("--form"),
                       QStringLiteral("1"), QStringLiteral("--summary"), QStringLiteral("--csv"), QStringLiteral("-")},
                      DemoPassword(user), out, err),
                  0)
            << err.toStdString();
        EXPECT_TRUE(out.startsWith(QStringLiteral("aimag,name,total,correct,wrong,missing\n"))) << out.toStdString();
        EXPECT_EQ(WithoutNames(out), ScopeSummary(Dsn(), user));
        EXPECT_TRUE(out.contains(QStringLiteral("\n61,Орхон,"))) << out.toStdString();
    }
    // The aimag's user gets its own aimag only, written to a file.
    const QString file = home->filePath(QStringLiteral("orkhon.csv"));
    QString out, err;
    ASSERT_EQ(
        Run({QStringLiteral("status"), QStringLiteral("--user"), QStringLiteral("orkhon"), QStringLiteral("--form"),
             QStringLiteral("1"), QStringLiteral("--summary"), QStringLiteral("--csv"), file},
            QStringLiteral("Orkhon-2021"), out, err),
        0)
        << err.toStdString();
    // With a file named, nothing is written to standard output.
    EXPECT_TRUE(out.isEmpty());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              QStringLiteral("aimag,name,total,correct,wrong,missing\n61,Орхон,6,4,1,1\n0,Нийт,6,4,1,1\n"));
    // Without --csv a table for reading, the form's title first.
    ASSERT_EQ(Run({QStringLiteral("status"), QStringLiteral("--user"), QStringLiteral("orkhon"),
                   QStringLiteral("--form"), QStringLiteral("1"), QStringLiteral("--summary")},
                  QStringLiteral("Orkhon-2021"), out, err),
              0);
    const QStringList lines = out.trimmed().split(QLatin1Char('\n'));
    // Four lines: the form's title, the header, the one aimag and the total.
    ASSERT_EQ(lines.size(), 4) << out.toStdString();
    // simplified() collapses the padding between columns, so the check does not depend on column
    // widths.
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Код Нэр Нийт Зөв Буруу Оруулаагүй"));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("61 Орхон 6 4 1 1"));
    EXPECT_EQ(lines[3].simplified(), QStringLiteral("0 Нийт 6 4 1 1"));
}

TEST_P(ConsolidateCommand, StatusSummaryRefusalsExitWithTwo)
{
    // The base ends with --user, so every case's login sits at index 4 of its arguments.
    const QStringList base = {QStringLiteral("status"), QStringLiteral("--form"), QStringLiteral("1"),
                              QStringLiteral("--user")};
    struct Case {
        const char *what;
        QStringList args;
        QString message;
    };
    const Case cases[] = {
        {"--csv without --summary",
         base + QStringList{QStringLiteral("uls"), QStringLiteral("--csv"), QStringLiteral("-")},
         QStringLiteral("Хэрэглэх нь: lumir-cli status")},
        {"--csv without a file",
         base + QStringList{QStringLiteral("uls"), QStringLiteral("--summary"), QStringLiteral("--csv")},
         QStringLiteral("«--csv» сонголтын утгыг өгөөгүй")},
        {"an option status does not take",
         base + QStringList{QStringLiteral("uls"), QStringLiteral("--summary"), QStringLiteral("--xlsx"),
                            QStringLiteral("a.xlsx")},
         QStringLiteral("«--xlsx»")},
        {"a reporting unit", base + QStringList{QStringLiteral("enkh.elit"), QStringLiteral("--summary")},
         AppMessage(130).Text},
        {"a folder that does not exist",
         base + QStringList{QStringLiteral("uls"), QStringLiteral("--summary"), QStringLiteral("--csv"),
                            home->filePath(QStringLiteral("missing/s.csv"))},
         QStringLiteral("missing")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString out, err;
        const QString user = c.args.at(4);
        // Each login gets its real demo password, so the refusal comes from the options or the
        // user's kind, not from logging in.
        EXPECT_EQ(Run(c.args, DemoPassword(user), out, err), 2);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
}

// Runs every test of the suite once per mode, naming each instance with CliModeName.
INSTANTIATE_TEST_SUITE_P(Modes, ConsolidateCommand, testing::Values(CliMode::Direct, CliMode::Service),
                         test::CliModeName);

} // namespace
