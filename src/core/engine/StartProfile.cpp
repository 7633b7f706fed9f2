/*
 * Decides which database profile the program starts with, plus its work year and whether plain
 * passwords are kept, from a --database argument, an environment password, site ini files, the
 * core's last saved connection, or the embedded SQLite file. ReadSiteFile takes the [Database]
 * section of the first candidate that is an existing file. ChooseStartProfile tries the sources in
 * a fixed order and stops at the first that yields a profile, with the embedded file as the final
 * fallback. Each of SiteWorkYear, SiteKeepsPlainPasswords and ChooseStartProfile reads the site
 * file again.
 */
#include "StartProfile.h"

#include "app/AppCore.h"
#include "engine/Dsn.h"
#include "foundation/IniText.h"
#include "foundation/NolCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumir {

namespace {

const QString SiteFileName = QStringLiteral("vardo-lumir.ini");

// What a site file yields: Profile and Year stay empty when missing or invalid, and callers then
// fall back (to 2021 for the year).
struct SiteFile {
    std::optional<NolRecsBaseServer> Profile;
    std::optional<int> Year;
    bool KeepPlainPasswords = false;
};

// Case and surrounding spaces are ignored, so " MariaDB " gives MySQL; empty or unknown text gives
// nullopt, and the site file then names no profile.
std::optional<NolEnumBaseServer> KindFromText(const QString &Text)
{
    const QString t = TextLower(TextTrim(Text));
    if (t == QLatin1String("memory"))
        return NolEnumBaseServer::VelBaseServerMemory;
    if (t == QLatin1String("file") || t == QLatin1String("sqlite"))
        return NolEnumBaseServer::VelBaseServerFile;
    if (t == QLatin1String("mysql") || t == QLatin1String("mariadb") || t == QLatin1String("mysql server"))
        return NolEnumBaseServer::VelBaseServerMySQL;
    if (t == QLatin1String("mssql") || t == QLatin1String("microsoft sql server"))
        return NolEnumBaseServer::VelBaseServerMSSQL;
    if (t == QLatin1String("service") || t == QLatin1String("https"))
        return NolEnumBaseServer::VelBaseServerService;
    return std::nullopt;
}

// "true", "yes", "on" or a number other than 0.
bool FlagFromText(const QString &Text)
{
    const QString t = TextLower(TextTrim(Text));
    bool number = false;
    // "2" is true and "0" false; "off" and empty text are false, being neither a number nor a
    // listed word.
    const int n = t.toInt(&number);
    return number ? n != 0 : (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on"));
}

// Read with the settings store's own ini reader, values as written: QSettings would read "sql\LUMIR" as
// "sqlUMIR" and "h,1433" as a list.
SiteFile ReadSiteFile(const QStringList &Candidates)
{
    SiteFile site;
    for (const QString &path : Candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        // An unreadable file parses as empty, so every value reads as empty text, yet the file
        // still ends the search below.
        const std::vector<IniSectionText> ini =
            ParseIniText(ReadIniText(path, QStringConverter::Utf8).value_or(QString()), IniValueStyle::AsWritten);
        const auto value = [&ini](const char *Name) {
            return IniValue(ini, QStringLiteral("Database"), QString::fromLatin1(Name)).value_or(QString());
        };
        site.KeepPlainPasswords = FlagFromText(value("KeepPlainPasswords"));
        bool ok = false;
        const int year = value("Year").trimmed().toInt(&ok);
        // A year that is not a number or falls outside 1900–9999, such as "21", is dropped, so
        // callers use 2021.
        if (ok && year >= 1900 && year <= 9999)
            site.Year = year;
        const std::optional<NolEnumBaseServer> kind = KindFromText(value("Kind"));
        if (kind) {
            NolRecsBaseServer p;
            p.rcdServerType = *kind;
            p.rcdServerName = value("Server");
            p.rcdDataWare = value("Database");
            p.rcdUsername = value("User");
            p.rcdPassword = value("Password");
            // rcdAuth is the inverse of Integrated, so a file without that key uses a user and
            // password.
            p.rcdAuth = !FlagFromText(value("Integrated"));
            // Memory and file kinds go through ParseDsn, so they end up as the same profile a
            // --database argument would give; a parse that fails leaves the site with no profile.
            if (*kind == NolEnumBaseServer::VelBaseServerMemory || *kind == NolEnumBaseServer::VelBaseServerFile) {
                const DsnResult d = ParseDsn(*kind == NolEnumBaseServer::VelBaseServerMemory
                                                 ? QStringLiteral("memory:")
                                                 : QStringLiteral("file:") + p.rcdServerName);
                if (d.Ok)
                    site.Profile = d.Profile;
            } else if (*kind == NolEnumBaseServer::VelBaseServerService) {
                // The address alone (https:// may be left out) and the authority's file; never an account.
                const QString server = TextTrim(p.rcdServerName);
                DsnResult d =
                    ParseDsn(server.contains(QLatin1String("://")) ? server : QStringLiteral("https://") + server);
                if (d.Ok) {
                    d.Profile.rcdCaFile = TextTrim(value("CaFile"));
                    site.Profile = d.Profile;
                }
            } else {
                // MySQL and MSSQL profiles take the fields exactly as written, with no parsing.
                site.Profile = p;
            }
        }
        break; // the first site file found is the site's
    }
    return site;
}

NolRecsBaseServer EmbeddedProfile(const QString &File)
{
    return ParseDsn(QStringLiteral("file:") + File).Profile;
}

} // namespace

QString EmbeddedDatabaseFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("vardo-lumir/lumir.db"));
}

