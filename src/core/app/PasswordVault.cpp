#include "PasswordVault.h"

namespace lumir {

QString VaultAccount(int ServerKind, const QString &Server, const QString &Database, const QString &User)
{
    return QStringLiteral("%1|%2|%3|%4").arg(ServerKind).arg(Server, Database, User);
}

} // namespace lumir

// Elsewhere than Windows, the keyring is reached through QtKeychain (Secret Service or KWallet).
#ifndef Q_OS_WIN
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace lumir {

namespace {
// Runs a keychain job to its end; a keyring that does not answer within a few seconds counts as absent.
bool RunJob(QKeychain::Job &job)
{
    if (!QCoreApplication::instance())
        return false;
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    return finished && job.error() == QKeychain::NoError;
}
} // namespace

KeychainVault::KeychainVault(QString service) : m_service(std::move(service)) {}

bool KeychainVault::Store(const QString &Account, const QString &Password)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setInsecureFallback(false);
    job.setKey(Account);
    job.setTextData(Password);
    return RunJob(job);
}

std::optional<QString> KeychainVault::Load(const QString &Account)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setInsecureFallback(false);
    job.setKey(Account);
    if (!RunJob(job))
        return std::nullopt;
    return job.textData();
}

void KeychainVault::Remove(const QString &Account)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setInsecureFallback(false);
    job.setKey(Account);
    RunJob(job);
}

} // namespace lumir
#endif
