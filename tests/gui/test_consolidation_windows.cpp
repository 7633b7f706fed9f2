// The consolidation windows on the demo database, driven through the main window's commands the way a
// statistics user works: the calculation options, the consolidated and summary windows with their chart,
// saving and the routed commands they refuse, cancelling a long run, and the organisation viewer with its
// check of a unit's stored report.
#include "DemoFixture.h"

#include "app/AppMessages.h"
#include "app/AppNORV.h"
#include "app/AppStartup.h"
#include "consolidation/ConsolidatedWindow.h"
#include "consolidation/OverviewWindow.h"
#include "consolidation/SummaryWindow.h"
#include "consolidation/dlgReportCalc.h"
#include "consolidation/dlgViewReports.h"
#include "dialogs/BarChart.h"
#include "dialogs/ListGrid.h"
#include "forms/dlgReportView.h"
#include "report/NumberText.h"
#include "sql/RowStatements.h"
#include "sqlstore/SqlReportStore.h"
#include "workbook/WorkbookReader.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

QString Message(const QString &Caption, const QString &Text)
{
    return QStringLiteral("TToolMessage | ") + Caption + QStringLiteral(" | ") + Text;
}

// Chooses the form Key in the catalogue picker.
ModalScript::Answer Choose(int Key)
{
    return [Key](QDialog &D) {
        static_cast<TWindowReportNameView &>(D).Locate(Key);
        return int(ModalOk);
    };
}

// The row of unit Key in a scope list; -1 when the list does not hold it.
int RowOf(const ReportScope &Scope, const QString &Key)
{
    for (std::size_t r = 0; r < Scope.Units.size(); ++r)
        if (Scope.Units[r].Key == Key)
            return int(r);
    return -1;
}

// The first row of a scope list whose report has status Valid; -1 when there is none.
int RowWithStatus(const ReportScope &Scope, int Valid)
{
    for (std::size_t r = 0; r < Scope.Units.size(); ++r)
        if (Scope.Units[r].Valid == Valid)
            return int(r);
    return -1;
}

// Clicks the radio button Index of the options dialog's group Name.
void Pick(QDialog &D, const char *Name, int Index)
{
    auto *box = D.findChild<QWidget *>(QLatin1String(Name));
    box->findChildren<QRadioButton *>().at(Index)->click();
}

} // namespace

class ConsolidationWindowTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void optionsCountAndReset();
    void consolidatedByRegionWithChartAndSave();
    void aCancelledRunShowsNothing();
    void summaryOfAreas();
    void viewerShowsAndChecksAUnitsReport();
    void overviewRefusesUnitsAndRefreshes();
    void viewerConfirmsTheSelectedUnits();
    void viewerShowsTheFormChangeMark();
    void calculationListConfirmsAndUndoes();
    void consolidatedBesideLastYear();
    void gridShowsWhatItsExportHolds_data();
    void gridShowsWhatItsExportHolds();

private:
    QAction *Action(const char *Name) { return m_program->MainWindow().findChild<QAction *>(QLatin1String(Name)); }
    void LogIn(const QString &Name)
    {
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"), LoginAs(Name, DemoPassword(Name)));
        Action("ActionFileUser")->trigger();
        QVERIFY(m_core->AppUser().UserLog());
    }
    // The program restarted on a copy of the demo database, for a test that writes; logged in as Name.
    TAppDB &OnACopy(const QString &File, const QString &Name)
    {
        const QString run = m_dir.filePath(File);
        QFile::remove(run);
        if (!QFile::copy(m_file, run))
            qFatal("cannot copy the demo database");
        m_program.reset();
        m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(run), 2021});
        LogIn(Name);
        return m_program->DatabaseStore()->Data();
    }
    // Selects exactly the listed units in a dialog's scope list over Scope (it opens with its first unit
    // selected).
    static void SelectUnits(QDialog &D, const ReportScope &Scope, const QStringList &Units)
    {
        auto *grid = Child<QTableView>(D, "GridOrgName");
        QCOMPARE(grid->model()->rowCount(), int(Scope.Units.size()));
        grid->clearSelection();
        for (const QString &unit : Units)
            grid->selectionModel()->select(grid->model()->index(RowOf(Scope, unit), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    template <typename T> T *ActiveChild()
    {
        QMdiSubWindow *s = m_program->MainWindow().MdiArea()->activeSubWindow();
        return s ? qobject_cast<T *>(s->widget()) : nullptr;
    }

    // A copy of the demo database with last year's reports of form 1 (2020): every value doubled, the same
    // statuses. Made once.
    QString LastYearFile();

    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<LumirProgram> m_program;
};

void ConsolidationWindowTests::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("demo.db"));
    BuildDemoFile(m_file);
}

