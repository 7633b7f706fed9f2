#pragma once
// Shared helpers of the data-layer tests: an application object, private settings folders, a keyring kept
// in memory, and one fresh database per test on SQLite or on the MariaDB server the test script started.

#include "app/AppCore.h"
#include "app/PasswordVault.h"
#include "data/AppDATA.h"
#include "foundation/NolServer.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace lumir::test {

// Driver plugins and the keyring need an application object; settings go to a folder of this process.
void EnsureApp();

QSqlQuery Exec(QSqlDatabase &Db, const QString &Text);

class MemoryVault : public PasswordVault {
public:
    bool Store(const QString &Account, const QString &Password) override
    {
        (*m_store)[Account] = Password;
        return true;
    }
    std::optional<QString> Load(const QString &Account) override
    {
        if (!m_store->contains(Account))
            return std::nullopt;
        return m_store->value(Account);
    }
    void Remove(const QString &Account) override { m_store->remove(Account); }
    // Vaults made from one another share their passwords, like one keyring seen by two program runs.
    std::shared_ptr<QHash<QString, QString>> m_store = std::make_shared<QHash<QString, QString>>();
};

enum class Engine { SQLite, MariaDB };
std::string EngineName(const testing::TestParamInfo<Engine> &Info);

// A direct connection to a profile's database for the tests' own reading, under a name of its own.
QSqlDatabase DirectConnection(const NolRecsBaseServer &Profile, Engine Kind, const QString &Name);
// The first field of the first row of a statement; -1 (and a failure) when it cannot be read.
int Scalar(QSqlDatabase &Db, const QString &Statement);

// The MariaDB server of the test script, as a profile without database; nullopt when none runs. When the
// server is required (CI) and missing, the current test fails; otherwise the caller skips.
std::optional<NolRecsBaseServer> MariaDbServer();
bool MariaDbRequired();

// A database that lives as long as the object: an SQLite file in a temporary folder, or a database of its
// own on the MariaDB server, dropped at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(Engine Kind);
    ~ScratchDatabase();
    bool Ready() const { return m_ready; }
    const NolRecsBaseServer &Profile() const { return m_profile; }
    // A direct connection for the tests' own checks, beside the data module's.
    QSqlDatabase Direct();

private:
    bool m_ready = false;
    Engine m_kind;
    NolRecsBaseServer m_profile;
    QTemporaryDir m_dir;
    QString m_connection;
};

// A data module of the working year 2021 on a fresh scratch database of the test's engine, with the fixed
// tables made. A derived SetUp calls this one first and returns when it skipped or failed.
class DataModuleTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    bool NoDatabase() const { return IsSkipped() || HasFatalFailure(); }
    // One row written through the data module, as the program writes it.
    void Insert(const QString &Table, const QStringList &Fields, const QVariantList &Values);
    void Insert(const QString &Table, std::initializer_list<const char *> Fields, const QVariantList &Values);

    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<TAppCore> core;
    std::unique_ptr<TAppDB> db;
};

} // namespace lumir::test

// gtest prints QStrings readably.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}
QT_END_NAMESPACE

// Skips (or, where the server is required, fails) a test whose scratch database could not be made.
#define LUMIR_REQUIRE_DATABASE(Scratch)                                                                                \
    do {                                                                                                               \
        if (!(Scratch).Ready()) {                                                                                      \
            if (::lumir::test::MariaDbRequired())                                                                      \
                FAIL() << "MariaDB server required (CI=true) but not reachable";                                       \
            GTEST_SKIP() << "no MariaDB server for the tests (LUMIR_TEST_MYSQL_DSN)";                                  \
        }                                                                                                              \
    } while (0)
