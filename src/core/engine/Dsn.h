#pragma once
// Database names as the command line writes them:
//   file:PATH                          an SQLite database file
//   memory:                            an SQLite database in memory, gone when the program ends
//   mysql://USER@HOST:PORT/DB          MariaDB or MySQL (port 3306 when left out)
//   mssql://USER@HOST:PORT/DB?auth=windows|server   SQL Server (port 1433, server login when left out)
//   https://HOST:PORT                  the service (lumir-server), which alone holds the database (port 443
//                                      when left out); the program then holds no database account at all
// A password never appears in the name; it comes from LUMIR_DB_PASSWORD, a prompt or the keyring.

#include "foundation/NolServer.h"

#include <QString>

namespace lumir {

struct DsnResult {
    bool Ok = false;
    NolRecsBaseServer Profile;
    bool NeedsPassword = false; // a server login, which needs the password from elsewhere
    QString Error;              // Mongolian, when not Ok
};

DsnResult ParseDsn(const QString &Dsn);

// The profile written back as a name (without password), for messages.
QString DsnText(const NolRecsBaseServer &Profile);

} // namespace lumir
