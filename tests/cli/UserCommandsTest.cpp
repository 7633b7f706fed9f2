// lumir-cli user list | disable | enable | reset, run as separate processes on a demo database: who may run
// them, and what they do to the next login; directly and through the service.
#include "CliProcess.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using Result = lumir::test::CliResult;

// Passed with AdminPass on every administrator call; the demo data that SetUp loads must hold this
// account, because those calls expect exit 0.
const QString Admin = QStringLiteral("--user=admin");
const QString AdminPass = QStringLiteral("Admin-2021");
// The unit password used for erdmin; the same text is the password for enkh.elit in the Tour
// test's check command.
const QString UnitPass = QStringLiteral("Demo-2021");

using lumir::test::CliMode;

// Each test runs once for each CliMode given in INSTANTIATE_TEST_SUITE_P, so every assertion must
// hold both directly and through the service.
class UserCommands : public testing::TestWithParam<CliMode> {
protected:
    void SetUp() override
    {
        lumir::test::EnsureCoreApplication();
        ASSERT_TRUE(home.isValid());
        file = home.filePath(QStringLiteral("lumir.db"));
        // Each test gets a fresh database: db init, then db demo, in that order. An ASSERT failure
        // in SetUp stops the test before its body runs.
        for (const char *step : {"init", "demo"}) {
            // These two steps always go straight to the file, whatever the mode; only target,
            // built next, uses the test's parameter.
            const Result r = lumir::test::RunCli(
                home, {QStringLiteral("--database=file:") + file, QStringLiteral("db"), QString::fromLatin1(step)});
            ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
        }
        // A unique_ptr because the mode is known only here, through GetParam. Every Run below goes
        // through this target, built on the filled file.
        target = std::make_unique<lumir::test::CliTarget>(GetParam(), file);
        LUMIR_REQUIRE_SERVICE(*target);
    }

    // lumir-cli on the test's database with the password of --user in the environment and Input on standard
    // input (the new password of a reset).
    Result Run(const QStringList &Args, const QString &Password = QString(), const QByteArray &Input = QByteArray())
    {
        return target->Run(home, Args, Password, Input);
    }

    // A login and a command that only reads, as the user: 0 when the login was let in.
    Result LogIn(const QString &Name, const QString &Password)
    {
        // A read-only probe: the tests check only its exit status and standard error. 0 means the
        // login was let in, and 2 means it was refused (account closed, wrong password or a change
        // required).
        return Run({QStringLiteral("form"), QStringLiteral("list"), QStringLiteral("--user=") + Name}, Password);
    }

    QString Sql(const QString &Statement)
    {
        // ResetAsksForAChangeFirst compares the result with "1\n", so a single value comes back
        // with a trailing newline.
        return lumir::test::SqliteColumn(file, Statement);
    }

    QTemporaryDir home;
    QString file;
    std::unique_ptr<lumir::test::CliTarget> target;
};

// A unit and a statistics user are refused with exit 1, and the user rows stay as they were (but for the
// password hash their own login may renew).
TEST_P(UserCommands, OnlyAnAdministratorRunsThem)
{
    // Snapshot of name, permission and the two flags, with '-' for null flags. The password hash
    // is left out because the refused users' own logins may renew it.
    const QString before = Sql(QStringLiteral("select USERNAME || PERMISSION || ifnull(USERDISABLED, '-') || "
                                              "ifnull(MUSTCHANGE, '-') from LUMIRUSER order by USERKEY"));
    const QList<QStringList> commands = {
        {QStringLiteral("user"), QStringLiteral("list")},
        {QStringLiteral("user"), QStringLiteral("disable"), QStringLiteral("orkhon")},
        {QStringLiteral("user"), QStringLiteral("enable"), QStringLiteral("orkhon")},
        {QStringLiteral("user"), QStringLiteral("reset"), QStringLiteral("orkhon")},
    };
    // Two non-administrators, erdmin with the unit password and uls with its own, each try all
    // four commands: 8 refused runs in all.
    for (const auto &[who, password] :
         {std::pair{QStringLiteral("erdmin"), UnitPass}, std::pair{QStringLiteral("uls"), QStringLiteral("Uls-2021")}})
        for (const QStringList &command : commands) {
            // The input line is there so that reset would have a new password to read if it got
            // past the permission check.
            const Result r = Run(command + QStringList{QStringLiteral("--user=") + who}, password, "Taken-over-2021\n");
            EXPECT_EQ(r.Status, 1) << who.toStdString() << " " << command.join(QLatin1Char(' ')).toStdString();
            // The refusal names permission 9, the level given to the administrator added in
            // ResetAsksForAChangeFirst.
            EXPECT_TRUE(r.Err.contains(QStringLiteral("9-р эрхтэй"))) << r.Err.toStdString();
            EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
        }
    // Same query as before. Comparing std::string values lets gtest print both texts on a
    // mismatch.
    EXPECT_EQ(Sql(QStringLiteral("select USERNAME || PERMISSION || ifnull(USERDISABLED, '-') || ifnull(MUSTCHANGE, "
                                 "'-') from LUMIRUSER order by USERKEY"))
                  .toStdString(),
              before.toStdString());
}

