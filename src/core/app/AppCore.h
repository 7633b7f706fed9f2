#pragma once
// What every window of the running program shares: the settings store, the connection profile, the
// current user, the values the user's row gives about organisation and region, and the interface
// colours; plus the small operations that turn this state into captions and status texts.
// There is exactly one TAppCore per running program; windows and the data module get it by reference.

#include "foundation/NolServer.h"
#include "foundation/NolSettings.h"
#include "foundation/NolUser.h"
#include "PasswordVault.h"

#include <QColor>
#include <QString>
#include <memory>
#include <optional>

namespace lumir {

class TAppCore {
public:
    // Creates the settings store, the profile and the user in this order and sets the start values.
    // Vault: where database passwords go; null means the operating system's keyring.
    explicit TAppCore(std::unique_ptr<PasswordVault> Vault = nullptr);
    // Destroys the settings store, the profile and the user, in this order.
    ~TAppCore();
    TAppCore(const TAppCore &) = delete;
    TAppCore &operator=(const TAppCore &) = delete;

    TSarvikOption &AppOption() { return *m_option; }
    TSarvikServer &AppServer() { return *m_server; }
    const TSarvikServer &AppServer() const { return *m_server; }
    TSarvikDataUser &AppUser() { return *m_user; }
    const TSarvikDataUser &AppUser() const { return *m_user; }
    PasswordVault &Vault() { return *m_vault; }

    // Login values, set by a successful login only.
    int LoginOrgKey = 0;
    int LoginAimag = 0;
    int LoginSoum = 0;
    int LoginUnitNum = 0;
    int LoginLevel = 4;

    // Entry windows open with last year's values beside this year's: the unit's last choice in any of them,
    // for the run only.
    bool EntryShowsPreviousYear = false;

    // Interface colours, for the run only.
    QColor ColorBackground;
    QColor ColorText = QColor(Qt::black);
    QColor ColorError = QColor(Qt::red);

    bool UserOnline() const;
    QString MainTitleText() const;
    QString ServerStatusText() const;
    QString UserStatusText() const;
    void UserLogout();

    // The remembered sections: the last profile (without its password, which goes to the keyring)
    // and the last user name. Connected marks a profile with which a connection has just opened.
    void SaveServerSettings(bool Connected = false);
    void SaveUserSettings(bool Remember);
    // The profile that last connected, with its password from the keyring; nothing when no profile
    // connected since it was last written.
    std::optional<NolRecsBaseServer> LoadServerSettings();

private:
    std::unique_ptr<TSarvikOption> m_option;
    std::unique_ptr<TSarvikServer> m_server;
    std::unique_ptr<TSarvikDataUser> m_user;
    std::unique_ptr<PasswordVault> m_vault;
};

} // namespace lumir
