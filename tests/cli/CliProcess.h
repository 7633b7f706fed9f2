#pragma once
// lumir-cli started as a separate process, as a script starts it: its settings and data folders inside a
// test's scratch folder, no terminal to ask a password on, the user's password (when given) in
// LUMIR_USER_PASSWORD, and Input (when given) on standard input.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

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

} // namespace lumir::test
