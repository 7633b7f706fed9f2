/*
 * Keeps the connection profile in TSarvikServer together with VarLog, the flag that a connection
 * with it is open. Every setter that changes a field clears VarLog, so a profile edited after
 * connecting reads as not connected. SetBaseLog sets the flag only for a profile that names its
 * server and, for every kind but the service, a database and a user.
 */
#include "NolServer.h"

#include "NolCore.h"

namespace lumir {

QString BaseServerText(NolEnumBaseServer Kind)
{
    switch (Kind) {
    case NolEnumBaseServer::VelBaseServerMemory: return QStringLiteral("Memory");
    case NolEnumBaseServer::VelBaseServerFile: return QStringLiteral("File");
    case NolEnumBaseServer::VelBaseServerMySQL: return QStringLiteral("MySQL Server");
    case NolEnumBaseServer::VelBaseServerMSSQL: return QStringLiteral("Microsoft SQL Server");
    case NolEnumBaseServer::VelBaseServerService: return QStringLiteral("Сервис");
    }
    return {};
}

NolRecsBaseServer DefaultBaseServer()
{
    NolRecsBaseServer r;
    r.rcdServerType = NolEnumBaseServer::VelBaseServerMySQL;
    r.rcdServerName = QStringLiteral("localhost");
    r.rcdDataWare = QStringLiteral("VevIVEV");
    r.rcdUsername = QStringLiteral("root");
    r.rcdAuth = true;
    return r;
}

TSarvikServer::TSarvikServer() : VarServer(DefaultBaseServer()) {}

void TSarvikServer::StoreText(QString &Field, const QString &Cleaned)
{
    // An unchanged value leaves VarLog alone; a changed one clears it.
    if (Field == Cleaned)
        return;
    Field = Cleaned;
    VarLog = false;
}

void TSarvikServer::SetServer(NolEnumBaseServer Value)
{
    if (VarServer.rcdServerType == Value)
        return;
    VarServer.rcdServerType = Value;
    VarLog = false;
}

// The server name is trimmed, and the database and user are also lowered by the program's own
// table, so " Root " becomes root. The password is kept exactly as given.
void TSarvikServer::SetServerBase(const QString &Value) { StoreText(VarServer.rcdServerName, TextTrim(Value)); }
void TSarvikServer::SetServerHouse(const QString &Value) { StoreText(VarServer.rcdDataWare, TrimLower(Value)); }
void TSarvikServer::SetServerUser(const QString &Value) { StoreText(VarServer.rcdUsername, TrimLower(Value)); }
void TSarvikServer::SetServerPass(const QString &Value) { StoreText(VarServer.rcdPassword, Value); }

void TSarvikServer::SetServerHandle(bool Value)
{
    if (VarServer.rcdAuth == Value)
        return;
    VarServer.rcdAuth = Value;
    VarLog = false;
}

void TSarvikServer::SetBaseLog(bool Value)
{
    if (Value == VarLog)
        return;
    // The service is named by its address alone: the database and its login are the service's own.
    const bool identified =
        !VarServer.rcdServerName.isEmpty() &&
        (VarServer.rcdServerType == NolEnumBaseServer::VelBaseServerService ||
         (!VarServer.rcdDataWare.isEmpty() && !VarServer.rcdUsername.isEmpty()));
    // Clearing the flag is always allowed. Setting it is refused for an unidentified profile,
    // which leaves the flag false.
    VarLog = identified ? Value : false;
}

void TSarvikServer::Assign(const TSarvikServer &Source)
{
    // Copies the open flag as well, so the copy reads as connected whenever the source did.
    VarServer = Source.VarServer;
    VarLog = Source.VarLog;
}

QString TSarvikServer::BaseLang() const
{
    // The collation clause for the kind's table statements; Memory and Service add none.
    switch (VarServer.rcdServerType) {
    case NolEnumBaseServer::VelBaseServerFile: return QStringLiteral("'ascii' ANSI");
    case NolEnumBaseServer::VelBaseServerMySQL: return QStringLiteral("collate utf8_unicode_ci");
    case NolEnumBaseServer::VelBaseServerMSSQL: return QStringLiteral("collate Cyrillic_General_100_CS_AS_KS");
    case NolEnumBaseServer::VelBaseServerMemory:
    case NolEnumBaseServer::VelBaseServerService: return {};
    }
    return {};
}

} // namespace lumir
