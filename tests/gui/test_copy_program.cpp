// The desktop program and a unit's copy, with the real lumir-server (TLS, its authority trusted through
// LUMIR_CA_FILE) as the copy's source: logged in through the service, "Хуулбар татах" writes the copy; the program
// opened on the copy's file says so in its caption and status bar and enables "Илгээх" once the service answers;
// the unit types into the entry window and saves on the copy while someone changes the same two cells on the
// server; the push reports the conflict; the conflict window shows those two cells marked, opens the entry
// window to edit, and the unit keeps its own values (stored on the server by the next push) or takes the
// server's (the copy then holds them and the service's conflict is closed). A service that stops answering
// disables "Илгээх" again.
#include "DemoFixture.h"
#include "ServiceProcess.h"

#include "app/AppNORV.h"
#include "app/AppStartup.h"
#include "client/ServiceClient.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportSelect.h"
#include "offline/ConflictWindow.h"
#include "store/ReportStore.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

const QString Unit = QStringLiteral("enkh.elit");
constexpr int Form = 1;

QAction *Action(LumirProgram &Program, const char *Name)
{
    return Program.MainWindow().findChild<QAction *>(QLatin1String(Name));
}

bool LogIn(LumirProgram &Program, TAppCore &Core)
{
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit, DemoPassword(Unit)));
    Action(Program, "ActionFileUser")->trigger();
    return Core.AppUser().UserLog();
}

ReportInfo FormInfo(ReportStore &Store)
{
    for (const UnitForm &f : Store.UnitForms())
        if (f.Info.Key() == Form)
            return f.Info;
    qFatal("the unit has no form %d", Form);
    return {};
}

EntryGrid Values(ReportStore &Store, const ReportInfo &Info)
{
    const std::optional<StoredReport> r = Store.ReadReport(Info);
    return r ? r->Values : EntryGrid(Info.Row(), Info.Column());
}

// With LUMIR_SHOTS_DIR set, keeps a picture of W there to look at.
void Shot(QWidget &W, const QString &Name)
{
    const QString shots = qEnvironmentVariable("LUMIR_SHOTS_DIR");
    if (!shots.isEmpty())
        QVERIFY(QDir().mkpath(shots) && W.grab().save(QDir(shots).filePath(Name + QStringLiteral(".png"))));
}

// The cells where two grids of one form differ, as (row, column) from 1.
std::vector<std::pair<int, int>> Differing(const EntryGrid &A, const EntryGrid &B)
{
    std::vector<std::pair<int, int>> out;
    for (int r = 1; r <= A.Rows(); ++r)
        for (int c = 1; c <= A.Columns(); ++c)
            if (A.Cell(r, c) != B.Cell(r, c))
                out.emplace_back(r, c);
    return out;
}

} // namespace

class CopyProgramTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pulledEditedSentAndChosen_data();
    void pulledEditedSentAndChosen();
    void aCopyOfADatabaseIsNotSentFromHere();
    void aStatisticsUserPullsNoCopy();
    void aRefreshSaysWhatItKept();

private:
    // The program logged in through the service pulls the unit's copy into File; Said receives its message.
    void PullThroughTheService(const QString &File, QString *Said = nullptr);

    QTemporaryDir m_dir;
    std::unique_ptr<ServiceProcess> m_service;
};

void CopyProgramTests::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void CopyProgramTests::init()
{
    m_service = std::make_unique<ServiceProcess>();
    LUMIR_QREQUIRE_SERVICE(*m_service);
    qputenv("LUMIR_CA_FILE", m_service->CaFile().toUtf8());
}

void CopyProgramTests::cleanup()
{
    if (m_service && m_service->Ready()) {
        QCOMPARE(m_service->Stop(), 0);
    }
    m_service.reset();
}

