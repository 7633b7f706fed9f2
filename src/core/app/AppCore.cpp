#include "AppCore.h"

#include "AppTexts.h"
#include "foundation/NolCore.h"

#include <QGuiApplication>
#include <QPalette>

namespace lumir {

namespace {
QColor SystemHighlight()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // Without a GUI there is no system colour; this is the usual selection blue.
    return QColor(0x30, 0x8c, 0xc6);
}
} // namespace

TAppCore::TAppCore(std::unique_ptr<PasswordVault> Vault)
{
    m_option = std::make_unique<TSarvikOption>();
    m_option->SetOptionName(QStringLiteral("\\Software\\Vardo-Lumir"));
    m_server = std::make_unique<TSarvikServer>();
    m_server->SetServer(NolEnumBaseServer::VelBaseServerMSSQL);
    m_server->SetBaseLog(false);
    m_user = std::make_unique<TSarvikDataUser>();
    m_vault = Vault ? std::move(Vault) : std::make_unique<KeychainVault>();
    ColorBackground = SystemHighlight();
}

TAppCore::~TAppCore()
{
    m_option.reset();
    m_server.reset();
    m_user.reset();
}

bool TAppCore::UserOnline() const
{
    return m_server->BaseLog() && m_user->UserLog();
}

QString TAppCore::MainTitleText() const
{
    if (m_server->BaseLog())
        return texts::ProgramName() + QStringLiteral(" : ") + m_user->UserJob() + QStringLiteral(" - ") +
               m_user->UserFullname();
    return texts::ProgramName() + QStringLiteral(" : ") + texts::Guest();
}

QString TAppCore::ServerStatusText() const
{
    return m_server->BaseLog() ? texts::ServerConnected() : texts::ServerNotConnected();
}

QString TAppCore::UserStatusText() const
{
    return texts::UserPrefix() + (m_user->UserLog() ? m_user->UserName() : texts::Guest());
}

void TAppCore::UserLogout()
{
    m_user->Clear();
}

void TAppCore::SaveServerSettings(bool Connected)
{
    const NolRecsBaseServer p = m_server->ServerInfo();
    // A client of the service holds no database account: nothing of one is kept, here or in the keyring.
    const bool service = p.rcdServerType == NolEnumBaseServer::VelBaseServerService;
    m_option->SetSession(QStringLiteral("Server"));
    m_option->EventOptionWriteString(QStringLiteral("Server name"), TextLower(p.rcdServerName));
    m_option->EventOptionWriteString(QStringLiteral("Database"), service ? QString() : TextLower(p.rcdDataWare));
    m_option->EventOptionWriteString(QStringLiteral("User"), service ? QString() : TextLower(p.rcdUsername));
    // The settings file is readable by whoever gets the user's files; the password goes to the keyring.
    m_option->EventOptionWriteString(QStringLiteral("Password"), QString());
    m_option->EventOptionWriteBoolean(QStringLiteral("Security"), p.rcdAuth);
    // The server kind is kept too, so the program can start again with the profile that last connected.
    m_option->EventOptionWriteInteger(QStringLiteral("Kind"), int(p.rcdServerType));
    // "Server name" is kept lower-cased; a database file's path needs its own spelling back.
    m_option->EventOptionWriteString(QStringLiteral("Server path"), TextTrim(p.rcdServerName));
    m_option->EventOptionWriteBoolean(QStringLiteral("Connected"), Connected);
    // The service's authority's file is kept as typed (a path).
    if (service) {
        m_option->EventOptionWriteString(QStringLiteral("CA file"), TextTrim(p.rcdCaFile));
        return;
    }
    const QString account = VaultAccount(int(p.rcdServerType), TextLower(p.rcdServerName), TextLower(p.rcdDataWare),
                                         TextLower(p.rcdUsername));
    // As typed: a blank at either end is part of a password, and a trimmed one would never log in.
    const QString &password = p.rcdPassword;
    if (password.isEmpty())
        m_vault->Remove(account);
    else
        m_vault->Store(account, password);
}

std::optional<NolRecsBaseServer> TAppCore::LoadServerSettings()
{
    m_option->SetSession(QStringLiteral("Server"));
    if (!m_option->LookItem(QStringLiteral("Connected")) ||
        !m_option->EventOptionReadBoolean(QStringLiteral("Connected")))
        return std::nullopt;
    const int kind = m_option->EventOptionReadInteger(QStringLiteral("Kind"));
    if (kind < int(NolEnumBaseServer::VelBaseServerMemory) || kind > int(NolEnumBaseServer::VelBaseServerService))
        return std::nullopt;
    NolRecsBaseServer p;
    p.rcdServerType = NolEnumBaseServer(kind);
    p.rcdServerName = m_option->EventOptionReadString(QStringLiteral("Server path"));
    if (p.rcdServerName.isEmpty())
        p.rcdServerName = m_option->EventOptionReadString(QStringLiteral("Server name"));
    p.rcdDataWare = m_option->EventOptionReadString(QStringLiteral("Database"));
    p.rcdUsername = m_option->EventOptionReadString(QStringLiteral("User"));
    p.rcdAuth = m_option->EventOptionReadBoolean(QStringLiteral("Security"));
    if (p.rcdServerType == NolEnumBaseServer::VelBaseServerService) {
        p.rcdCaFile = m_option->LookItem(QStringLiteral("CA file"))
                          ? m_option->EventOptionReadString(QStringLiteral("CA file"))
                          : QString();
        return p;
    }
    const std::optional<QString> password = m_vault->Load(
        VaultAccount(kind, TextLower(p.rcdServerName), TextLower(p.rcdDataWare), TextLower(p.rcdUsername)));
    p.rcdPassword = password.value_or(QString());
    return p;
}

void TAppCore::SaveUserSettings(bool Remember)
{
    m_option->SetSession(QStringLiteral("User"));
    m_option->EventOptionWriteString(QStringLiteral("User name"),
                                     Remember ? m_user->UserName() : QStringLiteral("Guest"));
    m_option->EventOptionWriteBoolean(QStringLiteral("Remember"), Remember);
}

} // namespace lumir
