#pragma once
// Which database the program starts with, and the working year. In order:
//   1. --database DSN on the command line (password from LUMIR_DB_PASSWORD, else the keyring);
//   2. the profile that last connected (from the settings store; its password from the keyring);
//   3. a site file written by an administrator, beside the program or in /etc/vardo-lumir;
//   4. the embedded default: an SQLite file in the user's data folder.
// The working year is the site file's when it names one, else 2021.
//
// Site file (vardo-lumir.ini), values taken as written (a backslash or comma is part of the value; put a
// value in double quotes to keep blanks at its ends or a " ;" inside it):
//   [Database]
//   Kind=mysql                  ; file, memory, mysql, mssql or service
//   Server=db.health.mn:3306    ; host[:port] (mssql: host\instance or host,port); for file the path;
//                               ; for service https://host:port
//   CaFile=/etc/vardo-lumir/ca.pem ; service: the authority that vouches for the service's certificate
//   Database=lumir
//   User=lumir_app
//   Password=...
//   Integrated=false            ; mssql: true for the Windows login instead of user and password
//   Year=2021
//   KeepPlainPasswords=false    ; true while older clients that read plain passwords share the database:
//                               ; logins then leave them plain until lumir-cli users hash-passwords

#include "foundation/NolServer.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace lumir {

class TAppCore;

struct StartProfile {
    StartProfile() = default;
    StartProfile(NolRecsBaseServer Start, int Year) : Profile(std::move(Start)), WorkYear(Year) {}

    NolRecsBaseServer Profile;
    int WorkYear = 2021;
    // The database file that may be created when it is missing (the embedded default); empty for any other.
    QString CreatableFile;
    // The site keeps plain passwords plain at login (KeepPlainPasswords in the site file).
    bool KeepPlainPasswords = false;
};

struct StartSources {
    std::optional<QString> DatabaseArgument; // the value of --database, when given
    std::optional<QString> EnvPassword;      // LUMIR_DB_PASSWORD, when set
    QStringList SiteFiles;                   // looked at in this order; the first that exists counts
    QString EmbeddedFile;                    // the default database file
};

struct StartChoice {
    enum class Origin { CommandLine, LastConnected, SiteFile, Embedded };
    StartProfile Start;
    Origin From = Origin::Embedded;
    QString Error; // Mongolian; set when --database could not be read (the choice then goes on as without it)
};

// The sources of the running program: its arguments, the environment and the usual places.
StartSources DefaultStartSources(const QStringList &Arguments);
// The machine-wide folder of the site file: /etc/vardo-lumir, or Vardo-Lumir under ProgramData on Windows.
QString SystemSiteFolder();
StartChoice ChooseStartProfile(TAppCore &Core, const StartSources &Sources);
// The working year alone: the site file's, else 2021.
int SiteWorkYear(const StartSources &Sources);
// Whether the site file keeps plain passwords plain at login.
bool SiteKeepsPlainPasswords(const StartSources &Sources);

// The embedded default database: lumir.db in the user's data folder (vardo-lumir).
QString EmbeddedDatabaseFile();

// The value of "--Name value" or "--Name=value" among the arguments; nothing when absent.
std::optional<QString> OptionValue(const QStringList &Arguments, const QString &Name);

} // namespace lumir