TEST_P(UserCommands, ListPrintsATableAndFilters)
{
    Result r = Run({QStringLiteral("user"), QStringLiteral("list"), Admin}, AdminPass);
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    // Empty lines are skipped so that lines[0] and the count of more than 10 ignore a trailing
    // newline.
    const QStringList lines = r.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Түлхүүр"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Хаалттай"))) << lines[0].toStdString();
    // Each row's name must start at the header's name column; a space at that position means the
    // columns are misaligned.
    const qsizetype nameColumn = lines[0].indexOf(QStringLiteral("Нэр"));
    for (const QString &line : lines.mid(1))
        EXPECT_NE(line.mid(nameColumn, 1), QStringLiteral(" ")) << line.toStdString(); // columns line up

    // --aimag=45 keeps darkhan.ne and drops erdmin. A non-numeric aimag is a usage error with exit
    // 2, unlike the exit 1 of a refused command.
    r = Run({QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--aimag=45"), Admin}, AdminPass);
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.contains(QStringLiteral("darkhan.ne")));
    EXPECT_FALSE(r.Out.contains(QStringLiteral("erdmin")));
    r = Run({QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--aimag=x"), Admin}, AdminPass);
    EXPECT_EQ(r.Status, 2);
}

TEST_P(UserCommands, DisableRefusesTheLoginAndEnableRestoresIt)
{
    Result r = Run({QStringLiteral("user"), QStringLiteral("disable"), QStringLiteral("erdmin"), Admin}, AdminPass);
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    // With the correct password, a closed account is refused with exit 2 and a message saying the
    // administrator closed it.
    r = LogIn(QStringLiteral("erdmin"), UnitPass);
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("администратор хаасан"))) << r.Err.toStdString();
    // Someone who does not know the password learns nothing about the account.
    r = LogIn(QStringLiteral("erdmin"), QStringLiteral("guessing-2021"));
    // A wrong password also exits 2, but without the closed-account text, so that text appears
    // only after the password matches.
    EXPECT_EQ(r.Status, 2);
    EXPECT_FALSE(r.Err.contains(QStringLiteral("хаасан"))) << r.Err.toStdString();
    r = Run({QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--text=erdmin"), Admin}, AdminPass);
    // The row is filtered to erdmin, and its last column, headed Хаалттай, shows that the account
    // is closed.
    EXPECT_TRUE(r.Out.trimmed().endsWith(QStringLiteral("тийм"))) << r.Out.toStdString();

    r = Run({QStringLiteral("user"), QStringLiteral("enable"), QStringLiteral("erdmin"), Admin}, AdminPass);
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    r = LogIn(QStringLiteral("erdmin"), UnitPass);
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();

    // Closing one's own account and naming an unknown user are refused with exit 1; leaving out
    // the name is a usage error with exit 2.
    r = Run({QStringLiteral("user"), QStringLiteral("disable"), QStringLiteral("admin"), Admin}, AdminPass);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Өөрийгөө"))) << r.Err.toStdString();
    r = Run({QStringLiteral("user"), QStringLiteral("disable"), QStringLiteral("nobody"), Admin}, AdminPass);
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("олдсонгүй"))) << r.Err.toStdString();
    r = Run({QStringLiteral("user"), QStringLiteral("disable"), Admin}, AdminPass);
    EXPECT_EQ(r.Status, 2);
}

// The temporary password logs in only to be changed: every other command is refused until then.
TEST_P(UserCommands, ResetAsksForAChangeFirst)
{
    Result r =
        Run({QStringLiteral("user"), QStringLiteral("reset"), QStringLiteral("erdmin"), Admin}, AdminPass, "short\n");
    // A too-short new password exits 2; the reset is then repeated with an acceptable one.
    EXPECT_EQ(r.Status, 2);
    r = Run({QStringLiteral("user"), QStringLiteral("reset"), QStringLiteral("erdmin"), Admin}, AdminPass,
            "Түр-нууц-2021\n");
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    // After the reset, the old password no longer logs in. The temporary one is refused too, with
    // exit 2 and a request to change it, and MUSTCHANGE becomes 1.
    EXPECT_EQ(LogIn(QStringLiteral("erdmin"), UnitPass).Status, 2);
    r = LogIn(QStringLiteral("erdmin"), QStringLiteral("Түр-нууц-2021"));
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("нууц үгээ солино уу"))) << r.Err.toStdString();
    EXPECT_EQ(Sql(QStringLiteral("select MUSTCHANGE from LUMIRUSER where USERNAME = 'erdmin'")), QStringLiteral("1\n"));

    // An administrator whose password was reset changes it with user passwd of their own name.
    const QString second = QStringLiteral("--user=second");
    // A second administrator with key 0000000099 and permission 9, so that reset and passwd can be
    // run without touching admin, whose password the other calls need.
    ASSERT_EQ(Run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("second"), QStringLiteral("--key"),
                   QStringLiteral("0000000099"), QStringLiteral("--permission"), QStringLiteral("9"), Admin},
                  AdminPass, "Second-2021\n")
                  .Status,
              0);
    ASSERT_EQ(Run({QStringLiteral("user"), QStringLiteral("reset"), QStringLiteral("second"), Admin}, AdminPass,
                  "Temporary-2021\n")
                  .Status,
              0);
    // Under the temporary password even user list is refused with exit 2. user passwd on one's own
    // name is let through and clears the requirement, so list then succeeds with the new password.
    EXPECT_EQ(Run({QStringLiteral("user"), QStringLiteral("list"), second}, QStringLiteral("Temporary-2021")).Status,
              2);
    r = Run({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("second"), second},
            QStringLiteral("Temporary-2021"), "Own-password-2021\n");
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    r = Run({QStringLiteral("user"), QStringLiteral("list"), second}, QStringLiteral("Own-password-2021"));
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
}

// CliModeName names each instance after its mode.
INSTANTIATE_TEST_SUITE_P(Modes, UserCommands, testing::Values(CliMode::Direct, CliMode::Service),
                         lumir::test::CliModeName);

} // namespace