// Accepts both "--database X" and "--database=X", and the first match wins; a bare name with
// nothing after it is skipped, so ["--database"] gives nullopt.
std::optional<QString> OptionValue(const QStringList &Arguments, const QString &Name)
{
    const QString prefix = Name + QLatin1Char('=');
    for (int i = 0; i < Arguments.size(); ++i) {
        if (Arguments[i] == Name && i + 1 < Arguments.size())
            return Arguments[i + 1];
        if (Arguments[i].startsWith(prefix))
            return Arguments[i].mid(prefix.size());
    }
    return std::nullopt;
}

QString SystemSiteFolder()
{
#ifdef Q_OS_WIN
    // The machine's shared program data (C:\ProgramData), writable only by administrators.
    QString root = qEnvironmentVariable("ProgramData");
    if (root.isEmpty())
        root = QStringLiteral("C:/ProgramData");
    return QDir::fromNativeSeparators(root) + QStringLiteral("/Vardo-Lumir");
#else
    return QStringLiteral("/etc/vardo-lumir");
#endif
}

StartSources DefaultStartSources(const QStringList &Arguments)
{
    StartSources s;
    s.DatabaseArgument = OptionValue(Arguments, QStringLiteral("--database"));
    // A variable that is set but empty still counts, and then supplies an empty password that
    // takes precedence over the vault.
    if (qEnvironmentVariableIsSet("LUMIR_DB_PASSWORD"))
        s.EnvPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
    // The application folder is listed before the system folder, so a site file next to the
    // executable wins. It is listed only when an application object exists, which
    // applicationDirPath needs.
    if (QCoreApplication::instance())
        s.SiteFiles << QDir(QCoreApplication::applicationDirPath()).filePath(SiteFileName);
    s.SiteFiles << QDir(SystemSiteFolder()).filePath(SiteFileName);
    s.EmbeddedFile = EmbeddedDatabaseFile();
    return s;
}

int SiteWorkYear(const StartSources &Sources)
{
    return ReadSiteFile(Sources.SiteFiles).Year.value_or(2021);
}

bool SiteKeepsPlainPasswords(const StartSources &Sources)
{
    return ReadSiteFile(Sources.SiteFiles).KeepPlainPasswords;
}

StartChoice ChooseStartProfile(TAppCore &Core, const StartSources &Sources)
{
    StartChoice choice;
    const SiteFile site = ReadSiteFile(Sources.SiteFiles);
    choice.Start.WorkYear = site.Year.value_or(2021);
    choice.Start.KeepPlainPasswords = site.KeepPlainPasswords;

    if (Sources.DatabaseArgument) {
        const DsnResult d = ParseDsn(*Sources.DatabaseArgument);
        if (d.Ok) {
            choice.From = StartChoice::Origin::CommandLine;
            choice.Start.Profile = d.Profile;
            // Password order: none for the service, then LUMIR_DB_PASSWORD, then the vault entry
            // keyed by type and lowercased server, database and user; a missing vault entry leaves
            // the password empty.
            if (d.Profile.rcdServerType == NolEnumBaseServer::VelBaseServerService) {
                // No database password for a client of the service (its authority: LUMIR_CA_FILE, read by the
                // transport).
            } else if (Sources.EnvPassword) {
                choice.Start.Profile.rcdPassword = *Sources.EnvPassword;
            } else if (d.NeedsPassword) {
                const NolRecsBaseServer &p = d.Profile;
                choice.Start.Profile.rcdPassword =
                    Core.Vault()
                        .Load(VaultAccount(int(p.rcdServerType), TextLower(p.rcdServerName), TextLower(p.rcdDataWare),
                                           TextLower(p.rcdUsername)))
                        .value_or(QString());
            }
            return choice;
        }
        choice.Error = d.Error; // told to the user; the program starts as it would without the option
    }
    // The last connection comes before the site file's profile, so the site file only applies
    // while nothing has been saved.
    if (const std::optional<NolRecsBaseServer> last = Core.LoadServerSettings()) {
        choice.From = StartChoice::Origin::LastConnected;
        choice.Start.Profile = *last;
        return choice;
    }
    if (site.Profile) {
        choice.From = StartChoice::Origin::SiteFile;
        choice.Start.Profile = *site.Profile;
        return choice;
    }
    choice.From = StartChoice::Origin::Embedded;
    choice.Start.Profile = EmbeddedProfile(Sources.EmbeddedFile);
    // Only the embedded default is marked creatable, which lets SqliteEngine::Configure create its
    // folder and file when they are absent.
    choice.Start.CreatableFile = choice.Start.Profile.rcdServerName;
    return choice;
}

} // namespace lumir