void ConsolidationWindowTests::init()
{
    m_core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(m_file), 2021});
    m_program->MainWindow().show();
}

void ConsolidationWindowTests::cleanup()
{
    m_program.reset();
    m_core.reset();
}

void ConsolidationWindowTests::optionsCountAndReset()
{
    LogIn(QStringLiteral("orkhon"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(1));
    QStringList counts;
    script.On(QStringLiteral("TWindowReportCalc"), [&](QDialog &D) {
        for (const char *l : {"LabelTotal", "LabelEntry", "LabelWrong", "LabelNoEntry"})
            counts << Child<QLabel>(D, l)->text();
        Pick(D, "RadioReport", 2);
        Pick(D, "RadioTitle", 1);
        Child<QComboBox>(D, "ComboTitle")->setCurrentIndex(2);
        return int(ModalCancel);
    });
    Action("ActionReportCalc")->trigger();
    QCOMPARE(counts, (QStringList{QStringLiteral("Нийт: 6"), QStringLiteral("Зөв: 4"), QStringLiteral("Буруу: 1"),
                                  QStringLiteral("Оруулаагүй: 1")}));
    TWindowReportCalc &options = *m_program->Forms().WindowReportCalc;
    QCOMPARE(options.RType(), 3);
    QCOMPARE(options.RStyle(), 2);
    QCOMPARE(options.RLook(), 3);
    QCOMPARE(options.RError().size(), 1);
    // Cancelled: no window. The next showing starts from the whole total again.
    QVERIFY(m_program->MainWindow().MdiArea()->subWindowList().isEmpty());
    bool reset = false;
    script.On(QStringLiteral("TWindowReportCalc"), [&](QDialog &D) {
        reset = !Child<QWidget>(D, "RadioTitle")->isEnabled() && !Child<QWidget>(D, "ComboTitle")->isEnabled() &&
                !Child<QWidget>(D, "ListOrgType")->isEnabled() && options.RType() == 1 && options.RLook() == 0;
        return int(ModalCancel);
    });
    Action("ActionReportSuma")->trigger();
    QVERIFY(reset);
}

void ConsolidationWindowTests::consolidatedByRegionWithChartAndSave()
{
    LogIn(QStringLiteral("uls"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(1));
    script.On(QStringLiteral("TWindowReportCalc"), [](QDialog &D) {
        Pick(D, "RadioReport", 1);
        return int(ModalOk);
    });
    QStringList wrong;
    script.On(QStringLiteral("TToolErrorText"), [&](QDialog &D) {
        for (QListWidget *l : D.findChildren<QListWidget *>())
            for (int i = 0; i < l->count(); ++i)
                wrong << l->item(i)->text();
        return int(ModalOk);
    });
    Action("ActionReportCalc")->trigger();
    auto *w = ActiveChild<TTotalReportWin>();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Нэгдсэн тайлан - Эмнэлгийн ор, хэвтэн эмчлүүлэгч"));
    QVERIFY(w->Grid()->isVisibleTo(w));
    // The wrong reports left out were listed after the calculation, under the heading lumir-cli prints.
    QCOMPARE(wrong, QStringList{QStringLiteral("Алдаатай тул нэмээгүй тайлан:")} +
                        m_program->Forms().WindowReportCalc->RError());
    QVERIFY(!wrong.isEmpty());
    // The grid shows the result: the label, the number, then the value fields under their titles.
    const ResultTable &t = w->Result();
    QAbstractItemModel *m = w->Grid()->model();
    QCOMPARE(m->rowCount(), t.RowCount());
    // A single-level title is the band over its number, as in the entry window.
    QCOMPARE(m->headerData(2, Qt::Horizontal, GridBandRole).toString(), QStringLiteral("Орны тоо"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("1"));
    QCOMPARE(m->headerData(3, Qt::Horizontal, GridBandRole).toString(), QStringLiteral("Хэвтэн эмчлүүлэгч"));
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Эрэгтэй\n2"));
    QCOMPARE(m->index(t.RowCount() - 1, 0).data().toString(), m_core->AppUser().UserJob());
    // The chart's bars are the aimags' rows of the chosen column.
    w->SetChartColumn(2);
    const auto bars = w->ChartBars();
    int aimags = 0;
    double sum = 0;
    for (int i = 0; i + 1 < t.RowCount(); ++i)
        if (t.At(i).IsGroup()) {
            ++aimags;
            sum += t.At(i).Value(2).value_or(0);
        }
    QCOMPARE(bars.size(), aimags);
    double barSum = 0;
    for (const auto &b : bars)
        barSum += b.second;
    QCOMPARE(barSum, sum);
    QVERIFY(w->SaveChart(m_dir.filePath(QStringLiteral("chart.png"))));
    QVERIFY(!QImage(m_dir.filePath(QStringLiteral("chart.png"))).isNull());

    // Save through the routed command: ".xlsx" is added to the name given.
    script.On(QStringLiteral("DialogSave"), [&](QDialog &D) {
        static_cast<QFileDialog &>(D).selectFile(m_dir.filePath(QStringLiteral("нэгтгэл")));
        return int(QDialog::Accepted);
    });
    script.Shown.clear();
    Action("ActionReportSave")->trigger();
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("нэгтгэл.xlsx"))));
    QCOMPARE(m_program->MainWindow().statusBar()->currentMessage(),
             QStringLiteral("Файлд бичив: ") +
                 QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("нэгтгэл.xlsx"))));
    Action("ActionReportCheck")->trigger();
    Action("ActionReportImport")->trigger();
    QCOMPARE(script.Shown,
             (QStringList{QStringLiteral("DialogSave"),
                          Message(QStringLiteral("Шалгах"), QStringLiteral("Хүснэгтийн алдааг шалгах боломжгүй.")),
                          Message(QStringLiteral("Импортлох"), QStringLiteral("Импорт хийхгүй!"))}));
}

