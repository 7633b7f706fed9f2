// The desktop program through the service: the same main window, started on "https://127.0.0.1:PORT" (a real
// lumir-server on a copy of the demo database, its authority trusted through LUMIR_CA_FILE), logged in through
// the login dialog, opening the entry window, saving, and opening a consolidation and the overview. What the
// windows show is compared with what the same windows show when the program works on an equal copy directly,
// and what a save wrote is read in the database behind the service.
#include "DemoFixture.h"
#include "ServiceProcess.h"

#include "app/AppNORV.h"
#include "app/AppStartup.h"
#include "consolidation/ConsolidatedWindow.h"
#include "consolidation/OverviewWindow.h"
#include "consolidation/dlgViewReports.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportSelect.h"
#include "forms/dlgReportView.h"

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

QString Message(const QString &Caption, const QString &Text)
{
    return QStringLiteral("TToolMessage | ") + Caption + QStringLiteral(" | ") + Text;
}

// Every cell a table view or table widget of W shows, by name, row and column: what the user sees.
QStringList Shown(const QWidget &W)
{
    QStringList cells;
    for (const QTableView *view : W.findChildren<QTableView *>()) {
        const QAbstractItemModel *m = view->model();
        if (!m)
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                cells << QStringLiteral("%1[%2,%3]=%4")
                             .arg(view->objectName())
                             .arg(r)
                             .arg(c)
                             .arg(m->index(r, c).data().toString());
    }
    return cells;
}

// The first field of the first row of Statement on File, past the program and the service.
QVariant Past(const QString &File, const QString &Statement)
{
    QVariant v;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("past-the-service"));
        d.setDatabaseName(File);
        if (d.open()) {
            QSqlQuery q(d);
            if (q.exec(Statement) && q.next())
                v = q.value(0);
            else
                qWarning() << Statement << q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("past-the-service"));
    return v;
}

} // namespace

class ServiceWindowTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entryWindowShowsAndSavesThroughTheService();
    void consolidationAndOverviewShowWhatTheDirectProgramShows();
    void aConfirmedReportIsRefusedThroughTheService();

private:
    // One program, on the service or directly on its own copy of the demo.
    struct Side {
        std::unique_ptr<TAppCore> Core;
        std::unique_ptr<LumirProgram> Program;
        QAction *Action(const char *Name) { return Program->MainWindow().findChild<QAction *>(QLatin1String(Name)); }
        template <typename T> T *ActiveChild()
        {
            QMdiSubWindow *s = Program->MainWindow().MdiArea()->activeSubWindow();
            return s ? qobject_cast<T *>(s->widget()) : nullptr;
        }
        // Through the login dialog, as a user logs in.
        bool LogIn(const QString &Name)
        {
            ModalScript script;
            script.On(QStringLiteral("TToolLogin"), LoginAs(Name, DemoPassword(Name)));
            Action("ActionFileUser")->trigger();
            return Core->AppUser().UserLog();
        }
        TEntryReportWin *OpenEntry(int Key)
        {
            ModalScript script;
            script.On(QStringLiteral("TWindowReportSelect"), [Key](QDialog &D) {
                static_cast<TWindowReportSelect &>(D).Locate(Key);
                return int(ModalOk);
            });
            Action("ActionReportEntry")->trigger();
            return ActiveChild<TEntryReportWin>();
        }
    };
    static void Start(Side &S, const NolRecsBaseServer &Profile)
    {
        S.Core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
        S.Program = std::make_unique<LumirProgram>(*S.Core, StartProfile{Profile, 2021});
        S.Program->MainWindow().show();
    }
    static void Stop(Side &S)
    {
        if (S.Program)
            for (QMdiSubWindow *w : S.Program->MainWindow().MdiArea()->subWindowList())
                if (auto *entry = qobject_cast<TEntryReportWin *>(w->widget()))
                    entry->setWindowModified(false);
        S.Program.reset();
        S.Core.reset();
    }

    QTemporaryDir m_dir;
    QString m_demo, m_direct;
    std::unique_ptr<ServiceProcess> m_service;
    Side m_through, m_beside;
};

void ServiceWindowTests::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_demo = m_dir.filePath(QStringLiteral("demo.db"));
    BuildDemoFile(m_demo);
}

void ServiceWindowTests::init()
{
    // Both programs on fresh copies of one demo: what one test saves, the next does not see.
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
    const DsnResult address = ParseDsn(m_service->Url());
    QVERIFY2(address.Ok, qPrintable(address.Error));
    Start(m_through, address.Profile);
    Start(m_beside, FileProfile(m_direct));
}

void ServiceWindowTests::cleanup()
{
    Stop(m_through);
    Stop(m_beside);
    if (m_service && m_service->Ready()) {
        QCOMPARE(m_service->Stop(), 0);
    }
    m_service.reset();
}

