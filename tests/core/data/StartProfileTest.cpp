// Which database the program starts with.
#include "engine/StartProfile.h"
#include "app/AppCore.h"

#include "TestSupport.h"

#include <QFile>

using namespace lumir;
using Origin = StartChoice::Origin;

namespace {

// Each test builds a fresh TAppCore over a MemoryVault made from vault and fills StartSources with
// paths inside a temporary directory, so ChooseStartProfile sees only the site files, embedded
// file, remembered profile, argument and environment password that the test itself sets up.
class StartChoiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        core = std::make_unique<TAppCore>(std::make_unique<test::MemoryVault>(vault));
        core->AppOption().SectionErase(QStringLiteral("Server")); // nothing remembered from earlier tests
        // The order of SiteFiles sets their priority: the test for the file beside the program
        // writes entry 1 before entry 0, and entry 0 still wins.
        sources.SiteFiles = {dir.filePath(QStringLiteral("beside/vardo-lumir.ini")),
                             dir.filePath(QStringLiteral("etc/vardo-lumir.ini"))};
        // This path is not created; it becomes the server name of the file profile chosen when no
        // other source yields one.
        sources.EmbeddedFile = dir.filePath(QStringLiteral("data/lumir.db"));
    }

    void WriteSite(int Which, const QByteArray &Text)
    {
        // Which indexes SiteFiles, so 0 is the file beside the program and 1 the machine-wide one.
        const QString path = sources.SiteFiles[Which];
        QDir().mkpath(QFileInfo(path).absolutePath());
        // WriteOnly truncates, so a second call for the same index replaces the whole file. The
        // QFile closes when it goes out of scope, so the text is flushed before the next
        // ChooseStartProfile reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    }

    // A profile that connected in an earlier run: what the data module stores after opening it.
    void RememberConnected(const NolRecsBaseServer &P, bool Connected = true)
    {
        core->AppServer().SetServerInfo(P);
        // With Connected false the profile is stored but not marked as connected, and the choice
        // then passes over it.
        core->SaveServerSettings(Connected);
    }

    test::MemoryVault vault;
    QTemporaryDir dir;
    std::unique_ptr<TAppCore> core;
    StartSources sources;
};

// Only these five fields are set and the rest keep their defaults, so comparing a chosen profile
// with one built here also checks that its other fields, such as rcdCaFile, stayed at their
// defaults.
NolRecsBaseServer Server(NolEnumBaseServer Kind, const QString &Name, const QString &Db, const QString &User,
                         const QString &Pass)
{
    NolRecsBaseServer p;
    p.rcdServerType = Kind;
    p.rcdServerName = Name;
    p.rcdDataWare = Db;
    p.rcdUsername = User;
    p.rcdPassword = Pass;
    return p;
}

} // namespace

TEST_F(StartChoiceTest, WithNothingElseTheEmbeddedFileIsUsed)
{
    // No site file exists, nothing is remembered and there is no argument, so only the embedded
    // fallback is left.
    const StartChoice c = ChooseStartProfile(*core, sources);
    EXPECT_EQ(c.From, Origin::Embedded);
    EXPECT_EQ(c.Start.Profile.rcdServerType, NolEnumBaseServer::VelBaseServerFile);
    EXPECT_EQ(c.Start.Profile.rcdServerName, sources.EmbeddedFile);
    EXPECT_EQ(c.Start.WorkYear, 2021);
    EXPECT_TRUE(c.Error.isEmpty());
}

