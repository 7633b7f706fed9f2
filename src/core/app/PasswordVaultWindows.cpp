// On Windows the keyring is the Credential Manager, reached directly through advapi32: one generic
// credential per server profile, named "<service>/<account>", kept for this user on this machine.
#include "PasswordVault.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <wincred.h> // needs the types of windows.h

namespace lumir {

namespace {
std::wstring TargetName(const QString &Service, const QString &Account)
{
    return (Service + QLatin1Char('/') + Account).toStdWString();
}
} // namespace

KeychainVault::KeychainVault(QString service) : m_service(std::move(service)) {}

bool KeychainVault::Store(const QString &Account, const QString &Password)
{
    std::wstring target = TargetName(m_service, Account);
    std::wstring user = Account.toStdWString();
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // The secret is stored as UTF-16, without a terminating zero.
    credential.CredentialBlobSize = DWORD(Password.size() * sizeof(char16_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<QChar *>(Password.constData()));
    return CredWriteW(&credential, 0) != FALSE;
}

std::optional<QString> KeychainVault::Load(const QString &Account)
{
    const std::wstring target = TargetName(m_service, Account);
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    const QString password = QString::fromUtf16(reinterpret_cast<const char16_t *>(credential->CredentialBlob),
                                                qsizetype(credential->CredentialBlobSize / sizeof(char16_t)));
    CredFree(credential);
    return password;
}

void KeychainVault::Remove(const QString &Account)
{
    const std::wstring target = TargetName(m_service, Account);
    CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0);
}

} // namespace lumir
#endif
