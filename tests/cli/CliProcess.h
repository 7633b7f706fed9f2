#pragma once
// lumir-cli started as a separate process, as a script starts it: its settings and data folders inside a
// test's scratch folder, no terminal to ask a password on, the user's password (when given) in
// LUMIR_USER_PASSWORD, and Input (when given) on standard input.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumir::test {

struct CliResult {
    int Status = -1;
    QString Out, Err;
};

// The tests start processes, which wants an application object.
inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "test_cli";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline CliResult RunCli(const QTemporaryDir &Home, const QStringList &Args, const QString &Password = QString(),
                        const QByteArray &Input = QByteArray())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Home.filePath(QStringLiteral("data")));
    // Windows' roaming and local folders too: the program's files of its user stay in the scratch folder.
    env.insert(QStringLiteral("APPDATA"), Home.filePath(QStringLiteral("AppData/Roaming")));
    env.insert(QStringLiteral("LOCALAPPDATA"), Home.filePath(QStringLiteral("AppData/Local")));
    env.remove(QStringLiteral("LUMIR_USER_PASSWORD"));
    if (!Password.isNull())
        env.insert(QStringLiteral("LUMIR_USER_PASSWORD"), Password);
    p.setProcessEnvironment(env);
    if (Input.isNull())
        p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral(LUMIR_CLI_PATH), Args);
    if (!Input.isNull()) {
        p.write(Input);
        p.closeWriteChannel();
    }
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Runs Statement on an SQLite file past the program (a connection of its own, gone afterwards); the first column
// of its rows, each followed by a new line. A statement that fails is a test failure.
inline QString SqliteColumn(const QString &File, const QString &Statement)
{
    const QString connection = QStringLiteral("past-the-program");
    QString joined;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        d.setDatabaseName(File);
        EXPECT_TRUE(d.open());
        QSqlQuery q(d);
        EXPECT_TRUE(q.exec(Statement)) << Statement.toStdString();
        while (q.next())
            joined += q.value(0).toString() + QLatin1Char('\n');
    }
    QSqlDatabase::removeDatabase(connection);
    return joined;
}

// A suite on the demo database: the demo is made once by lumir-cli itself, and every test works on its own copy
// of it (File, in the test's scratch folder Home).
class DemoCopyTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureCoreApplication();
        demo = new QTemporaryDir;
        for (const char *step : {"init", "demo"}) {
            const CliResult made = RunCli(*demo, {QStringLiteral("db"), QString::fromLatin1(step),
                                                  QStringLiteral("--database=file:") + DemoFile()});
            ASSERT_EQ(made.Status, 0) << made.Err.toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }
    static QString DemoFile() { return demo->filePath(QStringLiteral("demo.db")); }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        file = home.filePath(QStringLiteral("lumir.db"));
        ASSERT_TRUE(QFile::copy(DemoFile(), file));
    }

    QTemporaryDir home;
    QString file;
    static inline QTemporaryDir *demo = nullptr;
};

} // namespace lumir::test