void CopyProgramTests::PullThroughTheService(const QString &File, QString *Said)
{
    TAppCore core(std::make_unique<MemoryVault>());
    LumirProgram program(core, StartProfile{ParseDsn(m_service->Url()).Profile, 2021});
    program.MainWindow().show();
    QVERIFY(LogIn(program, core));
    QVERIFY(Action(program, "ActionCopyPull")->isVisible());
    QVERIFY(Action(program, "ActionCopyPull")->isEnabled());
    QVERIFY(!Action(program, "ActionCopySend")->isVisible());
    ModalScript script;
    script.On(QStringLiteral("CopyFileDialog"), [&](QDialog &D) {
        static_cast<QFileDialog &>(D).selectFile(File);
        return int(QDialog::Accepted);
    });
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit, DemoPassword(Unit)));
    script.On(QStringLiteral("TToolMessage"), [](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            QTest::qWait(50);
            Shot(D, QStringLiteral("copy-pulled"));
            D.close();
        });
    });
    Action(program, "ActionCopyPull")->trigger();
    QCOMPARE(script.Shown.size(), 3);
    QVERIFY2(script.Shown[2].startsWith(QStringLiteral("TToolMessage")) &&
                 script.Shown[2].contains(QStringLiteral("Хуулбар татагдлаа: ") + QDir::toNativeSeparators(File)),
             qPrintable(script.Shown.join(QStringLiteral(" / "))));
    QVERIFY(QFile::exists(File));
    if (Said)
        *Said = script.Shown[2];
}

void CopyProgramTests::pulledEditedSentAndChosen_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("keep mine") << true;
    QTest::newRow("take the server's") << false;
}

