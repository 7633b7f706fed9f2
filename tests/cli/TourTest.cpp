// lumir-cli tour on the demo database, run as a user runs it.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Tour : public testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_cli";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        ASSERT_TRUE(home.isValid());
        dsn = QStringLiteral("file:") + home.filePath(QStringLiteral("lumir.db"));
    }

    int Run(const QStringList &Args, QString &Out)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMIR_CLI_PATH), Args);
        p.waitForFinished(300000);
        Out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }

    QTemporaryDir home;
    QString dsn;
};

TEST_F(Tour, LogsInAsUnitThenStatisticianWithStatusTexts)
{
    QString out;
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("demo")}, out), 0)
        << out.toStdString();
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("tour")}, out), 0) << out.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'));
    const auto at = [&](const QString &Line) { return lines.indexOf(Line); };
    const qsizetype before = at(QStringLiteral("  Сервер: Холбогдоогүй.  Хэрэглэгч: Зочин"));
    const qsizetype unit = at(QStringLiteral("  Сервер: Холбогдсон.  Хэрэглэгч: orkhon.ne"));
    const qsizetype statistician = at(QStringLiteral("  Сервер: Холбогдсон.  Хэрэглэгч: orkhon"));
    EXPECT_GE(before, 0) << out.toStdString();
    EXPECT_GT(unit, before) << out.toStdString();
    EXPECT_GT(statistician, unit) << out.toStdString();
    EXPECT_EQ(
        lines.value(unit + 1),
        QStringLiteral("  Vardo-Lumir Тайлангийн систем v2021 : Орхон аймгийн нэгдсэн эмнэлэг - Бат-Эрдэнэ Болд"));
}

TEST_F(Tour, WithoutDemoDataSaysSoAndFails)
{
    QString out;
    ASSERT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("db"), QStringLiteral("init")}, out), 0);
    EXPECT_EQ(Run({QStringLiteral("--database"), dsn, QStringLiteral("tour")}, out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("Нэвтэрч чадсангүй: orkhon.ne"))) << out.toStdString();
}

} // namespace