TEST_F(StartChoiceTest, TheSiteFileBesideTheProgramComesFirstAndNamesTheYear)
{
    // A double-quoted value loses its quotes but keeps its semicolon, blank and single quote,
    // which gives p;w 'x.
    WriteSite(1, "[Database]\nKind=file\nServer=/srv/other.db\nYear=2019\n");
    WriteSite(0, "[Database]\nKind=mysql\nServer=db.health.mn:3307\nDatabase=Lumir\nUser=app\n"
                 "Password=\"p;w 'x\"\nYear=2023\n");
    const StartChoice c = ChooseStartProfile(*core, sources);
    EXPECT_EQ(c.From, Origin::SiteFile);
    EXPECT_EQ(c.Start.Profile, Server(NolEnumBaseServer::VelBaseServerMySQL, QStringLiteral("db.health.mn:3307"),
                                      QStringLiteral("Lumir"), QStringLiteral("app"), QStringLiteral("p;w 'x")));
    EXPECT_EQ(c.Start.WorkYear, 2023);

    WriteSite(0, "[Database]\nYear=2022\n"); // a year alone: the embedded database in that year
    const StartChoice y = ChooseStartProfile(*core, sources);
    EXPECT_EQ(y.From, Origin::Embedded);
    EXPECT_EQ(y.Start.WorkYear, 2022);

    // A Year that is not a number leaves the default work year, while Kind, Server and Database
    // from the same file still apply, and the backslash in the server name is kept.
    WriteSite(0, "[Database]\nKind=mssql\nServer=sql\\LUMIR\nDatabase=mabhihfy\nIntegrated=true\nYear=abc\n");
    const StartChoice w = ChooseStartProfile(*core, sources);
    EXPECT_EQ(w.From, Origin::SiteFile);
    EXPECT_FALSE(w.Start.Profile.rcdAuth);
    EXPECT_EQ(w.Start.WorkYear, 2021);
}

TEST_F(StartChoiceTest, TheProfileThatLastConnectedBeatsTheSiteFile)
{
    WriteSite(0, "[Database]\nKind=mysql\nServer=db\nDatabase=lumir\nUser=app\nYear=2023\n");
    const NolRecsBaseServer last = Server(NolEnumBaseServer::VelBaseServerFile, QStringLiteral("/home/Бат/Lumir.db"),
                                          QStringLiteral("lumir"), QStringLiteral("lumir"), QStringLiteral("pw"));
    RememberConnected(last, false); // stored by the server dialog, never connected: not used
    // The stored profile was not marked connected, so the site file still decides.
    EXPECT_EQ(ChooseStartProfile(*core, sources).From, Origin::SiteFile);
    RememberConnected(last);
    TAppCore next(std::make_unique<test::MemoryVault>(vault)); // the next run, same keyring
    const StartChoice c = ChooseStartProfile(next, sources);
    EXPECT_EQ(c.From, Origin::LastConnected);
    EXPECT_EQ(c.Start.Profile, last); // path spelt as it was, password from the keyring
    // The profile comes from the last connection, but the work year still comes from the site
    // file's Year line.
    EXPECT_EQ(c.Start.WorkYear, 2023);
}

TEST_F(StartChoiceTest, TheCommandLineBeatsEverythingAndTakesThePasswordFromTheEnvironmentOrTheKeyring)
{
    RememberConnected(Server(NolEnumBaseServer::VelBaseServerMemory, QStringLiteral(":memory:"),
                             QStringLiteral("lumir"), QStringLiteral("lumir"), QString()));
    sources.DatabaseArgument = QStringLiteral("mysql://app@db.health.mn/lumir");
    // The core was built before this Store and still finds the password, so what vault holds after
    // construction reaches the core's own vault. The expected server name shows that the port is
    // filled in when the URL gives none.
    vault.Store(QStringLiteral("2|db.health.mn:3306|lumir|app"), QStringLiteral("from-keyring"));
    StartChoice c = ChooseStartProfile(*core, sources);
    EXPECT_EQ(c.From, Origin::CommandLine);
    EXPECT_EQ(c.Start.Profile.rcdServerName, QStringLiteral("db.health.mn:3306"));
    EXPECT_EQ(c.Start.Profile.rcdPassword, QStringLiteral("from-keyring"));
    // An environment password takes precedence over the keyring for a command-line profile.
    sources.EnvPassword = QStringLiteral("from-env");
    EXPECT_EQ(ChooseStartProfile(*core, sources).Start.Profile.rcdPassword, QStringLiteral("from-env"));

    // A password written inside the URL sets Error instead of being used. The profile then falls
    // through to the next source, here the remembered memory profile.
    sources.DatabaseArgument = QStringLiteral("mysql://app:secret@db/lumir");
    c = ChooseStartProfile(*core, sources);
    EXPECT_FALSE(c.Error.isEmpty());
    EXPECT_EQ(c.From, Origin::LastConnected); // the bad option is told, the start goes on without it
}