void CopyProgramTests::pulledEditedSentAndChosen()
{
    QFETCH(bool, keep);
    const QString file =
        m_dir.filePath(QStringLiteral("%1.db").arg(keep ? QStringLiteral("keep") : QStringLiteral("take")));
    QFile::remove(file);

    // Through the service: the command is offered once logged in, and writes the copy.
    PullThroughTheService(file);
    if (QTest::currentTestFailed())
        return;

    // The program on the copy's file.
    TAppCore core(std::make_unique<MemoryVault>());
    LumirProgram program(core, StartProfile{FileProfile(file), 2021});
    TAppLUMIR &w = program.MainWindow();
    w.show();
    QVERIFY(w.Copy().has_value());
    QCOMPARE(w.Copy()->Service, m_service->Url());
    QVERIFY2(w.windowTitle().endsWith(QStringLiteral("[хуулбар: ") + m_service->Url() + QLatin1Char(']')),
             qPrintable(w.windowTitle()));
    auto *panel = w.findChild<QLabel *>(QStringLiteral("MasterStatusCopy"));
    QVERIFY(panel && panel->isVisible());
    QVERIFY(Action(program, "ActionCopySend")->isVisible());
    QVERIFY(Action(program, "ActionCopyConflicts")->isVisible());
    QVERIFY(!Action(program, "ActionCopyPull")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(Action(program, "ActionCopySend")->isEnabled(), 10000);
    QCOMPARE(panel->text(), QStringLiteral("Хуулбар: сервис холбогдсон"));
    Shot(w, QStringLiteral("copy-main"));

    // The unit types two values into its report on the copy and saves.
    QVERIFY(LogIn(program, core));
    const ReportInfo info = FormInfo(program.Store());
    const EntryGrid pulled = Values(program.Store(), info);
    {
        ModalScript script;
        script.On(QStringLiteral("TWindowReportSelect"), [](QDialog &D) {
            static_cast<TWindowReportSelect &>(D).Locate(Form);
            return int(ModalOk);
        });
        Action(program, "ActionReportEntry")->trigger();
        auto *entry = qobject_cast<TEntryReportWin *>(w.MdiArea()->activeSubWindow()->widget());
        QVERIFY(entry);
        QAbstractItemModel *m = entry->ValueGrid()->model();
        QVERIFY(m->setData(m->index(1, 3), QStringLiteral("41")));
        QVERIFY(m->setData(m->index(2, 4), QStringLiteral("42")));
        QVERIFY(entry->ActionSaveToServer());
        w.MdiArea()->closeAllSubWindows();
    }
    const EntryGrid mine = Values(program.Store(), info);
    const std::vector<std::pair<int, int>> typed = Differing(pulled, mine);
    QCOMPARE(typed.size(), std::size_t(2));

    // Meanwhile the same two cells change on the server (the unit typed on another machine).
    const std::unique_ptr<ReportStore> other = MakeServiceStore(m_service->Url(), m_service->CaFile());
    QVERIFY(other->LogIn(Unit, DemoPassword(Unit), false).Done);
    EntryGrid theirs = Values(*other, info);
    for (const auto &[r, c] : typed)
        theirs.SetValue(r, c, 900 + r * 10 + c);
    other->SaveReport(info, theirs);

    // Logged in to the service as another user, the push sends nothing and says whose copy it is.
    {
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"),
                  LoginAs(QStringLiteral("orkhon"), DemoPassword(QStringLiteral("orkhon"))));
        Action(program, "ActionCopySend")->trigger();
        QCOMPARE(script.Shown.size(), 2);
        QVERIFY2(script.Shown[1].startsWith(QStringLiteral("TToolMessage")) &&
                     script.Shown[1].contains(QStringLiteral("Хуулбарыг зөвхөн түүний нэгжийн хэрэглэгч (enkh.elit)")),
                 qPrintable(script.Shown[1]));
    }
    QCOMPARE(ChangedReports(file).size(), std::size_t(1));

    // The push: the password asked again, the conflict said.
    QStringList lines;
    {
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"), LoginAs(Unit, DemoPassword(Unit)));
        script.On(QStringLiteral("SendResultsWindow"), [&](QDialog &D) {
            auto *grid = Child<QTableWidget>(D, "GridResults");
            for (int r = 0; r < grid->rowCount(); ++r)
                lines << grid->item(r, 0)->text() + QStringLiteral(" / ") + grid->item(r, 1)->text();
            Interact(D, [&](QDialog &) {
                QTest::qWait(50);
                Shot(D, QStringLiteral("copy-sent"));
            });
            return int(ModalClose);
        });
        Action(program, "ActionCopySend")->trigger();
        QCOMPARE(script.Shown, (QStringList{QStringLiteral("TToolLogin"), QStringLiteral("SendResultsWindow")}));
    }
    QCOMPARE(lines, QStringList{info.Title() + QStringLiteral(" / Зөрчилтэй")});

    // The conflict window: the two cells marked with both values; "Засах" opens the entry window on the copy.
    std::vector<std::pair<int, int>> marked;
    QStringList texts;
    {
        ModalScript script;
        script.On(QStringLiteral("ConflictWindow"), [&](QDialog &D) {
            auto &window = static_cast<ConflictWindow &>(D);
            marked = window.MarkedCells();
            auto *grid = Child<QTableWidget>(D, "GridConflict");
            for (const auto &[r, c] : marked)
                texts << grid->item(r - 1, c - 1)->text();
            return Interact(D, [&](QDialog &) {
                QTest::qWait(50);
                Shot(D, QStringLiteral("copy-conflicts-program"));
                Child<QPushButton>(D, "BttnEdit")->click();
            });
        });
        Action(program, "ActionCopyConflicts")->trigger();
    }
    QCOMPARE(marked, typed);
    QStringList expected;
    for (const auto &[r, c] : typed)
        expected << ConflictWindow::PairText(theirs.Cell(r, c), mine.Cell(r, c));
    QCOMPARE(texts, expected);
    QVERIFY(w.MdiArea()->activeSubWindow());
    auto *edited = qobject_cast<TEntryReportWin *>(w.MdiArea()->activeSubWindow()->widget());
    QVERIFY(edited && edited->Report() == Form);
    QCOMPARE(Differing(edited->Values(), mine).size(), std::size_t(0));
    w.MdiArea()->closeAllSubWindows();

    // The choice.
    {
        ModalScript script;
        script.On(QStringLiteral("AskTakeServer"), int(QMessageBox::Yes));
        script.On(QStringLiteral("ConflictWindow"), [&](QDialog &D) {
            return Interact(D, [&](QDialog &) {
                Child<QPushButton>(D, keep ? "BttnKeep" : "BttnTake")->click();
                [&] { QCOMPARE(Child<QListWidget>(D, "ListConflicts")->count(), 0); }();
                Child<QPushButton>(D, "BttnClose")->click();
            });
        });
        Action(program, "ActionCopyConflicts")->trigger();
        QCOMPARE(script.Shown.filter(QStringLiteral("AskTakeServer")).size(), keep ? 0 : 1);
    }
    QVERIFY(CopyConflicts(file).empty());

    if (keep) {
        // The next push stores the unit's values on the server (the source's session lives on: no password).
        lines.clear();
        ModalScript script;
        script.On(QStringLiteral("SendResultsWindow"), [&](QDialog &D) {
            auto *grid = Child<QTableWidget>(D, "GridResults");
            for (int r = 0; r < grid->rowCount(); ++r)
                lines << grid->item(r, 0)->text() + QStringLiteral(" / ") + grid->item(r, 1)->text();
            return int(ModalClose);
        });
        Action(program, "ActionCopySend")->trigger();
        QCOMPARE(script.Shown, QStringList{QStringLiteral("SendResultsWindow")});
        QCOMPARE(lines, QStringList{info.Title() + QStringLiteral(" / Илгээв")});
        QCOMPARE(Differing(Values(*other, info), mine).size(), std::size_t(0));
    } else {
        // The copy holds the server's values, nothing is left to send, and the service's conflict is closed.
        QCOMPARE(Differing(Values(program.Store(), info), theirs).size(), std::size_t(0));
        QVERIFY(ChangedReports(file).empty());
        ConflictQuery open;
        open.Form = Form;
        QVERIFY(other->Conflicts(open).empty());
        ModalScript script;
        Action(program, "ActionCopySend")->trigger();
        QCOMPARE(script.Shown.size(), 1);
        QVERIFY2(script.Shown[0].contains(QStringLiteral("Илгээх тайлан алга")), qPrintable(script.Shown[0]));
    }

    // The service stops: sending is no longer offered, and the status bar says why.
    QCOMPARE(m_service->Stop(), 0);
    w.CheckCopySource();
    QTRY_VERIFY_WITH_TIMEOUT(!Action(program, "ActionCopySend")->isEnabled(), 15000);
    QCOMPARE(panel->text(), QStringLiteral("Хуулбар: сервис холбогдоогүй"));
}

