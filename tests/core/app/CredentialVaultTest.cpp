// The Credential Manager behind the keyring vault on Windows (under Wine in the cross-built suite). Elsewhere
// the vault is QtKeychain's, which needs a desktop keyring service and is checked by hand.
#include "app/PasswordVault.h"

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
using namespace lumir;

TEST(CredentialVault, StoresReadsReplacesAndRemovesAPassword)
{
    KeychainVault vault(QStringLiteral("Vardo-Lumir-test"));
    const QString account =
        VaultAccount(1, QStringLiteral("сервер.local"), QStringLiteral("lumir"), QStringLiteral("Бат-Өлзий"));
    vault.Remove(account);
    EXPECT_FALSE(vault.Load(account).has_value());

    ASSERT_TRUE(vault.Store(account, QStringLiteral("Нууц үг Өү 1")));
    EXPECT_EQ(vault.Load(account).value_or(QString()), QStringLiteral("Нууц үг Өү 1"));
    ASSERT_TRUE(vault.Store(account, QStringLiteral("шинэ")));
    EXPECT_EQ(vault.Load(account).value_or(QString()), QStringLiteral("шинэ"));
    // Another service's entry of the same account is another credential.
    EXPECT_FALSE(KeychainVault(QStringLiteral("Vardo-Lumir-other")).Load(account).has_value());

    vault.Remove(account);
    EXPECT_FALSE(vault.Load(account).has_value());
}
#endif
