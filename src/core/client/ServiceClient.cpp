/*
 * Builds report stores that talk to the service over HTTPS and keeps TAppCore's user and
 * connection state in step with a service session, so captions and status lines read as after a
 * direct login.
 */
#include "ServiceClient.h"

#include "app/AppCore.h"
#include "remote/HttpsTransport.h"
#include "remote/RemoteReportStore.h"

namespace lumir {

bool IsServiceProfile(const NolRecsBaseServer &Profile)
{
    return Profile.rcdServerType == NolEnumBaseServer::VelBaseServerService;
}

std::unique_ptr<ReportStore> MakeServiceStore(TAppCore &Core, const NolRecsBaseServer &Profile)
{
    // The copy given to Core drops database, login and password, so captions never show an
    // account.
    NolRecsBaseServer shown = Profile;
    shown.rcdDataWare.clear();
    shown.rcdUsername.clear();
    shown.rcdPassword.clear();
    Core.AppServer().SetServerInfo(shown);
    // The connection counts as closed until FollowServiceSession sees a session.
    Core.AppServer().SetBaseLog(false);
    return std::make_unique<RemoteReportStore>(
        std::make_unique<HttpsTransport>(ServiceAddress(Profile), Profile.rcdCaFile));
}

QString ServiceAddress(const NolRecsBaseServer &Profile)
{
    QString address = Profile.rcdServerName.trimmed();
    // The dialog takes an address with or without its scheme; without one it is https.
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("https://"));
    return address;
}

QString ServiceCaFile(const NolRecsBaseServer &Profile)
{
    const QString own = Profile.rcdCaFile.trimmed();
    // The profile's own file wins over LUMIR_CA_FILE; both blank gives an empty name.
    return own.isEmpty() ? qEnvironmentVariable("LUMIR_CA_FILE").trimmed() : own;
}

std::unique_ptr<ReportStore> MakeServiceStore(const QString &Address, const QString &CaFile, int IdleSeconds)
{
    return std::make_unique<RemoteReportStore>(std::make_unique<HttpsTransport>(Address, CaFile, IdleSeconds));
}

QString ServiceNotDatabaseText(const QString &What, const QString &Address)
{
    return QStringLiteral("«%1» сервисээр (%2) ажиллахгүй: өгөгдлийн санг сервис өөрөө эзэмшдэг тул үүнийг "
                          "сервисийн компьютер дээр өгөгдлийн сангийн хаягаар (file:, mysql://, mssql://) "
                          "ажиллуулна уу.")
        .arg(What, Address);
}

void FollowServiceSession(TAppCore &Core, const StoreSession &Session)
{
    TSarvikDataUser &user = Core.AppUser();
    // An ended session logs out only a user who was logged in, and leaves the connection flag as
    // it was.
    if (!Session.LoggedIn) {
        if (user.UserLog())
            Core.UserLogout();
        return;
    }
    user.SetUserKey(Session.UserKey);
    user.SetUserName(Session.Name);
    user.SetUserJob(Session.Job);
    user.SetUserFullname(Session.FullName);
    // Rights become five zeros and then the service's permission, or "-" when it is negative;
    // permission 3 gives "000003".
    user.SetPermission(QStringLiteral("00000") +
                       (Session.Permission >= 0 ? QString::number(Session.Permission) : QStringLiteral("-")));
    Core.LoginOrgKey = Session.OrgKey;
    Core.LoginAimag = Session.Aimag;
    Core.LoginSoum = Session.Soum;
    Core.LoginUnitNum = Session.UnitNumber;
    Core.LoginLevel = Session.Level;
    user.SetUserLog(true);
    // A session is an answer of the service: it was reached.
    Core.AppServer().SetBaseLog(true);
}

} // namespace lumir