void ConsolidationWindowTests::aCancelledRunShowsNothing()
{
    LogIn(QStringLiteral("uls"));
    ReportStore &store = m_program->Store();
    ReportScope scope = store.ReadScope(1);
    QVERIFY(scope.Listed);
    ReportInfo form;
    form.SetKey(1);
    form.SetTitle(QStringLiteral("form"));
    form.SetRow(6);
    form.SetColumn(5);
    ModalScript script;
    TTotalReportWin w(store, *m_core, m_program->Forms());
    w.SetRInfo(form);
    w.SetRType(1);
    w.SetScope(std::move(scope));
    w.SetRError({QStringLiteral("x -> y")});
    // The cancel button is pressed as soon as the bar first lets events through.
    QTimer::singleShot(0, &w, [&] { w.findChild<QPushButton *>(QStringLiteral("BttnCancel"))->click(); });
    QVERIFY(w.DisplayReport());
    QVERIFY(w.Cancelled());
    QCOMPARE(w.Result().RowCount(), 0);
    QVERIFY(!w.Grid()->isVisibleTo(&w));
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("ProgressBar"))->isVisibleTo(&w));
    // Nothing was added, so no list of left-out reports either.
    QVERIFY(script.Shown.isEmpty());
}

void ConsolidationWindowTests::summaryOfAreas()
{
    LogIn(QStringLiteral("uls"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(1));
    script.On(QStringLiteral("TWindowReportCalc"), [](QDialog &D) {
        Pick(D, "RadioReport", 1);
        Pick(D, "RadioTitle", 1);
        return int(ModalOk);
    });
    Action("ActionReportSuma")->trigger();
    auto *w = ActiveChild<TTotalSumaWin>();
    QVERIFY(w);
    // F7's window is told apart from F5's of the same form by its caption.
    QVERIFY2(w->windowTitle().startsWith(QStringLiteral("Нэгтгэл - ")), qPrintable(w->windowTitle()));
    const ResultTable &t = w->Result();
    QVERIFY(t.RowCount() > 2);
    QCOMPARE(t.At(t.RowCount() - 1).TitleStr, QStringLiteral("Улсын дүн"));
    // Following column 1, the value fields are the form's six rows; the bars are the areas.
    QCOMPARE(t.ValueFields(), 6);
    int areas = 0;
    for (int i = 0; i + 1 < t.RowCount(); ++i)
        areas += t.At(i).IsGroup() ? 0 : 1;
    QCOMPARE(w->ChartBars().size(), areas);
    script.Shown.clear();
    Action("ActionReportCheck")->trigger();
    Action("ActionReportExport")->trigger();
    const QString openSheet = Message(QStringLiteral("Алдаа"), QStringLiteral("Тайлангийн хуудас нээнэ үү!"));
    QCOMPARE(script.Shown, (QStringList{openSheet, openSheet}));
}

void ConsolidationWindowTests::viewerShowsAndChecksAUnitsReport()
{
    LogIn(QStringLiteral("orkhon"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(2));
    QStringList seen;
    int wrongRows = -1;
    QStringList lines;
    script.On(QStringLiteral("TWindowViewer"), [&](QDialog &D) {
        auto &v = static_cast<TWindowViewer &>(D);
        auto *units = Child<ListGrid>(D, "GridOrgName");
        seen << D.windowTitle() << v.ShownOrganisation();
        // A unit whose report is marked wrong: its rows, and the check says why.
        units->SetCurrentRow(RowWithStatus(v.Scope(), 2));
        v.GridOrgNameDblClick();
        seen << v.ShownOrganisation();
        wrongRows = v.Report()->model() ? v.Report()->model()->rowCount() : -1;
        v.ActionCheck();
        lines = v.ErrorLines();
        // A double click on an error line selects the cell it names, as in the entry window.
        auto *list = Child<QListWidget>(D, "ListError");
        if (list->count() > 0) {
            const QRegularExpression cell(
                QStringLiteral("^(\\d+)-р (багана|мөр), (\\d+)-р (мөр|багана) = .+  \\(оруулсан: .+\\)$"));
            const QRegularExpressionMatch m = cell.match(list->item(0)->text());
            seen << QString::number(m.hasMatch());
            const bool columnFormula = m.captured(2) == QStringLiteral("багана");
            const int row = (columnFormula ? m.captured(3) : m.captured(1)).toInt();
            const int column = (columnFormula ? m.captured(1) : m.captured(3)).toInt();
            emit list->itemDoubleClicked(list->item(0));
            const QModelIndex at = v.Report()->currentIndex();
            seen << QStringLiteral("%1,%2 %3,%4").arg(at.row() + 1).arg(at.column() - 1).arg(row).arg(column);
            seen << v.Report()->model()->index(at.row(), 1).data().toString();
        }
        // A unit without a report: nothing to show.
        units->SetCurrentRow(RowWithStatus(v.Scope(), 0));
        v.GridOrgNameDblClick();
        seen << v.ShownOrganisation() << QString::number(v.Report()->model() ? 1 : 0);
        return int(ModalClose);
    });
    Action("ActionReportView")->trigger();
    QCOMPARE(seen.size(), 8);
    QCOMPARE(seen[0], QStringLiteral("Шалгах тайлан: Өвчлөлийн тайлан (ӨҮ-2)"));
    QCOMPARE(seen[1], QStringLiteral("Байгууллагын нэр: "));
    QVERIFY(seen[2].startsWith(QStringLiteral("Байгууллага: ")));
    QCOMPARE(wrongRows, 22);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(seen[3], QStringLiteral("1"));
    // The selected cell is the one the line names, and its row shows that row's number.
    const QStringList at = seen[4].split(QLatin1Char(' '));
    QCOMPARE(at[0], at[1]);
    QCOMPARE(seen[5], at[1].section(QLatin1Char(','), 0, 0));
    QCOMPARE(seen[6], QStringLiteral("Мэдээлэл алга."));
    QCOMPARE(seen[7], QStringLiteral("0"));
}

void ConsolidationWindowTests::overviewRefusesUnitsAndRefreshes()
{
    // A status row is written below: on a copy, so the other tests keep the demo's counts.
    const QString copy = m_dir.filePath(QStringLiteral("overview.db"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_file, copy));
    m_program.reset();
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(copy), 2021});
    m_program->MainWindow().show();
    QCOMPARE(Action("ActionReportOverview")->shortcut(), QKeySequence(Qt::Key_F8));

    LogIn(QStringLiteral("enkh.elit"));
    {
        ModalScript script;
        Action("ActionReportOverview")->trigger();
        QCOMPARE(script.Shown, QStringList{Message(AppMessage(130).Caption, AppMessage(130).Text)});
        QVERIFY(m_program->MainWindow().MdiArea()->subWindowList().isEmpty());
    }

    LogIn(QStringLiteral("orkhon"));
    Action("ActionReportOverview")->trigger();
    auto *w = ActiveChild<TSubmissionOverviewWin>();
    QVERIFY(w);
    auto *forms = w->findChild<QTableWidget *>(QStringLiteral("GridForms"));
    auto *open = w->findChild<QTableWidget *>(QStringLiteral("GridOpen"));
    QCOMPARE(forms->rowCount(), int(w->Forms().size()));
    QCOMPARE(w->ChosenForm(), 1);
    // The calculation dialog's counts of form 1 for this user (see optionsCountAndReset).
    const auto formRow = [&] {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << forms->item(0, c)->text();
        return cells;
    };
    QCOMPARE(formRow(), (QStringList{w->Forms().front().Name, QStringLiteral("6"), QStringLiteral("4"),
                                     QStringLiteral("1"), QStringLiteral("1")}));
    QCOMPARE(TotalOf(w->Regions()), w->Forms().front().Counts);
    // The chart's bars: correct, wrong and not entered of each region, as shares of its units.
    const BarChart *chart = w->findChild<BarChart *>(QStringLiteral("ChartView"));
    QVERIFY(chart);
    QCOMPARE(chart->How(), BarChart::Kind::Shares);
    const std::vector<BarChart::Series> &sets = chart->Data();
    QCOMPARE(sets.size(), std::size_t(3));
    QCOMPARE(chart->Categories().size(), qsizetype(w->Regions().size()));
    for (std::size_t r = 0; r < w->Regions().size(); ++r) { // the first region stands at the top
        const SubmissionCounts &c = w->Regions()[r].Counts;
        QCOMPARE(sets[0].Values[r] + sets[1].Values[r] + sets[2].Values[r], double(c.Units));
        QCOMPARE(sets[1].Values[r], double(c.Wrong));
    }
    QCOMPARE(open->rowCount(), 2);
    QString missing;
    for (const OpenUnit &u : w->OpenUnits()) {
        QVERIFY(!u.Contact.isEmpty());
        if (u.Valid != 2)
            missing = u.Key;
    }
    QVERIFY(!missing.isEmpty());

    // The unit enters its report correctly while the window stays open; the refresh button shows it.
    TAppDB &db = m_program->DatabaseStore()->Data();
    // The demo may have given the unit a status row never checked; its check replaces it.
    db.EventSqlChange(QStringLiteral("delete from LUMIRSTATUS where REPORTKEY=1 and REPORTYEAR=2021 and USERKEY='") +
                      missing + QLatin1Char('\''));
    db.Write(RowInsertStatement(
        QStringLiteral("LUMIRSTATUS"),
        {QStringLiteral("STATUSKEY"), QStringLiteral("USERKEY"), QStringLiteral("ORGKEY"), QStringLiteral("REPORTKEY"),
         QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTVALID")},
        {db.EventNextKey(QStringLiteral("LUMIRSTATUS"), QStringLiteral("STATUSKEY")), missing, 1, 1, 2021, 1}));
    w->findChild<QPushButton *>(QStringLiteral("BttnRefresh"))->click();
    QCOMPARE(formRow(), (QStringList{w->Forms().front().Name, QStringLiteral("6"), QStringLiteral("5"),
                                     QStringLiteral("1"), QStringLiteral("0")}));
    QCOMPARE(open->rowCount(), 1);
    QCOMPARE(w->OpenUnits().front().Valid, 2);

    const QString book = m_dir.filePath(QStringLiteral("overview.xlsx"));
    const QString picture = m_dir.filePath(QStringLiteral("overview.png"));
    QVERIFY(w->SaveRegionsWorkbook(book));
    QVERIFY(QFileInfo(book).size() > 0);
    QVERIFY(w->SaveChart(picture));
    QVERIFY(!QImage(picture).isNull());
}

// Two units selected at once: the correct report is confirmed, the wrong one refused with its reason.
void ConsolidationWindowTests::viewerConfirmsTheSelectedUnits()
{
    const QString run = m_dir.filePath(QStringLiteral("confirm.db"));
    OnACopy(QStringLiteral("confirm.db"), QStringLiteral("orkhon"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(1));
    int done = -1;
    QStringList refused, after;
    QString wrongName, shownBefore, shownAfter;
    script.On(QStringLiteral("TWindowViewer"), [&](QDialog &D) {
        auto &v = static_cast<TWindowViewer &>(D);
        // The wrong unit's report is shown, then both units are selected.
        auto *list = Child<ListGrid>(D, "GridOrgName");
        const int wrongRow = RowOf(v.Scope(), QStringLiteral("61049803001"));
        list->setCurrentIndex(list->model()->index(wrongRow, 1));
        wrongName = v.Scope().Units[std::size_t(wrongRow)].Name;
        v.GridOrgNameDblClick();
        shownBefore = v.ShownOrganisation();
        SelectUnits(D, v.Scope(), {QStringLiteral("61049905001"), QStringLiteral("61049803001")});
        Child<QPushButton>(D, "BttnConfirm")->click();
        done = Child<QLabel>(D, "LabelCheck")->text().contains(QStringLiteral("Баталгаажуулав: 1")) ? 1 : 0;
        refused = v.ErrorLines();
        // The list read again still has its cursor on the shown unit and both units selected.
        shownAfter = v.ShownOrganisation();
        const int current = list->CurrentRow();
        after << (current >= 0 ? v.Scope().Units[std::size_t(current)].Key : QString())
              << QString::number(current == RowOf(v.Scope(), QStringLiteral("61049803001")));
        QStringList selected;
        for (const QModelIndex &row : list->selectionModel()->selectedRows())
            selected << v.Scope().Units[std::size_t(row.row())].Key;
        selected.sort();
        after << selected;
        return int(ModalClose);
    });
    Action("ActionReportView")->trigger();
    QCOMPARE(done, 1);
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused[0].contains(QStringLiteral("алдаатай")), qPrintable(refused[0]));
    // The refusal names the unit as the list does, not by its key.
    QVERIFY(!wrongName.isEmpty());
    QVERIFY2(refused[0].startsWith(wrongName + QStringLiteral(" нэгжийн")), qPrintable(refused[0]));
    QVERIFY2(!refused[0].contains(QStringLiteral("61049803001")), qPrintable(refused[0]));
    QCOMPARE(shownAfter, shownBefore);
    QCOMPARE(after, (QStringList{QStringLiteral("61049803001"), QStringLiteral("1"), QStringLiteral("61049803001"),
                                 QStringLiteral("61049905001")}));
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("confirmed"));
    d.setDatabaseName(run);
    QVERIFY(d.open());
    QSqlQuery q(d);
    QVERIFY(q.exec(QStringLiteral("select USERKEY, CONFIRMBY from LUMIRSTATUS where REPORTKEY = 1 and CONFIRM = 1 "
                                  "and USERKEY in ('61049905001', '61049803001')")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("61049905001"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("61000000001"));
    QVERIFY(!q.next());
    q = QSqlQuery();
    d.close();
    d = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("confirmed"));
}

// A confirmed report that a change of its form left failing is marked: the viewer counts the marked reports
// and names the mark beside the unit it shows.
void ConsolidationWindowTests::viewerShowsTheFormChangeMark()
{
    TAppDB &db = OnACopy(QStringLiteral("marked.db"), QStringLiteral("orkhon"));
    const QString marked = QStringLiteral("61019802001");
    db.EventSqlChange(QStringLiteral("update LUMIRSTATUS set FORMCHANGED = 1 where REPORTKEY = 1 and USERKEY = '") +
                      marked + QLatin1Char('\''));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(1));
    QStringList seen;
    script.On(QStringLiteral("TWindowViewer"), [&](QDialog &D) {
        auto &v = static_cast<TWindowViewer &>(D);
        seen << Child<QLabel>(D, "LabelCheck")->text();
        for (const QString &unit : {marked, QStringLiteral("61049905001")}) {
            Child<ListGrid>(D, "GridOrgName")->SetCurrentRow(RowOf(v.Scope(), unit));
            v.GridOrgNameDblClick();
            seen << v.ShownOrganisation();
        }
        return int(ModalClose);
    });
    Action("ActionReportView")->trigger();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0], QStringLiteral("Маягт өөрчлөгдсөн тайлан: 1"));
    QVERIFY2(seen[1].contains(QStringLiteral("— маягт өөрчлөгдсөн")), qPrintable(seen[1]));
    QVERIFY2(!seen[2].contains(QStringLiteral("өөрчлөгдсөн")), qPrintable(seen[2]));
}