void ServiceWindowTests::entryWindowShowsAndSavesThroughTheService()
{
    const QString unit = QStringLiteral("enkh.elit");
    QVERIFY(m_through.LogIn(unit));
    QVERIFY(m_beside.LogIn(unit));
    TEntryReportWin *through = m_through.OpenEntry(1);
    TEntryReportWin *beside = m_beside.OpenEntry(1);
    QVERIFY(through && beside);
    QCOMPARE(through->windowTitle(), beside->windowTitle());
    const QStringList shown = Shown(*through);
    QVERIFY(shown.size() >= 6 * 5);
    QCOMPARE(shown, Shown(*beside));
    // The stored value the window shows is the database's (row 2, column 5: 12083 in the demo).
    QCOMPARE(through->ValueGrid()->model()->index(1, 6).data().toString(), QStringLiteral("12083"));

    // A value typed and saved: with an error (row 1, column 4 is the sum of columns 2 and 3), which the
    // service's check finds as the direct one does.
    const int audits = Past(m_service->DatabaseFile(), QStringLiteral("select count(*) from LUMIRAUDIT")).toInt();
    QAbstractItemModel *m = through->ValueGrid()->model();
    QVERIFY(m->setData(m->index(0, 5), QStringLiteral("5")));
    ModalScript script;
    QVERIFY(through->ActionSaveToServer());
    QCOMPARE(script.Shown,
             QStringList{Message(QStringLiteral("Хадгалах"), QStringLiteral("Хадгалав. Алдааг засна уу."))});
    QVERIFY(!through->Modified());
    const QString file = m_service->DatabaseFile();
    QCOMPARE(Past(file, QStringLiteral("select Column0004 from RF000001 where USERKEY='61049905001' and "
                                       "REPORTYEAR=2021 and TITLENUM=1"))
                 .toInt(),
             5);
    QCOMPARE(Past(file, QStringLiteral("select REPORTVALID from LUMIRSTATUS where USERKEY='61049905001' and "
                                       "REPORTKEY=1"))
                 .toInt(),
             2);
    // The audit row is the service's, with the user it authenticated.
    QCOMPARE(Past(file, QStringLiteral("select count(*) from LUMIRAUDIT")).toInt(), audits + 1);
    QCOMPARE(Past(file, QStringLiteral("select USERKEY from LUMIRAUDIT order by rowid desc limit 1")).toString(),
             QStringLiteral("61049905001"));

    // Closed and opened again, the window shows what was saved.
    through->parentWidget()->close();
    QCoreApplication::processEvents();
    through = m_through.OpenEntry(1);
    QVERIFY(through);
    QCOMPARE(through->ValueGrid()->model()->index(0, 5).data().toString(), QStringLiteral("5"));
}

void ServiceWindowTests::consolidationAndOverviewShowWhatTheDirectProgramShows()
{
    for (Side *s : {&m_through, &m_beside})
        QVERIFY(s->LogIn(QStringLiteral("orkhon")));
    // The consolidation of form 1 by region, as F5 gives it.
    QString results[2];
    QStringList wrong[2];
    int i = 0;
    for (Side *s : {&m_through, &m_beside}) {
        ModalScript script;
        script.On(QStringLiteral("TWindowReportNameView"), [](QDialog &D) {
            static_cast<TWindowReportNameView &>(D).Locate(1);
            return int(ModalOk);
        });
        script.On(QStringLiteral("TWindowReportCalc"), [](QDialog &D) {
            D.findChild<QWidget *>(QStringLiteral("RadioReport"))->findChildren<QRadioButton *>().at(1)->click();
            return int(ModalOk);
        });
        script.On(QStringLiteral("TToolErrorText"), [&](QDialog &D) {
            for (QListWidget *l : D.findChildren<QListWidget *>())
                for (int k = 0; k < l->count(); ++k)
                    wrong[i] << l->item(k)->text();
            return int(ModalOk);
        });
        s->Action("ActionReportCalc")->trigger();
        auto *w = s->ActiveChild<TTotalReportWin>();
        QVERIFY(w);
        results[i] = w->Result().Csv();
        ++i;
    }
    QVERIFY(!results[0].isEmpty());
    QCOMPARE(results[0], results[1]);
    QCOMPARE(wrong[0], wrong[1]);
    QVERIFY(!wrong[0].isEmpty()); // uurkhaichin's report with errors was left out, and said so

    // The overview (F8): every table it shows.
    QStringList overview[2];
    i = 0;
    for (Side *s : {&m_through, &m_beside}) {
        s->Action("ActionReportOverview")->trigger();
        auto *w = s->ActiveChild<TSubmissionOverviewWin>();
        QVERIFY(w);
        overview[i++] = Shown(*w);
    }
    QVERIFY(overview[0].size() > 10);
    QCOMPARE(overview[0], overview[1]);
}

void ServiceWindowTests::aConfirmedReportIsRefusedThroughTheService()
{
    // erdmin's report of form 1 is confirmed: the window opens it read-only, and a save sent anyway is refused
    // by the service with the sentence the direct program says.
    QVERIFY(m_through.LogIn(QStringLiteral("erdmin")));
    QVERIFY(m_beside.LogIn(QStringLiteral("erdmin")));
    TEntryReportWin *through = m_through.OpenEntry(1);
    TEntryReportWin *beside = m_beside.OpenEntry(1);
    QVERIFY(through && beside);
    QCOMPARE(Shown(*through), Shown(*beside));
    const QVariant before = Past(m_service->DatabaseFile(), QStringLiteral("select count(*) from LUMIRAUDIT"));
    QStringList said[2];
    int i = 0;
    for (TEntryReportWin *w : {through, beside}) {
        ModalScript script;
        w->ActionSaveToServer();
        said[i++] = script.Shown;
    }
    QCOMPARE(said[0], said[1]);
    QCOMPARE(Past(m_service->DatabaseFile(), QStringLiteral("select count(*) from LUMIRAUDIT")), before);
}

QTEST_MAIN(ServiceWindowTests)
#include "test_service_windows.moc"
