#pragma once
// The connection profile of the running program and whether a connection opened with it is open.

#include <QString>
#include <cstdint>

namespace lumir {

enum class NolEnumBaseServer : std::uint8_t {
    VelBaseServerMemory = 0,
    VelBaseServerFile = 1,
    VelBaseServerMySQL = 2,
    VelBaseServerMSSQL = 3,
    // The service (lumir-server) at an https:// address: the program holds no database account then. Last,
    // because the settings keep a profile's kind as this number.
    VelBaseServerService = 4,
};

// The texts the server dialog offers for each kind, in enumeration order.
QString BaseServerText(NolEnumBaseServer Kind);

struct NolRecsBaseServer {
    NolEnumBaseServer rcdServerType = NolEnumBaseServer::VelBaseServerMySQL;
    QString rcdServerName;
    QString rcdDataWare;
    QString rcdUsername;
    QString rcdPassword;
    bool rcdAuth = true;
    // The service kind: the certificate file of the authority that vouches for the service (empty: the
    // system's authorities and LUMIR_CA_FILE). rcdServerName then holds the address, https://host:port.
    QString rcdCaFile;

    friend bool operator==(const NolRecsBaseServer &, const NolRecsBaseServer &) = default;
};

// The profile every new holder starts with and the server dialog is seeded with.
NolRecsBaseServer DefaultBaseServer();

class TSarvikServer {
public:
    TSarvikServer();

    NolRecsBaseServer ServerInfo() const { return VarServer; }
    void SetServerInfo(const NolRecsBaseServer &Value) { VarServer = Value; }

    NolEnumBaseServer Server() const { return VarServer.rcdServerType; }
    void SetServer(NolEnumBaseServer Value);
    QString ServerBase() const { return VarServer.rcdServerName; }
    void SetServerBase(const QString &Value);
    QString ServerHouse() const { return VarServer.rcdDataWare; }
    void SetServerHouse(const QString &Value);
    QString ServerUser() const { return VarServer.rcdUsername; }
    void SetServerUser(const QString &Value);
    QString ServerPass() const { return VarServer.rcdPassword; }
    void SetServerPass(const QString &Value);
    bool ServerHandle() const { return VarServer.rcdAuth; }
    void SetServerHandle(bool Value);
    bool BaseLog() const { return VarLog; }
    void SetBaseLog(bool Value);

    void Assign(const TSarvikServer &Source);
    QString ServerPassSave() const { return VarServer.rcdPassword; }
    QString BaseLang() const;

private:
    void StoreText(QString &Field, const QString &Cleaned);

    NolRecsBaseServer VarServer;
    bool VarLog = false;
};

} // namespace lumir