// The calculation dialog's list confirms the selected units' correct reports and refuses the wrong one with
// its reason; undo releases a confirmed one. The list's counts and the audit trail follow.
void ConsolidationWindowTests::calculationListConfirmsAndUndoes()
{
    TAppDB &db = OnACopy(QStringLiteral("confirm-calc.db"), QStringLiteral("orkhon"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(1));
    QStringList shown;
    script.On(QStringLiteral("TWindowReportCalc"), [&](QDialog &D) {
        const auto &options = static_cast<TWindowReportCalc &>(D);
        SelectUnits(D, options.Scope(), {QStringLiteral("61049905001"), QStringLiteral("61049803001")});
        Child<QPushButton>(D, "BttnConfirm")->click();
        shown << Child<QLabel>(D, "LabelConfirm")->text();
        SelectUnits(D, options.Scope(), {QStringLiteral("61049905001")});
        Child<QPushButton>(D, "BttnUndo")->click();
        shown << Child<QLabel>(D, "LabelConfirm")->text();
        return int(ModalCancel);
    });
    Action("ActionReportCalc")->trigger();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].startsWith(QStringLiteral("Баталгаажуулав: 1, татгалзав: 1\n")), qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(QStringLiteral("алдаатай")), qPrintable(shown[0]));
    QCOMPARE(shown[1], QStringLiteral("Цуцлав: 1"));
    QVERIFY(db.EventSqlRun(QStringLiteral("select CONFIRM from LUMIRSTATUS where REPORTKEY = 1 and USERKEY = "
                                          "'61049905001'"),
                           true));
    QCOMPARE(db.QueryView().AsInteger(QStringLiteral("CONFIRM")), 0);
    QVERIFY(db.EventSqlRun(QStringLiteral("select AUDITACTION from LUMIRAUDIT where UNITKEY = '61049905001' order by "
                                          "AUDITTIME, AUDITACTION"),
                           true));
    QStringList actions;
    for (db.QueryView().First(); !db.QueryView().Eof(); db.QueryView().Next())
        actions << db.QueryView().AsString(QStringLiteral("AUDITACTION"));
    QCOMPARE(actions, (QStringList{QStringLiteral("confirm"), QStringLiteral("undo")}));
}

