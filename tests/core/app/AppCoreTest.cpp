/*
 * Tests for TAppCore's start values, its caption and status texts, and how it saves and reloads
 * server and user settings, with the password going to a PasswordVault and not into the settings
 * store. Each test gets its own QTemporaryDir home, which SetUp hands to UseOwnSettings; on
 * Windows it also empties the test's registry key. StoredSettings then reads back whatever was
 * written, from that key or, elsewhere, from an ini file beneath the same home. RecordingVault
 * writes into a map the test owns, so the keyring's contents can be checked after the core that
 * owned the vault is gone.
 */
#include "app/AppCore.h"
#include "app/AppTexts.h"

#include "TestPlatform.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

using namespace lumir;

namespace {
// Stands in for the operating system's keyring, which the test machines do not run.
class RecordingVault final : public PasswordVault {
public:
    // Holds a reference, not a copy, so the map must outlive the vault; TAppCore takes the vault
    // by unique_ptr and destroys it with itself.
    explicit RecordingVault(std::map<QString, QString> &kept) : m_kept(kept) {}
    bool Store(const QString &Account, const QString &Password) override
    {
        m_kept[Account] = Password;
        return true;
    }
    // An absent account yields nullopt, which is distinct from a stored empty password.
    std::optional<QString> Load(const QString &Account) override
    {
        auto it = m_kept.find(Account);
        return it == m_kept.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void Remove(const QString &Account) override { m_kept.erase(Account); }

private:
    std::map<QString, QString> &m_kept;
};

class AppCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        test::UseOwnSettings(home.path());
#ifdef Q_OS_WIN // the test's own key, emptied before each test; the user's key is never touched
        QSettings(test::TestRegistryKey(), QSettings::NativeFormat).remove(QString());
#endif
    }
    QString RegistryFile() const
    {
        // RegistryFile and StoredSettings must use the same home that UseOwnSettings was given, or
        // they read a file nothing wrote.
        return home.path() + QStringLiteral("/.config/vardo-lumir-registry/HKEY_CURRENT_USER/Software/Vardo-Lumir.ini");
    }
    // What the settings store holds, as "SECTION/name=value" lines sorted: the test's registry key on Windows,
    // else the registry's substitute file.
    QStringList StoredSettings() const
    {
        QStringList lines;
#ifdef Q_OS_WIN
        QSettings registry(test::TestRegistryKey(), QSettings::NativeFormat);
        for (const QString &key : registry.allKeys())
            lines << key + QLatin1Char('=') + registry.value(key).toString();
#else
        QFile f(RegistryFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString section;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // A header such as "[USER]" (six characters) becomes mid(1, 4) = "USER". Any key that
            // comes before the first header gets an empty section and a leading "/".
            if (line.startsWith(QLatin1Char('[')))
                section = line.mid(1, line.size() - 2);
            else
                lines << section + QLatin1Char('/') + line;
        }
#endif
        // Sorting makes the ini lines and the Windows allKeys list comparable with one expected
        // list.
        lines.sort();
        return lines;
    }
    QTemporaryDir home;
};
} // namespace

TEST_F(AppCoreTest, StartValues)
{
    TAppCore core;
    EXPECT_EQ(core.AppServer().Server(), NolEnumBaseServer::VelBaseServerMSSQL);
    EXPECT_FALSE(core.AppServer().BaseLog());
    EXPECT_FALSE(core.AppUser().UserLog());
    EXPECT_EQ(core.LoginLevel, 4);
    EXPECT_EQ(core.ColorText, QColor(Qt::black));
    EXPECT_EQ(core.ColorError, QColor(Qt::red));
    EXPECT_EQ(core.AppOption().OptionName(), QStringLiteral("\\Software\\Vardo-Lumir"));
}

