#pragma once
// lumir-cli started as a separate process, as a script starts it: its settings and data folders inside a
// test's scratch folder, no terminal to ask a password on, the user's password (when given) in
// LUMIR_USER_PASSWORD, and Input (when given) on standard input.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "ServiceProcess.h"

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
                        const QByteArray &Input = QByteArray(), const QList<QPair<QString, QString>> &Env = {})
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
    for (const auto &[name, value] : Env)
        env.insert(name, value);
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

// The two ways a command reaches the database: directly on the file, or through the service (lumir-server on
// the same file, --database https://..., its authority in LUMIR_CA_FILE).
enum class CliMode { Direct, Service };

inline std::string CliModeName(const testing::TestParamInfo<CliMode> &Info)
{
    return Info.param == CliMode::Direct ? "Direct" : "Service";
}

// Where a suite's commands go, by its mode. Through the service, every command runs twice: first directly on a
// twin of the database (a copy made when the service started), then through the service on the database
// itself; the two must give the same exit code and byte for byte the same standard output and error, and the
// twin stays the database's equal as long as they do. What the suite then checks, it checks on the service's
// answer and in the database behind the service.
class CliTarget {
public:
    // File: the demo database the suite has made (directly: db init and db demo stay the administrator's).
    CliTarget(CliMode Mode, const QString &File) : m_mode(Mode), m_file(File)
    {
        if (Mode == CliMode::Direct)
            return;
        m_twin = File + QStringLiteral(".direct");
        QFile::remove(m_twin);
        if (!QFile::copy(File, m_twin)) {
            m_error = QStringLiteral("cannot copy ") + File;
            return;
        }
        ServiceOptions options;
        options.Database = File;
        m_service = std::make_unique<ServiceProcess>(options);
        m_error = m_service->Error();
    }
    bool Ready() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    CliMode Mode() const { return m_mode; }
    // The file the suite reads and writes past the program: the one behind the service in its mode.
    QString File() const { return m_file; }
    // The files a change made past the program goes to: through the service the twin too, so that it stays the
    // database's equal.
    QStringList Files() const { return m_twin.isEmpty() ? QStringList{m_file} : QStringList{m_file, m_twin}; }
    // The --database value of the mode.
    QString Database() const { return m_mode == CliMode::Direct ? QStringLiteral("file:") + m_file : m_service->Url(); }

    CliResult Run(const QTemporaryDir &Home, const QStringList &Args, const QString &Password = QString(),
                  const QByteArray &Input = QByteArray()) const
    {
        if (m_mode == CliMode::Direct)
            return RunCli(Home, QStringList{QStringLiteral("--database"), Database()} + Args, Password, Input);
        const CliResult direct = RunCli(
            Home, QStringList{QStringLiteral("--database"), QStringLiteral("file:") + m_twin} + Args, Password, Input);
        const qsizetype logged = m_service->Log().size();
        const CliResult served = RunCli(Home, QStringList{QStringLiteral("--database"), Database()} + Args, Password,
                                        Input, {{QStringLiteral("LUMIR_CA_FILE"), m_service->CaFile()}});
        const std::string command = Args.join(QLatin1Char(' ')).toStdString();
        // It went through the service (which logs every request) unless it was refused before asking anything.
        if (served.Status == 0) {
            EXPECT_GT(m_service->Log().size(), logged) << "not through the service: " << command;
        }
        EXPECT_EQ(served.Status, direct.Status) << "through the service: " << command;
        EXPECT_EQ(Untimed(served.Out).toStdString(), Untimed(direct.Out).toStdString())
            << "through the service: " << command;
        EXPECT_EQ(Untimed(served.Err).toStdString(), Untimed(direct.Err).toStdString())
            << "through the service: " << command;
        return served;
    }

    // Text with the clock's times of this run ("2021-06-01 10:15", with seconds or not) written as <time>: the
    // twin and the service act a moment apart, so an audit row or a confirmation names its own second. Only the
    // time is set aside; a time missing on one side still differs.
    static QString Untimed(QString Text)
    {
        static const QRegularExpression time(
            QStringLiteral("\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?"));
        return Text.replace(time, QStringLiteral("<time>"));
    }

private:
    CliMode m_mode;
    QString m_file, m_twin, m_error;
    std::unique_ptr<ServiceProcess> m_service;
};

} // namespace lumir::test