QString ConsolidationWindowTests::LastYearFile()
{
    const QString file = m_dir.filePath(QStringLiteral("last-year.db"));
    if (QFile::exists(file))
        return file;
    if (!QFile::copy(m_file, file))
        qFatal("cannot copy the demo database");
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("last-year"));
        d.setDatabaseName(file);
        if (!d.open())
            qFatal("cannot open the copy");
        QSqlQuery q(d);
        for (const char *statement :
             {"insert into LUMIRSTATUS (STATUSKEY, USERKEY, ORGKEY, REPORTKEY, REPORTYEAR, REPORTVALID) select "
              "STATUSKEY + 10000, USERKEY, ORGKEY, REPORTKEY, 2020, REPORTVALID from LUMIRSTATUS where "
              "REPORTYEAR=2021 and REPORTKEY=1",
              "insert into RF000001 select SHEETKEY + 10000, USERKEY, 2020, TITLESTR, TITLENUM, ORGKEY, REAGIONSA, "
              "REAGIONSS, REAGIONSH, Column0001 * 2, Column0002 * 2, Column0003 * 2, Column0004 * 2, Column0005 * 2 "
              "from RF000001 where REPORTYEAR=2021"})
            if (!q.exec(QString::fromLatin1(statement)))
                qFatal("%s", qPrintable(q.lastError().text()));
        q = QSqlQuery();
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("last-year"));
    return file;
}