TEST_F(AppCoreTest, CaptionAndStatusTexts)
{
    TAppCore core;
    const QString program = QStringLiteral("Vardo-Lumir Тайлангийн систем v2021");
    EXPECT_EQ(core.MainTitleText(), program + QStringLiteral(" : Зочин"));
    EXPECT_EQ(core.ServerStatusText(), QStringLiteral("Сервер: Холбогдоогүй."));
    EXPECT_EQ(core.UserStatusText(), QStringLiteral("Хэрэглэгч: Зочин"));
    EXPECT_FALSE(core.UserOnline());

    core.AppServer().SetBaseLog(true);
    EXPECT_EQ(core.ServerStatusText(), QStringLiteral("Сервер: Холбогдсон."));
    // With the server connected and no user logged in, the title is job, " - " and name. The empty
    // job leaves two spaces after the colon.
    EXPECT_EQ(core.MainTitleText(), program + QStringLiteral(" :  - GuestUser"));

    auto &u = core.AppUser();
    u.SetUserKey(QStringLiteral("0000000012"));
    u.SetUserName(QStringLiteral("Bold"));
    u.SetUserJob(QStringLiteral("ерөнхий эмч"));
    u.SetUserFullname(QStringLiteral("болд"));
    u.SetUserLog(true);
    EXPECT_TRUE(core.UserOnline());
    // The status line shows the user name in lower case ("Bold" becomes "bold"). The title
    // capitalises the first letter of the job and of the full name.
    EXPECT_EQ(core.UserStatusText(), QStringLiteral("Хэрэглэгч: bold"));
    EXPECT_EQ(core.MainTitleText(), program + QStringLiteral(" : Ерөнхий эмч - Болд"));

    core.LoginAimag = 61;
    core.UserLogout();
    EXPECT_FALSE(core.AppUser().UserLog());
    EXPECT_EQ(core.AppUser().UserName(), QStringLiteral("GuestUser"));
    EXPECT_EQ(core.LoginAimag, 61); // login values stay until the next login
}

