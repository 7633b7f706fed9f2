#pragma once
// Database passwords never go into the settings file: they are kept in the operating system's keyring
// (Secret Service or KWallet on Linux, Credential Manager on Windows). Where no keyring answers, a
// password is simply not kept.

#include <QString>
#include <optional>

namespace lumir {

class PasswordVault {
public:
    virtual ~PasswordVault() = default;
    // True when the keyring took the password.
    virtual bool Store(const QString &Account, const QString &Password) = 0;
    virtual std::optional<QString> Load(const QString &Account) = 0;
    virtual void Remove(const QString &Account) = 0;
};

// The operating system's keyring: the Credential Manager on Windows, elsewhere QtKeychain, which needs a
// running QCoreApplication; without one, or without a keyring service, every call answers "not kept".
class KeychainVault final : public PasswordVault {
public:
    explicit KeychainVault(QString service = QStringLiteral("Vardo-Lumir"));
    bool Store(const QString &Account, const QString &Password) override;
    std::optional<QString> Load(const QString &Account) override;
    void Remove(const QString &Account) override;

private:
    QString m_service;
};

// Keeps nothing: for tools, benchmarks and tests that must never touch the user's keyring.
class NoVault final : public PasswordVault {
public:
    bool Store(const QString &, const QString &) override { return false; }
    std::optional<QString> Load(const QString &) override { return std::nullopt; }
    void Remove(const QString &) override {}
};

// The keyring account name of a server profile: kind, server, database and login identify it.
QString VaultAccount(int ServerKind, const QString &Server, const QString &Database, const QString &User);

} // namespace lumir