// Last year's reports beside this year's: the whole total then shows twice this year's total beside each column.
void ConsolidationWindowTests::consolidatedBesideLastYear()
{
    const QString file = LastYearFile();
    m_program.reset();
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(file), 2021});
    m_program->MainWindow().show();

    LogIn(QStringLiteral("uls"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(1));
    script.On(QStringLiteral("TWindowReportCalc"), [](QDialog &D) {
        Child<QCheckBox>(D, "CheckLastYear")->setChecked(true);
        return int(ModalOk);
    });
    script.On(QStringLiteral("TToolErrorText"), ModalOk);
    Action("ActionReportCalc")->trigger();
    auto *w = ActiveChild<TTotalReportWin>();
    QVERIFY(w);
    const ResultTable &t = w->Result();
    QCOMPARE(t.ValueFields(), 10);
    int compared = 0;
    for (int i = 0; i < t.RowCount(); ++i)
        for (int c = 1; c <= 5; ++c)
            if (const auto v = t.At(i).Value(2 * c - 1); v && *v != 0) {
                QCOMPARE(t.At(i).Value(2 * c), 2 * *v);
                ++compared;
            }
    QVERIFY(compared > 0);
    // Each value column's caption, then the same with last year under it.
    QAbstractItemModel *m = w->Grid()->model();
    QCOMPARE(m->columnCount(), 12);
    QCOMPARE(m->headerData(3, Qt::Horizontal, GridBandRole).toString(), QStringLiteral("Орны тоо"));
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("2020 он\n1"));
    QVERIFY(w->SaveToFile(m_dir.filePath(QStringLiteral("өмнөх.xlsx"))));
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("өмнөх.xlsx"))).size() > 0);
    // The next showing starts without last year.
    script.On(QStringLiteral("TWindowReportCalc"), [](QDialog &D) {
        return Child<QCheckBox>(D, "CheckLastYear")->isChecked() ? int(ModalOk) : int(ModalCancel);
    });
    Action("ActionReportCalc")->trigger();
    QCOMPARE(m_program->MainWindow().MdiArea()->subWindowList().size(), 1);
}