// A copy whose source is a database's own address (as lumir-cli pulls one for a single office) is not sent by
// the desktop, which says how it is sent instead.
void CopyProgramTests::aCopyOfADatabaseIsNotSentFromHere()
{
    const QString file = m_dir.filePath(QStringLiteral("direct.db"));
    QFile::remove(file);
    PullThroughTheService(file);
    if (QTest::currentTestFailed())
        return;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("update LUMIRCOPY set SERVICE = 'file:") + m_service->DatabaseFile() +
                       QLatin1Char('\'')));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
    TAppCore core(std::make_unique<MemoryVault>());
    LumirProgram program(core, StartProfile{FileProfile(file), 2021});
    program.MainWindow().show();
    QVERIFY(program.MainWindow().Copy().has_value());
    auto *panel = program.MainWindow().findChild<QLabel *>(QStringLiteral("MasterStatusCopy"));
    QTRY_COMPARE(panel->text(), QStringLiteral("Хуулбар: сервисгүй, lumir-cli-ээр илгээнэ"));
    QVERIFY(Action(program, "ActionCopySend")->isVisible());
    QVERIFY(!Action(program, "ActionCopySend")->isEnabled());
    QVERIFY(Action(program, "ActionCopyConflicts")->isVisible());
}

// A copy is a unit's: a statistics user is told so before any file is asked for.
void CopyProgramTests::aStatisticsUserPullsNoCopy()
{
    TAppCore core(std::make_unique<MemoryVault>());
    LumirProgram program(core, StartProfile{ParseDsn(m_service->Url()).Profile, 2021});
    program.MainWindow().show();
    const QString name = QStringLiteral("orkhon");
    {
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"), LoginAs(name, DemoPassword(name)));
        Action(program, "ActionFileUser")->trigger();
    }
    QVERIFY(core.AppUser().UserLog());
    ModalScript script;
    Action(program, "ActionCopyPull")->trigger();
    QCOMPARE(script.Shown.size(), 1);
    QVERIFY2(script.Shown[0].startsWith(QStringLiteral("TToolMessage")) &&
                 script.Shown[0].contains(QStringLiteral("Хуулбарыг зөвхөн байгууллагын хэрэглэгч татна.")),
             qPrintable(script.Shown[0]));
}

// Pulled again, the copy keeps the report changed in it and not sent, and the message names it.
void CopyProgramTests::aRefreshSaysWhatItKept()
{
    const QString file = m_dir.filePath(QStringLiteral("refresh.db"));
    QFile::remove(file);
    QString said;
    PullThroughTheService(file, &said);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!said.contains(QStringLiteral("хэвээр үлдсэн")), qPrintable(said));
    QString title;
    {
        TAppCore core(std::make_unique<MemoryVault>());
        LumirProgram program(core, StartProfile{FileProfile(file), 2021});
        program.MainWindow().show();
        QVERIFY(LogIn(program, core));
        const ReportInfo info = FormInfo(program.Store());
        title = info.Title();
        EntryGrid values = Values(program.Store(), info);
        values.SetValue(1, 1, 4321);
        program.Store().SaveReport(info, values);
    }
    PullThroughTheService(file, &said);
    QVERIFY2(said.contains(QStringLiteral("Илгээгээгүй тул хуулбарт хэвээр үлдсэн: ") + title + QLatin1Char('.')),
             qPrintable(said));
    QCOMPARE(ChangedReports(file).size(), std::size_t(1));
}

QTEST_MAIN(CopyProgramTests)
#include "test_copy_program.moc"
