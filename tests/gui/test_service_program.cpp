// The desktop program's start-up and connection settings with the service (a real lumir-server on a copy of
// the demo, its authority trusted through LUMIR_CA_FILE): started on https://, the main window's status line and
// caption show the service's session as they show a direct login; the profile it remembers holds no database
// account, in the settings or the keyring; and the connection dialog moves the program from its database to the
// service and back, each time working on the store of the new kind.
#include "DemoFixture.h"
#include "ServiceProcess.h"

#include "app/AppNORV.h"
#include "app/AppStartup.h"
#include "app/AppTexts.h"
#include "store/ReportStore.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

// A keyring that tells what was put into it.
class SeenVault final : public PasswordVault {
public:
    explicit SeenVault(QStringList &Stored) : m_stored(Stored) {}
    bool Store(const QString &Account, const QString &Password) override
    {
        m_stored << Account + QLatin1Char('=') + Password;
        return true;
    }
    std::optional<QString> Load(const QString &) override { return std::nullopt; }
    void Remove(const QString &) override {}

private:
    QStringList &m_stored;
};

QString Panel(LumirProgram &Program, int Index)
{
    return Program.MainWindow().findChild<QLabel *>(QStringLiteral("MasterStatusPanel%1").arg(Index))->text();
}

bool LogIn(LumirProgram &Program, TAppCore &Core, const QString &Name)
{
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), LoginAs(Name, DemoPassword(Name)));
    Program.MainWindow().findChild<QAction *>(QStringLiteral("ActionFileUser"))->trigger();
    return Core.AppUser().UserLog();
}

// The connection dialog answered with Kind and Address (a service's address or a database file).
void ChooseConnection(LumirProgram &Program, NolEnumBaseServer Kind, const QString &Address)
{
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *kind = D.findChild<QComboBox *>(QStringLiteral("EntryServer"));
            kind->setFocus();
            kind->setCurrentIndex(int(Kind));
            QTest::keyClick(kind, Qt::Key_Tab);
            D.findChild<QLineEdit *>(QStringLiteral("EntryBaseServer"))->setText(Address);
            QTest::keyClick(D.findChild<QPushButton *>(QStringLiteral("BttnLogin")), Qt::Key_Return);
        });
    });
    Program.MainWindow().findChild<QAction *>(QStringLiteral("ActionFileServer"))->trigger();
}

} // namespace

class ServiceProgramTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startedOnTheServiceItShowsTheSessionAndKeepsNoAccount();
    void theConnectionDialogMovesTheProgramToTheServiceAndBack();

private:
    QTemporaryDir m_dir;
    QString m_demo, m_direct;
    std::unique_ptr<ServiceProcess> m_service;
};

void ServiceProgramTests::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_demo = m_dir.filePath(QStringLiteral("demo.db"));
    BuildDemoFile(m_demo);
}

void ServiceProgramTests::init()
{
    const QString served = m_dir.filePath(QStringLiteral("served.db"));
    m_direct = m_dir.filePath(QStringLiteral("direct.db"));
    for (const QString &f : {served, m_direct}) {
        QFile::remove(f);
        QVERIFY(QFile::copy(m_demo, f));
    }
    ServiceOptions options;
    options.Database = served;
    m_service = std::make_unique<ServiceProcess>(options);
    LUMIR_QREQUIRE_SERVICE(*m_service);
    qputenv("LUMIR_CA_FILE", m_service->CaFile().toUtf8());
}

void ServiceProgramTests::cleanup()
{
    if (m_service && m_service->Ready()) {
        QCOMPARE(m_service->Stop(), 0);
    }
    m_service.reset();
}

void ServiceProgramTests::startedOnTheServiceItShowsTheSessionAndKeepsNoAccount()
{
    QStringList stored;
    {
        TAppCore core(std::make_unique<SeenVault>(stored));
        LumirProgram program(core, StartProfile{ParseDsn(m_service->Url()).Profile, 2021});
        program.MainWindow().show();
        QVERIFY(program.ThroughService());
        QVERIFY(!program.DatabaseStore());
        QCOMPARE(Panel(program, 1), texts::ServerNotConnected());

        QVERIFY(LogIn(program, core, QStringLiteral("enkh.elit")));
        QVERIFY(program.Store().Session().LoggedIn);
        QCOMPARE(Panel(program, 1), texts::ServerConnected());
        QCOMPARE(Panel(program, 2), texts::UserPrefix() + QStringLiteral("enkh.elit"));
        QVERIFY2(
            program.MainWindow().windowTitle().endsWith(QStringLiteral(" : Энх-элит хувийн эмнэлэг - Нарантуяа Сүхээ")),
            qPrintable(program.MainWindow().windowTitle()));
    }
    QVERIFY2(stored.isEmpty(), qPrintable(stored.join(QLatin1Char(' '))));
    // The next start finds the service as the profile that last connected, with nothing of an account.
    TAppCore next(std::make_unique<SeenVault>(stored));
    const std::optional<NolRecsBaseServer> last = next.LoadServerSettings();
    QVERIFY(last);
    QCOMPARE(last->rcdServerType, NolEnumBaseServer::VelBaseServerService);
    QCOMPARE(last->rcdServerName, m_service->Url());
    QVERIFY(last->rcdDataWare.isEmpty() && last->rcdUsername.isEmpty() && last->rcdPassword.isEmpty());
}

void ServiceProgramTests::theConnectionDialogMovesTheProgramToTheServiceAndBack()
{
    QStringList stored;
    TAppCore core(std::make_unique<SeenVault>(stored));
    LumirProgram program(core, StartProfile{FileProfile(m_direct), 2021});
    program.MainWindow().show();
    QVERIFY(!program.ThroughService());

    ChooseConnection(program, NolEnumBaseServer::VelBaseServerService, m_service->Url().mid(8)); // without https://
    QVERIFY(program.ThroughService());
    QVERIFY(LogIn(program, core, QStringLiteral("orkhon")));
    QCOMPARE(program.Store().Session().Name, QStringLiteral("orkhon"));
    // What the session does goes to the service's database: the statistician's scope is read there.
    QVERIFY(!program.Store().Regions().empty());
    QVERIFY(m_service->Log().contains(QStringLiteral("orkhon")));

    ChooseConnection(program, NolEnumBaseServer::VelBaseServerFile, m_direct);
    QVERIFY(!program.ThroughService());
    QVERIFY(program.DatabaseStore());
    QVERIFY(!core.AppUser().UserLog()); // a new connection starts without a user
    QVERIFY(LogIn(program, core, QStringLiteral("enkh.elit")));
    QCOMPARE(program.Store().Session().Name, QStringLiteral("enkh.elit"));
    QVERIFY(!m_service->Log().contains(QStringLiteral("enkh.elit")));
}

QTEST_MAIN(ServiceProgramTests)
#include "test_service_program.moc"