TEST_F(AppCoreTest, RememberedSettingsRoundTripWithoutThePassword)
{
    std::map<QString, QString> keyring;
    {
        TAppCore core(std::make_unique<RecordingVault>(keyring));
        auto &s = core.AppServer();
        NolRecsBaseServer p;
        p.rcdServerType = NolEnumBaseServer::VelBaseServerMySQL;
        p.rcdServerName = QStringLiteral("DB.Health.MN");
        p.rcdDataWare = QStringLiteral("LumirData");
        p.rcdUsername = QStringLiteral("Statistic");
        p.rcdPassword = QStringLiteral("  s3cret'pw  ");
        p.rcdAuth = false;
        s.SetServerInfo(p);
        core.SaveServerSettings();
        core.AppUser().SetUserName(QStringLiteral("Bold"));
        core.SaveUserSettings(true);
        // Only the second write survives: with Remember off, the stored user name is Guest rather
        // than Bold.
        core.SaveUserSettings(false); // a second write overwrites the first
    }
    // Server name, database and user are stored lower-cased, while Server path keeps the case as
    // typed. MySQL is stored as Kind=2, and the Password entry is empty.
    EXPECT_EQ(StoredSettings(),
              (QStringList{QStringLiteral("SERVER/Connected=0"), QStringLiteral("SERVER/Database=lumirdata"),
                           QStringLiteral("SERVER/Kind=2"), QStringLiteral("SERVER/Password="),
                           QStringLiteral("SERVER/Security=0"), QStringLiteral("SERVER/Server name=db.health.mn"),
                           QStringLiteral("SERVER/Server path=DB.Health.MN"), QStringLiteral("SERVER/User=statistic"),
                           QStringLiteral("USER/Remember=0"), QStringLiteral("USER/User name=Guest")}));
#ifndef Q_OS_WIN // the file's order as written; Windows keeps access in ACLs, not in permission bits
    QFile f(RegistryFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("[SERVER]\nServer name=db.health.mn\nDatabase=lumirdata\nUser=statistic\n"
                             "Password=\nSecurity=0\nKind=2\nServer path=DB.Health.MN\nConnected=0\n\n"
                             "[USER]\nUser name=Guest\nRemember=0\n\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(RegistryFile()).constData(), &st), 0);
    // Only the owner may read or write the settings file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

    // The password went to the keyring as typed (its blanks are part of it), under the profile's account.
    ASSERT_EQ(keyring.size(), 1u);
    // The keyring account is built from the kind and the lower-cased server, database and user,
    // the same values written to the settings.
    EXPECT_EQ(keyring.begin()->first, VaultAccount(2, QStringLiteral("db.health.mn"), QStringLiteral("lumirdata"),
                                                   QStringLiteral("statistic")));
    EXPECT_EQ(keyring.begin()->second, QStringLiteral("  s3cret'pw  "));
}

// A client of the service holds no database account: whatever the profile holds of one, nothing of it is kept
// in the settings or the keyring, and the profile comes back with its address and authority's file.
TEST_F(AppCoreTest, ServiceProfileKeepsNoDatabaseAccount)
{
    std::map<QString, QString> keyring;
    // A pre-existing entry checks that saving a service profile removes no other profile's
    // password.
    keyring[QStringLiteral("earlier")] = QStringLiteral("kept"); // another profile's password stays
    const QString ca = QStringLiteral("/etc/vardo-lumir/Health CA.pem");
    {
        TAppCore core(std::make_unique<RecordingVault>(keyring));
        NolRecsBaseServer p;
        p.rcdServerType = NolEnumBaseServer::VelBaseServerService;
        p.rcdServerName = QStringLiteral("https://Lumir.Health.MN:8443");
        p.rcdDataWare = QStringLiteral("lumirdata");
        p.rcdUsername = QStringLiteral("lumir_app");
        p.rcdPassword = QStringLiteral("db-secret");
        p.rcdCaFile = ca;
        core.AppServer().SetServerInfo(p);
        core.SaveServerSettings(true);
    }
    const QStringList stored = StoredSettings();
    EXPECT_TRUE(stored.contains(QStringLiteral("SERVER/Kind=4"))) << stored.join(QLatin1Char(' ')).toStdString();
    // The CA path, spaces included, is kept exactly as given.
    EXPECT_TRUE(stored.contains(QStringLiteral("SERVER/CA file=") + ca));
    for (const char *empty : {"SERVER/Password=", "SERVER/User=", "SERVER/Database="})
        EXPECT_TRUE(stored.contains(QString::fromLatin1(empty))) << empty;
    // Searching the joined lines catches a secret stored under any key, not just the expected
    // ones.
    for (const char *secret : {"db-secret", "lumir_app", "lumirdata"})
        EXPECT_FALSE(stored.join(QLatin1Char('\n')).contains(QString::fromLatin1(secret))) << secret;
    EXPECT_EQ(keyring, (std::map<QString, QString>{{QStringLiteral("earlier"), QStringLiteral("kept")}}));

    // A fresh core reading from the same store and keyring shows what a later start of the program
    // gets back.
    TAppCore again(std::make_unique<RecordingVault>(keyring));
    const std::optional<NolRecsBaseServer> back = again.LoadServerSettings();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rcdServerType, NolEnumBaseServer::VelBaseServerService);
    EXPECT_EQ(back->rcdServerName, QStringLiteral("https://Lumir.Health.MN:8443"));
    EXPECT_EQ(back->rcdCaFile, ca);
    EXPECT_TRUE(back->rcdPassword.isEmpty());
}

#ifndef Q_OS_WIN // Windows always has its Credential Manager (CredentialVaultTest)
TEST_F(AppCoreTest, WithoutAKeyringThePasswordIsNotKeptAnywhere)
{
    {
        // Load finding nothing under that account shows the real keyring kept nothing, since no
        // keyring service runs here.
        TAppCore core; // the real keyring; no application object and no keyring service here
        core.AppServer().SetServerPass(QStringLiteral("topsecret"));
        core.SaveServerSettings();
        EXPECT_FALSE(core.Vault().Load(
            VaultAccount(3, QStringLiteral("localhost"), QStringLiteral("vevivev"), QStringLiteral("root"))));
    }
    QFile f(RegistryFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The password is written as an empty value, and its text appears nowhere in the file.
    EXPECT_TRUE(bytes.contains("Password=\n"));
    EXPECT_FALSE(bytes.contains("topsecret"));
}
#endif