void ConsolidationWindowTests::gridShowsWhatItsExportHolds_data()
{
    QTest::addColumn<int>("report"); // the mode's button: whole total, by region, by organisation
    QTest::addColumn<int>("title");  // -1: none; 0 follows a row, 1 a column
    QTest::addColumn<int>("look");   // the followed row or column, as the list offers it
    QTest::addColumn<bool>("lastYear");
    for (const bool last : {false, true}) {
        const char *with = last ? " beside last year" : "";
        QTest::addRow("whole total%s", with) << 0 << -1 << 0 << last;
        QTest::addRow("regions following row 2%s", with) << 1 << 0 << 1 << last;
        QTest::addRow("regions following column 3%s", with) << 1 << 1 << 2 << last;
        QTest::addRow("organisations following row 1%s", with) << 2 << 0 << 0 << last;
        QTest::addRow("organisations following column 2%s", with) << 2 << 1 << 1 << last;
    }
}

// Every cell of the result grid against the result table and against the workbook the window writes, in
// each mode with and without last year's columns: the grid shows exactly what the export holds.
void ConsolidationWindowTests::gridShowsWhatItsExportHolds()
{
    QFETCH(int, report);
    QFETCH(int, title);
    QFETCH(int, look);
    QFETCH(bool, lastYear);
    m_program.reset();
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(LastYearFile()), 2021});
    m_program->MainWindow().show();
    LogIn(QStringLiteral("uls"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(1));
    script.On(QStringLiteral("TWindowReportCalc"), [&](QDialog &D) {
        Pick(D, "RadioReport", report);
        if (title >= 0) {
            Pick(D, "RadioTitle", title);
            Child<QComboBox>(D, "ComboTitle")->setCurrentIndex(look);
        }
        Child<QCheckBox>(D, "CheckLastYear")->setChecked(lastYear);
        return int(ModalOk);
    });
    script.On(QStringLiteral("TToolErrorText"), ModalOk);
    Action("ActionReportCalc")->trigger();
    auto *w = ActiveChild<TTotalReportWin>();
    QVERIFY(w);
    const ResultTable &t = w->Result();
    QVERIFY(t.RowCount() > 1);
    QAbstractItemModel *m = w->Grid()->model();
    QCOMPARE(m->rowCount(), t.RowCount());
    QCOMPARE(m->columnCount(), 2 + t.ValueFields());
    int filled = 0;
    for (int r = 0; r < t.RowCount(); ++r) {
        QCOMPARE(m->index(r, 0).data().toString(), t.At(r).TitleStr);
        for (int c = 1; c <= t.ValueFields(); ++c) {
            const std::optional<double> v = t.At(r).Value(c);
            const QString shown = m->index(r, c + 1).data().toString();
            QVERIFY2(shown == (v ? PlainNumberText(*v) : QString()),
                     qPrintable(QStringLiteral("row %1, field %2: %3").arg(r).arg(c).arg(shown)));
            filled += v ? 1 : 0;
        }
    }
    QVERIFY(filled > t.RowCount());
    // Last year's column stands right of this year's under the same caption with the year.
    if (lastYear)
        for (int c = 1; c <= t.ValueFields(); c += 2) {
            const QString last = m->headerData(c + 2, Qt::Horizontal).toString();
            QVERIFY2(last.contains(QStringLiteral("2020 он\n")), qPrintable(last));
            QCOMPARE(QString(last).remove(QStringLiteral("2020 он\n")),
                     m->headerData(c + 1, Qt::Horizontal).toString());
            QCOMPARE(m->headerData(c + 2, Qt::Horizontal, GridBandRole),
                     m->headerData(c + 1, Qt::Horizontal, GridBandRole));
        }

    // With LUMIR_SHOTS_DIR set (on an X server), a picture of the grid scrolled sideways: the leading columns
    // and their captions stay, the value captions stand above their values.
    if (const QString shots = qEnvironmentVariable("LUMIR_SHOTS_DIR"); !shots.isEmpty() && lastYear) {
        m_program->MainWindow().resize(1100, 600);
        QTest::qWait(100);
        w->Grid()->horizontalScrollBar()->setValue(w->Grid()->horizontalScrollBar()->maximum() / 2 + 37);
        QTest::qWait(100);
        QVERIFY(QDir().mkpath(shots));
        QString name = QStringLiteral("last-year-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(m_program->MainWindow().grab().save(QDir(shots).filePath(name)));
    }

    // The workbook read back: its rows below the captions hold the grid's cells.
    const QString book = m_dir.filePath(QStringLiteral("grid.xlsx"));
    QVERIFY(w->SaveToFile(book));
    QString error;
    std::unique_ptr<WorkbookReader> reader = OpenWorkbook(book, error);
    QVERIFY2(reader, qPrintable(error));
    reader->SetReadTexts(true);
    std::vector<SheetCell> cells;
    QVERIFY2(reader->ReadSheet(0, 10000, 1000, cells, error), qPrintable(error));
    int lastRow = 0;
    for (const SheetCell &cell : cells)
        lastRow = std::max(lastRow, cell.Row);
    const int top = lastRow + 1 - t.RowCount();
    QVERIFY(top > 0);
    std::map<std::pair<int, int>, QString> sheet;
    for (const SheetCell &cell : cells)
        if (cell.Row >= top)
            sheet[{cell.Row - top, cell.Column}] =
                cell.Kind == CellKind::Number ? PlainNumberText(cell.Number) : cell.Text;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const auto at = sheet.find({r, c});
            const QString written = at == sheet.end() ? QString() : at->second;
            QVERIFY2(m->index(r, c).data().toString() == written,
                     qPrintable(QStringLiteral("row %1, column %2: grid %3, workbook %4")
                                    .arg(r)
                                    .arg(c)
                                    .arg(m->index(r, c).data().toString(), written)));
        }
}

QTEST_MAIN(ConsolidationWindowTests)
#include "test_consolidation_windows.moc"