// The service holds the database: a start on it, by the command line, the site file or the last connection,
// carries its address and authority's file and never a database password, not even one the environment offers.
TEST_F(StartChoiceTest, TheServiceIsChosenWithoutAnyDatabaseAccount)
{
    // User and Password are present in the file, but for the service kind neither is carried over.
    // The expected server name shows that the https scheme is added to the bare host and port.
    WriteSite(0, "[Database]\nKind=service\nServer=lumir.health.mn:8443\nUser=app\nPassword=db-secret\n"
                 "CaFile=/etc/vardo-lumir/ca.pem\nYear=2022\n");
    StartChoice c = ChooseStartProfile(*core, sources);
    EXPECT_EQ(c.From, Origin::SiteFile);
    EXPECT_EQ(c.Start.Profile.rcdServerType, NolEnumBaseServer::VelBaseServerService);
    EXPECT_EQ(c.Start.Profile.rcdServerName, QStringLiteral("https://lumir.health.mn:8443"));
    EXPECT_EQ(c.Start.Profile.rcdCaFile, QStringLiteral("/etc/vardo-lumir/ca.pem"));
    EXPECT_TRUE(c.Start.Profile.rcdUsername.isEmpty() && c.Start.Profile.rcdPassword.isEmpty());
    EXPECT_EQ(c.Start.WorkYear, 2022);

    // Even with an environment password present, a service profile keeps an empty password.
    sources.DatabaseArgument = QStringLiteral("https://127.0.0.1:9443");
    sources.EnvPassword = QStringLiteral("from-env");
    c = ChooseStartProfile(*core, sources);
    EXPECT_EQ(c.From, Origin::CommandLine);
    EXPECT_EQ(c.Start.Profile.rcdServerName, QStringLiteral("https://127.0.0.1:9443"));
    EXPECT_TRUE(c.Start.Profile.rcdPassword.isEmpty());

    // Stored and read back through a new core on the same vault, the service profile still comes
    // back without a password.
    RememberConnected(c.Start.Profile);
    sources.DatabaseArgument.reset();
    TAppCore next(std::make_unique<test::MemoryVault>(vault));
    c = ChooseStartProfile(next, sources);
    EXPECT_EQ(c.From, Origin::LastConnected);
    EXPECT_EQ(c.Start.Profile.rcdServerType, NolEnumBaseServer::VelBaseServerService);
    EXPECT_EQ(c.Start.Profile.rcdServerName, QStringLiteral("https://127.0.0.1:9443"));
    EXPECT_TRUE(c.Start.Profile.rcdPassword.isEmpty());
}

// The site file is written by hand by an administrator; every value comes back exactly as written: a
// backslash, a comma or a semicolon inside a value is part of it. A value may be put in double quotes (then
// its blanks are kept), and " ;" starts a comment.
TEST_F(StartChoiceTest, SiteFileValuesComeBackAsWritten)
{
    // Each case checks one way a value is spelt: a backslash, comma or semicolon kept inside the
    // value, blanks around "=" trimmed, " ;" starting a trailing comment, a quoted value keeping
    // its blanks, a lone double quote kept, and an empty value giving a null string.
    const struct {
        QByteArray line;
        QString server, password;
    } cases[] = {
        {"Server=sql\\LUMIR\nPassword=a,b", QStringLiteral("sql\\LUMIR"), QStringLiteral("a,b")},
        {"Server=h,1433\nPassword=x\\ny;z", QStringLiteral("h,1433"), QStringLiteral("x\\ny;z")},
        {"Server = h:1433   ; the port\nPassword=\"  a ; b \"", QStringLiteral("h:1433"), QStringLiteral("  a ; b ")},
        {"Server=\\\\fs\\share\nPassword=нууц\"үг", QStringLiteral("\\\\fs\\share"), QStringLiteral("нууц\"үг")},
        {"Server=h\nPassword=", QStringLiteral("h"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Each file starts with a UTF-8 byte order mark, a comment line and a section header
        // ending in CR LF, so parsing must get past all three before the values.
        WriteSite(0, "\xEF\xBB\xBF; site\n[Database]\r\nKind=mssql\nDatabase=mabhihfy\nUser=app\n" + c.line + "\n");
        const StartChoice s = ChooseStartProfile(*core, sources);
        // A case that is not read from the site file at all ends the whole test here, because the
        // later checks would be meaningless.
        ASSERT_EQ(s.From, Origin::SiteFile);
        EXPECT_EQ(s.Start.Profile.rcdServerName, c.server);
        EXPECT_EQ(s.Start.Profile.rcdPassword, c.password);
        EXPECT_EQ(s.Start.Profile.rcdDataWare, QStringLiteral("mabhihfy"));
    }
}

// KeepPlainPasswords in the site file keeps plain passwords as they are at login; without it they are
// upgraded.
TEST_F(StartChoiceTest, TheSiteFileCanKeepPlainPasswords)
{
    EXPECT_FALSE(ChooseStartProfile(*core, sources).Start.KeepPlainPasswords);
    // Among these spellings, only "true" and "1" turn the flag on, and an empty value leaves it
    // off.
    for (const auto &[text, keep] : {std::pair{"true", true}, {"1", true}, {"false", false}, {"", false}}) {
        SCOPED_TRACE(text);
        WriteSite(0, QByteArray("[Database]\nKeepPlainPasswords=") + text + "\n");
        EXPECT_EQ(ChooseStartProfile(*core, sources).Start.KeepPlainPasswords, keep);
    }
    NolRecsBaseServer p = Server(NolEnumBaseServer::VelBaseServerMySQL, QStringLiteral("db"), QStringLiteral("lumir"),
                                 QStringLiteral("app"), QStringLiteral("pw"));
    // The flag is read from the site file even when the remembered profile is the one that starts.
    RememberConnected(p);
    WriteSite(0, "[Database]\nKeepPlainPasswords=true\n");
    EXPECT_TRUE(ChooseStartProfile(*core, sources).Start.KeepPlainPasswords); // whichever profile starts
}

TEST(StartOptions, OptionValuesAreReadInBothSpellings)
{
    const QStringList args = {QStringLiteral("lumir"), QStringLiteral("--trace-sql=/tmp/t.sql"),
                              QStringLiteral("--database"), QStringLiteral("memory:")};
    // The value is taken either after "=" in the same argument or from the next argument.
    EXPECT_EQ(OptionValue(args, QStringLiteral("--database")), QStringLiteral("memory:"));
    EXPECT_EQ(OptionValue(args, QStringLiteral("--trace-sql")), QStringLiteral("/tmp/t.sql"));
    EXPECT_FALSE(OptionValue(args, QStringLiteral("--year")).has_value());
    // An option given as the last argument has no value, so the result is nullopt rather than an
    // empty string.
    EXPECT_FALSE(OptionValue({QStringLiteral("--database")}, QStringLiteral("--database")).has_value());
}

TEST(StartOptions, TheMachineWideSiteFileIsWhereTheSystemKeepsSuchFiles)
{
    const StartSources sources = DefaultStartSources({QStringLiteral("lumir")});
    // The machine-wide file is the last entry, after any file beside the program.
    ASSERT_FALSE(sources.SiteFiles.isEmpty());
#ifdef Q_OS_WIN
    // The environment value uses backslashes, so it is converted to forward slashes before it is
    // compared with the path built with "/".
    const QString programData = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramData"));
    ASSERT_FALSE(programData.isEmpty());
    EXPECT_EQ(sources.SiteFiles.last(), programData + QStringLiteral("/Vardo-Lumir/vardo-lumir.ini"));
#else
    EXPECT_EQ(sources.SiteFiles.last(), QStringLiteral("/etc/vardo-lumir/vardo-lumir.ini"));
#endif
}
