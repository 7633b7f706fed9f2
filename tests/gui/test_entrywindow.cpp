// The entry window on the demo database (an SQLite file): built from a unit's stored sheet, typed into,
// pasted into, checked, saved, closed with and without unsaved values, exported to a workbook that
// another reader opens, and filled from the unit's own workbooks written by LibreOffice.
#include "DemoFixture.h"

#include "app/AppNORV.h"
#include "app/AppStartup.h"
#include "data/StoredReport.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportImport.h"
#include "entry/dlgReportSelect.h"
#include "sqlstore/SqlReportStore.h"
#include "workbook/XlsxWriter.h"

#include "TestPlatform.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {
QString U(const char16_t *s)
{
    return QString::fromUtf16(s);
}
const QString Unit = QStringLiteral("enkh.elit");
QString Message(const QString &Caption, const QString &Text)
{
    return QStringLiteral("TToolMessage | ") + Caption + QStringLiteral(" | ") + Text;
}
} // namespace

class EntryWindowTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsFromTheStoredSheet();
    void largestFormShowsEmptyCellsEmpty();
    void typingAndEnter();
    void paste_data();
    void paste();
    void saveStoresValuesAndStatus_data();
    void saveStoresValuesAndStatus();
    void failedSaveKeepsTheValues();
    void checkListsJumpsAndMarks();
    void errorListKeysAndPlace();
    void saveJudgesByTheCheckedFormulas();
    void typedValuesWithTheSystemSeparator();
    void unsavedValuesQuestion_data();
    void unsavedValuesQuestion();
    void programCloseAsksEveryWindow();
    void exportWritesAWorkbook_data();
    void exportWritesAWorkbook();
    void importFillsTheGrid_data();
    void importFillsTheGrid();
    void importRefusalsChangeNothing();
    void importOpensOnTheFirstWorksheet();
    void importAsksOrRefusesWhenTheSheetIsThin();
    void confirmedReportIsReadOnly();
    void lastYearBesideAndWarnings();

private:
    QAction *Action(const char *Name) { return m_program->MainWindow().findChild<QAction *>(QLatin1String(Name)); }
    // Logs the unit in and opens form Key through the main window's entry command.
    TEntryReportWin *Open(int Key)
    {
        {
            ModalScript script;
            script.On(QStringLiteral("TToolLogin"), [](QDialog &D) {
                D.findChild<QLineEdit *>(QStringLiteral("EntryUsername"))->setText(Unit);
                D.findChild<QLineEdit *>(QStringLiteral("EntryPassword"))->setText(DemoPassword(Unit));
                return int(ModalOk);
            });
            if (!m_core->AppUser().UserLog())
                Action("ActionFileUser")->trigger();
        }
        ModalScript script;
        script.On(QStringLiteral("TWindowReportSelect"), [Key](QDialog &D) {
            static_cast<TWindowReportSelect &>(D).Locate(Key);
            return int(ModalOk);
        });
        Action("ActionReportEntry")->trigger();
        QMdiSubWindow *sub = m_program->MainWindow().MdiArea()->activeSubWindow();
        return sub ? qobject_cast<TEntryReportWin *>(sub->widget()) : nullptr;
    }
    QVariant Db(const QString &Statement)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("entry-check"));
        d.setDatabaseName(m_run);
        [&] { QVERIFY(d.open()); }();
        QSqlQuery q(d);
        QVariant v;
        if (q.exec(Statement) && q.next())
            v = q.value(0);
        else
            qWarning() << q.lastError().text();
        q = QSqlQuery();
        d.close();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("entry-check"));
        return v;
    }
    int Status(int Key)
    {
        return Db(QStringLiteral("select REPORTVALID from LUMIRSTATUS where USERKEY='61049905001' and REPORTKEY=%1")
                      .arg(Key))
            .toInt();
    }
    static QString Cell(TEntryReportWin *W, int Row, int Column)
    {
        return W->ValueGrid()->model()->index(Row - 1, Column + 1).data().toString();
    }
    static void Type(TEntryReportWin *W, int Row, int Column, const QString &Text)
    {
        QTableView *grid = W->ValueGrid();
        grid->model()->setData(grid->model()->index(Row - 1, Column + 1), Text);
    }

    QTemporaryDir m_dir;
    QString m_file, m_run;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<LumirProgram> m_program;
};

void EntryWindowTests::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("demo.db"));
    BuildDemoFile(m_file);
}

void EntryWindowTests::init()
{
    m_run = m_dir.filePath(QStringLiteral("run.db"));
    QFile::remove(m_run);
    QVERIFY(QFile::copy(m_file, m_run));
    m_core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(m_run), 2021});
    m_program->MainWindow().show();
}

void EntryWindowTests::cleanup()
{
    // Whatever a test left unsaved goes without a question.
    for (QMdiSubWindow *w : m_program->MainWindow().MdiArea()->subWindowList())
        if (auto *entry = qobject_cast<TEntryReportWin *>(w->widget()))
            entry->setWindowModified(false);
    m_program.reset();
    m_core.reset();
}

void EntryWindowTests::buildsFromTheStoredSheet()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    QCOMPARE(w->Report(), 1);
    QCOMPARE(w->windowTitle(), U(u"Эмнэлгийн ор, хэвтэн эмчлүүлэгч[*]"));
    QVERIFY(!w->Modified());
    QAbstractItemModel *m = w->ValueGrid()->model();
    QCOMPARE(m->rowCount(), 6);
    QCOMPARE(m->columnCount(), 2 + 5);
    QCOMPARE(m->index(0, 0).data().toString(), U(u"Бүгд"));
    QCOMPARE(m->index(2, 1).data().toInt(), 3);
    QCOMPARE(Cell(w, 1, 1), QStringLiteral("211"));
    QCOMPARE(Cell(w, 2, 5), QStringLiteral("12083"));
    // Captions: the title is the band over the number; a title with levels puts the further ones above
    // the number.
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), U(u"Тайлан"));
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), U(u"№"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("1"));
    QCOMPARE(m->headerData(2, Qt::Horizontal, Qt::UserRole + 1).toString(), U(u"Орны тоо"));
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), U(u"Эрэгтэй\n2"));
    QCOMPARE(m->headerData(3, Qt::Horizontal, Qt::UserRole + 1).toString(), U(u"Хэвтэн эмчлүүлэгч"));
    // The title and number columns stay in a grid of their own; the value grid shows only values.
    QTableView *titles = w->TitleGrid();
    QVERIFY(!titles->isColumnHidden(0) && !titles->isColumnHidden(1) && titles->isColumnHidden(2));
    QVERIFY(w->ValueGrid()->isColumnHidden(0) && w->ValueGrid()->isColumnHidden(1));
    QCOMPARE(titles->columnWidth(0), 280);
    QCOMPARE(titles->columnWidth(1), 25);
    QCOMPARE(w->ValueGrid()->columnWidth(2), 100);
    QCOMPARE(w->ValueGrid()->verticalHeader()->defaultSectionSize(), 25);
    QCOMPARE(titles->horizontalHeader()->sizeHint().height(), w->ValueGrid()->horizontalHeader()->sizeHint().height());
    QCOMPARE(m->index(0, 4).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    // Scrolling the values scrolls the titles with them.
    w->ValueGrid()->verticalScrollBar()->setValue(3);
    QCOMPARE(titles->verticalScrollBar()->value(), w->ValueGrid()->verticalScrollBar()->value());

    // The same form again: the main window says it is open.
    ModalScript script;
    script.On(QStringLiteral("TWindowReportSelect"), [](QDialog &D) {
        static_cast<TWindowReportSelect &>(D).Locate(1);
        return int(ModalOk);
    });
    Action("ActionReportEntry")->trigger();
    QCOMPARE(script.Shown.value(1), Message(QStringLiteral("Цонх"), QStringLiteral("Цонхыг нээсэн байна.")));
    // Another form opens beside it.
    QVERIFY(Open(2));
    QCOMPARE(m_program->MainWindow().MdiArea()->subWindowList().size(), 2);
}

void EntryWindowTests::largestFormShowsEmptyCellsEmpty()
{
    TEntryReportWin *w = Open(3);
    QVERIFY(w);
    QAbstractItemModel *m = w->ValueGrid()->model();
    QCOMPARE(m->rowCount(), 1000);
    QCOMPARE(m->columnCount(), 202);
    QCOMPARE(Cell(w, 1, 1), QString());
    QCOMPARE(Cell(w, 1000, 200), QString());
    QVERIFY(w->Values().IsEmpty(1000, 200));
    QCOMPARE(m->headerData(201, Qt::Horizontal).toString().isEmpty(), false);
}

void EntryWindowTests::typingAndEnter()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    QTableView *grid = w->ValueGrid();
    ModalScript script;
    Type(w, 1, 1, QStringLiteral(" 1 500 "));
    QCOMPARE(Cell(w, 1, 1), QStringLiteral("1500"));
    QVERIFY(w->Modified());
    Type(w, 1, 2, QString());
    QVERIFY(w->Values().IsEmpty(1, 2));
    Type(w, 1, 3, U(u"олон"));
    QCoreApplication::processEvents();
    QCOMPARE(script.Shown,
             QStringList{Message(U(u"Алдааны мэдээлэл"), U(u"Тоо биш утга: \"олон\". Юу ч өөрчлөгдсөнгүй."))});
    QCOMPARE(Cell(w, 1, 3), Db(QStringLiteral("select Column0003 from RF000001 where USERKEY='61049905001' "
                                              "and TITLENUM=1"))
                                .toString()
                                .remove(QStringLiteral(".0")));
    // Enter moves on as Tab does: to the next cell, and from the last column to the next row.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 5));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 6));
    QTest::keyClick(grid, Qt::Key_Enter);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));
    // Typing into the cell and pressing Enter stores the value and goes on.
    QTest::keyClick(grid, Qt::Key_7);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Cell(w, 2, 1), QStringLiteral("77"));
    QCOMPARE(grid->currentIndex().column(), 3);
    // A refused value leaves the cursor on its cell, with Enter as with Tab; what was there stays.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        script.Shown.clear();
        const QModelIndex at = grid->currentIndex();
        const QString before = at.data().toString();
        QTest::keyClick(grid, Qt::Key_X);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("yz"));
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
        QCOMPARE(script.Shown.size(), 1);
        QCOMPARE(grid->currentIndex(), at);
        QCOMPARE(at.data().toString(), before);
    }
}

void EntryWindowTests::paste_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("cells"); // "row,column=text" after the paste

    QTest::newRow("block clipped at the last row and column")
        << "C" << 5 << 4 << QStringLiteral("1\t2\t3\r\n4\t5\t6\r\n7\t8\t9\r\n") << true
        << QStringList{QStringLiteral("5,4=1"), QStringLiteral("5,5=2"), QStringLiteral("6,4=4"),
                       QStringLiteral("6,5=5")};
    QTest::newRow("comma of a German locale and space grouping")
        << "de_DE" << 1 << 1 << QStringLiteral("1 234,5\t0,25\n") << true
        << QStringList{QStringLiteral("1,1=1234.5"), QStringLiteral("1,2=0.25")};
    QTest::newRow("dot where the locale writes a comma")
        << "de_DE" << 1 << 1 << QStringLiteral("2.5") << true << QStringList{QStringLiteral("1,1=2.5")};
    QTest::newRow("an empty cell empties") << "C" << 1 << 1 << QStringLiteral("\t3") << true
                                           << QStringList{QStringLiteral("1,1="), QStringLiteral("1,2=3")};
    QTest::newRow("text refused, nothing changes")
        << "C" << 1 << 1 << U(u"9\t9\nнийт\t9") << false
        << QStringList{QStringLiteral("1,1=211"), QStringLiteral("1,2=923"), QStringLiteral("2,2=178")};
}

void EntryWindowTests::paste()
{
    QFETCH(QString, locale);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QStringList, cells);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    w->ValueGrid()->setCurrentIndex(w->ValueGrid()->model()->index(row - 1, column + 1));
    ModalScript script;
    QCOMPARE(w->PasteText(text), accepted);
    QLocale::setDefault(before);
    QCOMPARE(script.Shown.isEmpty(), accepted);
    QCOMPARE(w->Modified(), accepted);
    for (const QString &c : cells) {
        const int r = c.section(QLatin1Char(','), 0, 0).toInt();
        const int col = c.section(QLatin1Char(','), 1).section(QLatin1Char('='), 0, 0).toInt();
        QCOMPARE(Cell(w, r, col), c.section(QLatin1Char('='), 1));
    }
}

void EntryWindowTests::saveStoresValuesAndStatus_data()
{
    QTest::addColumn<int>("value"); // typed into row 1, column 4 (the sum of columns 2 and 3); -1: none
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // The unit's stored report of form 1 is correct.
    QTest::newRow("correct") << -1 << 1 << Message(U(u"Хадгалах"), U(u"Хадгалав."));
    // Saved with errors is still saved: the caption says so, the text tells the errors.
    QTest::newRow("with errors") << 5 << 2 << Message(U(u"Хадгалах"), U(u"Хадгалав. Алдааг засна уу."));
}

void EntryWindowTests::saveStoresValuesAndStatus()
{
    QFETCH(int, value);
    QFETCH(int, status);
    QFETCH(QString, message);
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    if (value >= 0)
        Type(w, 1, 4, QString::number(value));
    // An emptied cell stays empty after the save (row 1 holds the sum of the rows below it).
    Type(w, 6, 5, QString());
    Type(w, 1, 5, QStringLiteral("44009"));
    ModalScript script;
    QVERIFY(w->ActionSaveToServer());
    QCOMPARE(script.Shown, QStringList{message});
    QVERIFY(!w->Modified());
    QCOMPARE(Status(1), status);
    // Closed and opened again, the window shows what was saved.
    w->parentWidget()->close();
    QCoreApplication::processEvents();
    QVERIFY(m_program->MainWindow().MdiArea()->subWindowList().isEmpty());
    w = Open(1);
    QVERIFY(w);
    if (value >= 0)
        QCOMPARE(Cell(w, 1, 4), QString::number(value));
    QCOMPARE(Cell(w, 6, 5), QString());
    QCOMPARE(Cell(w, 1, 1), QStringLiteral("211"));
}

void EntryWindowTests::failedSaveKeepsTheValues()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    Type(w, 2, 2, QStringLiteral("1"));
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
        d.setDatabaseName(m_run);
        QVERIFY(d.open());
        QVERIFY(QSqlQuery(d).exec(QStringLiteral(
            "create trigger NOSTATUS before update on LUMIRSTATUS begin select raise(abort, 'refused'); end")));
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
    ModalScript script;
    QVERIFY(!w->ActionSaveToServer());
    QCOMPARE(script.Shown.size(), 1);
    QVERIFY2(script.Shown[0].startsWith(Message(U(u"Алдааны мэдээлэл"), NothingSavedText())),
             qPrintable(script.Shown[0]));
    QVERIFY(w->Modified());
    QCOMPARE(Cell(w, 2, 2), QStringLiteral("1"));
    QCOMPARE(Db(QStringLiteral("select Column0002 from RF000001 where USERKEY='61049905001' and TITLENUM=2")).toInt(),
             178);
}

void EntryWindowTests::checkListsJumpsAndMarks()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    {
        ModalScript script;
        QVERIFY(w->ActionCheckEntryData());
        QCOMPARE(script.Shown, QStringList{Message(U(u"Шалгах"), U(u"Алдаагүй оруулсан байна."))});
    }
    Type(w, 3, 4, QStringLiteral("1")); // column 4 = 2 + 3, and row 1 = the sum of rows 2 ... 6
    QStringList lines;
    ModalScript script;
    script.On(QStringLiteral("TToolErrorText"), [&](QDialog &D) {
        auto *list = D.findChild<QListWidget *>(QStringLiteral("ListBoxError"));
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        // Enter on the second line selects its cell in the window.
        list->setCurrentRow(1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        return int(ModalOk);
    });
    QVERIFY(!w->ActionCheckEntryData());
    // Each line gives the computed value and the one the cell holds.
    QCOMPARE(lines, (QStringList{U(u"4-р багана, 3-р мөр = 188  (оруулсан: 1)"),
                                 U(u"1-р мөр, 4-р багана = 1573  (оруулсан: 1760)")}));
    QCOMPARE(w->ValueGrid()->currentIndex(), w->ValueGrid()->model()->index(0, 5));
    QVERIFY(w->IsMarked(3, 4));
    QVERIFY(w->IsMarked(1, 4));
    QVERIFY(!w->IsMarked(1, 3));
    QVERIFY(w->ValueGrid()->model()->index(2, 5).data(Qt::BackgroundRole).isValid());
    // Editing a marked cell clears its mark; checking again clears the rest.
    Type(w, 3, 4, QStringLiteral("188"));
    QVERIFY(!w->IsMarked(3, 4));
    QVERIFY(w->IsMarked(1, 4));
    {
        ModalScript again;
        QVERIFY(w->ActionCheckEntryData());
    }
    QVERIFY(!w->IsMarked(1, 4));
}

void EntryWindowTests::errorListKeysAndPlace()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    Type(w, 3, 4, QStringLiteral("1"));
    w->ValueGrid()->setCurrentIndex(w->ValueGrid()->model()->index(2, 5));
    // Escape and Space close the list also when the list itself has the focus (after a click on a line).
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Space)}) {
        bool closed = false;
        QRect list, cell;
        ModalScript script;
        script.On(QStringLiteral("TToolErrorText"), [&](QDialog &D) {
            return Interact(D, [&](QDialog &) {
                list = D.frameGeometry();
                cell = QRect(w->ValueGrid()->viewport()->mapToGlobal(
                                 w->ValueGrid()->visualRect(w->ValueGrid()->currentIndex()).topLeft()),
                             w->ValueGrid()->visualRect(w->ValueGrid()->currentIndex()).size());
                auto *lines = Child<QListWidget>(D, "ListBoxError");
                lines->setFocus();
                lines->setCurrentRow(0);
                QTest::keyClick(lines, Qt::Key(key));
                closed = !D.isVisible();
            });
        });
        QVERIFY(!w->ActionCheckEntryData());
        QVERIFY2(closed, qPrintable(QKeySequence(key).toString()));
        // The list stands clear of the cell it names.
        QVERIFY(!cell.isEmpty());
        QVERIFY2(!list.intersects(cell),
                 qPrintable(QStringLiteral("%1 %2").arg(QVariant(list).toString(), QVariant(cell).toString())));
    }
}

void EntryWindowTests::saveJudgesByTheCheckedFormulas()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    Type(w, 3, 4, QStringLiteral("1")); // wrong by the form's formulas as the window read them
    {
        ModalScript script;
        script.On(QStringLiteral("TToolErrorText"), ModalOk);
        QVERIFY(!w->ActionCheckEntryData());
    }
    // The form's formulas are dropped while the window is open: the save still judges by what the check used.
    Db(QStringLiteral("update LUMIRTITLE set TITLEFRML='' where REPORTKEY=1"));
    QCOMPARE(Db(QStringLiteral("select count(*) from LUMIRTITLE where REPORTKEY=1 and TITLEFRML<>''")).toInt(), 0);
    ModalScript script;
    QVERIFY(w->ActionSaveToServer());
    QCOMPARE(script.Shown, QStringList{Message(U(u"Хадгалах"), U(u"Хадгалав. Алдааг засна уу."))});
    QCOMPARE(Status(1), 2);
    // The main window's status bar says where the values went.
    QCOMPARE(m_program->MainWindow().statusBar()->currentMessage(),
             U(u"«") + w->windowTitle().remove(QStringLiteral("[*]")) +
                 U(u"» өгөгдлийн санд хадгалагдлаа (алдаатай)."));
}

void EntryWindowTests::typedValuesWithTheSystemSeparator()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Mongolian, QLocale::Mongolia));
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    ModalScript script;
    Type(w, 1, 1, QStringLiteral("3,5"));
    Type(w, 1, 2, QStringLiteral("2.25"));
    Type(w, 1, 3, QStringLiteral("abc"));
    QCoreApplication::processEvents();
    QLocale::setDefault(before);
    QCOMPARE(Cell(w, 1, 1), QStringLiteral("3.5"));
    QCOMPARE(Cell(w, 1, 2), QStringLiteral("2.25"));
    // A refused value is not silently dropped: the user is told why.
    QCOMPARE(script.Shown,
             QStringList{Message(U(u"Алдааны мэдээлэл"), U(u"Тоо биш утга: \"abc\". Юу ч өөрчлөгдсөнгүй."))});
}

void EntryWindowTests::unsavedValuesQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("stored");
    QTest::newRow("save") << int(QMessageBox::Save) << true << 5;
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << 211;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << 211;
    QTest::newRow("closed by its border") << int(ModalNone) << false << 211;
}

void EntryWindowTests::unsavedValuesQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, stored);
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    QMdiSubWindow *sub = m_program->MainWindow().MdiArea()->activeSubWindow();
    QVERIFY(!sub->isWindowModified());
    Type(w, 1, 1, QStringLiteral("5"));
    // The caption shows the modified mark.
    QVERIFY(sub->isWindowModified());
    QVERIFY(sub->windowTitle().endsWith(QStringLiteral("[*]")));
    ModalScript script;
    script.On(QStringLiteral("UnsavedQuestion"), answer);
    sub->close();
    QCoreApplication::processEvents();
    QCOMPARE(script.Shown.value(0), QStringLiteral("UnsavedQuestion | ") +
                                        U(u"Хадгалаагүй утгууд байна. Хадгалах уу?") + QStringLiteral(" | "));
    QCOMPARE(m_program->MainWindow().MdiArea()->subWindowList().isEmpty(), closed);
    QCOMPARE(Db(QStringLiteral("select Column0001 from RF000001 where USERKEY='61049905001' and TITLENUM=1")).toInt(),
             stored);
}

void EntryWindowTests::programCloseAsksEveryWindow()
{
    TEntryReportWin *first = Open(1);
    TEntryReportWin *second = Open(2);
    QVERIFY(first && second);
    Type(first, 1, 1, QStringLiteral("5"));
    Type(second, 1, 1, QStringLiteral("5"));
    ModalScript script;
    int asked = 0;
    script.On(QStringLiteral("UnsavedQuestion"),
              [&](QDialog &) { return ++asked == 1 ? int(QMessageBox::Discard) : int(QMessageBox::Cancel); });
    QVERIFY(!m_program->MainWindow().close());
    QCOMPARE(asked, 2);
    // The window the user kept keeps the program open, with both windows still there.
    QCOMPARE(m_program->MainWindow().MdiArea()->subWindowList().size(), 2);
    // Closing again asks only about the window whose values are still unsaved.
    script.On(QStringLiteral("UnsavedQuestion"), [&](QDialog &) {
        ++asked;
        return int(QMessageBox::Discard);
    });
    QVERIFY(m_program->MainWindow().close());
    QCOMPARE(asked, 3);
}

void EntryWindowTests::exportWritesAWorkbook_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // empty: nothing is written
    QTest::newRow("name without extension") << QStringLiteral("ор") << QStringLiteral("ор.xlsx");
    QTest::newRow("name already ending in it") << QStringLiteral("Ор.XLSX") << QStringLiteral("Ор.XLSX");
    QTest::newRow("cancelled") << QString() << QString();
}

void EntryWindowTests::exportWritesAWorkbook()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    Type(w, 2, 3, QStringLiteral("0.125")); // unsaved values go out as shown
    QTemporaryDir out;
    ModalScript script;
    script.On(QStringLiteral("DialogSave"), [&](QDialog &D) {
        auto &dialog = static_cast<QFileDialog &>(D);
        if (typed.isEmpty())
            return int(QDialog::Rejected);
        dialog.setDirectory(out.path());
        dialog.selectFile(out.filePath(typed));
        return int(QDialog::Accepted);
    });
    w->ActionExportToFile();
    const QStringList files = QDir(out.path()).entryList(QDir::Files);
    if (written.isEmpty()) {
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files, QStringList{written});
    if (lumir::test::UnderWine())
        QSKIP(lumir::test::OtherReaderUnderWine());
    QString error;
    const std::optional<QJsonObject> sheet = lumir::test::ReadWithOpenpyxl(out.filePath(written), error);
    QVERIFY2(sheet, qPrintable(error));
    const QJsonArray rows = sheet->value(QStringLiteral("rows")).toArray();
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows[0].toArray()[0].toString(), U(u"Тайлан"));
    QCOMPARE(rows[0].toArray()[3].toString(), U(u"Хэвтэн эмчлүүлэгч"));
    QCOMPARE(rows[2].toArray()[2].toDouble(), 1.0);
    QCOMPARE(rows[4].toArray()[0].toString(), U(u"Дотрын тасаг"));
    QCOMPARE(rows[4].toArray()[2].toDouble(), 49.0);
    QCOMPARE(rows[4].toArray()[4].toDouble(), 0.125);
}

namespace {
QString Workbook(const char *Name)
{
    return QStringLiteral(LUMIR_TEST_DATA "/workbooks/") + QString::fromUtf8(Name);
}
} // namespace

void EntryWindowTests::importFillsTheGrid_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xls") << Workbook("beds.xls");
    QTest::newRow("xlsx") << Workbook("beds.xlsx");
}

// The unit opens its workbook through the open button, sees the found block marked in the preview and
// imports: the grid shows the workbook's values (formula totals included), nothing is stored until it saves.
void EntryWindowTests::importFillsTheGrid()
{
    QFETCH(QString, file);
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    QVERIFY(w->Offers(ReportCommand::Import));
    const QString stored = QStringLiteral("select Column0001 from RF000001 where USERKEY='61049905001' and TITLENUM=2");
    const QVariant before = Db(stored);
    ModalScript script;
    script.On(QStringLiteral("DialogOpen"), [&](QDialog &D) {
        // Made whole: on Windows a path without a drive letter is not one the dialog can choose.
        static_cast<QFileDialog &>(D).selectFile(QFileInfo(file).absoluteFilePath());
        return int(QDialog::Accepted);
    });
    script.On(QStringLiteral("TWindowImport"), [&](QDialog &D) {
        D.findChild<QPushButton *>(QStringLiteral("BttnExcelOpen"))->click();
        auto &dialog = static_cast<TWindowImport &>(D);
        [&] {
            QCOMPARE(D.findChild<QComboBox *>(QStringLiteral("ComboSheetName"))->currentText(), QStringLiteral("beds"));
            QCOMPARE(dialog.Import().VolColumn, 2);
            QCOMPARE(dialog.Import().VolRow, 3);
            auto *view = D.findChild<QTableView *>(QStringLiteral("ExcelDataView"));
            QCOMPARE(view->model()->rowCount(), 6 + 9);
            QCOMPARE(view->model()->columnCount(), 5 + 4);
            QCOMPARE(view->model()->index(3, 2).data().toString(), QStringLiteral("100")); // C4, a formula total
            // Texts show greyed, so the unit recognises its sheet; they are never values.
            QVERIFY(view->model()->index(0, 0).data().toString().startsWith(QStringLiteral("Эмнэлгийн ор")));
            QCOMPARE(view->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
            QVERIFY(!view->model()->index(3, 2).data(Qt::ForegroundRole).isValid());
            // The row-number column and the column-number row are marked, other cells are not.
            QVERIFY(view->model()->index(5, 1).data(Qt::BackgroundRole).isValid());
            QVERIFY(view->model()->index(2, 6).data(Qt::BackgroundRole).isValid());
            QVERIFY(!view->model()->index(5, 6).data(Qt::BackgroundRole).isValid());
        }();
        return int(ModalOk);
    });
    w->Run(ReportCommand::Import);
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TWindowImport"), QStringLiteral("DialogOpen")}));
    const int expected[6][5] = {{100, 250, 280, 530, 24200}, {20, 50, 60, 110, 5000}, {30, 70, 80, 150, 7000},
                                {15, 40, 45, 85, 3500},      {25, 60, 75, 135, 6200}, {10, 30, 20, 50, 2500}};
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 5; ++c)
            QCOMPARE(Cell(w, r, c), QString::number(expected[r - 1][c - 1]));
    QVERIFY(w->Modified());
    QCOMPARE(w->ValueGrid()->currentIndex().row(), 0);
    QCOMPARE(Db(stored), before);
    script.On(QStringLiteral("TToolMessage"), int(ModalOk));
    QVERIFY(w->ActionSaveToServer());
    QCOMPARE(Db(stored).toDouble(), 20.0);
    QCOMPARE(Status(1), 1);
    QVERIFY(!w->Modified());
}

// A hostile or unreadable workbook is told by name and reason and changes neither the dialog nor the
// window. On a later use, before a workbook is read, "Импорт хийх" is disabled and nothing is imported.
void EntryWindowTests::importRefusalsChangeNothing()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    const QString firstCell = Cell(w, 2, 1);
    ModalScript script;
    script.On(QStringLiteral("TToolMessage"), int(ModalOk));
    script.On(QStringLiteral("TWindowImport"), [&](QDialog &D) {
        auto &dialog = static_cast<TWindowImport &>(D);
        [&] {
            QVERIFY(dialog.OpenWorkbook(Workbook("beds.xlsx")));
            for (const char *name : {"bomb-lying.xlsx", "entities.xlsx", "truncated.xls", "not-a-workbook.xlsx"}) {
                QVERIFY(!dialog.OpenWorkbook(Workbook(name)));
                QVERIFY2(script.Shown.constLast().contains(
                             QStringLiteral("«%1» файлыг уншиж чадсангүй").arg(QString::fromUtf8(name))),
                         qPrintable(script.Shown.constLast()));
                QCOMPARE(D.findChild<QComboBox *>(QStringLiteral("ComboSheetName"))->currentText(),
                         QStringLiteral("beds"));
                QCOMPARE(dialog.EventGetCellValue(1, 2), 20.0);
            }
            QVERIFY(!dialog.OpenWorkbook(QStringLiteral(LUMIR_TEST_DATA "/forms/beds.json")));
            QCOMPARE(dialog.VolExcelFtype, 0);
        }();
        return int(ModalCancel);
    });
    w->Run(ReportCommand::Import);
    QCOMPARE(Cell(w, 2, 1), firstCell);
    QVERIFY(!w->Modified());

    script.On(QStringLiteral("TWindowImport"), [&](QDialog &D) {
        auto *save = D.findChild<QPushButton *>(QStringLiteral("BttnSave"));
        D.setResult(ModalNone);
        [&] {
            QVERIFY(!save->isEnabled());
            QVERIFY(!D.findChild<QLabel *>(QStringLiteral("LabelFound"))->text().isEmpty());
        }();
        save->click();
        [&] { QCOMPARE(D.result(), int(ModalNone)); }();
        return int(ModalOk); // even a closing that got through would import nothing
    });
    QVERIFY(!w->ActionImportFromExcel());
    QCOMPARE(Cell(w, 2, 1), firstCell);
    QVERIFY(!w->Modified());
}

// A workbook whose first tab is a chart sheet (openpyxl wrote it): the tab is listed, marked and cannot be
// chosen, and the preview opens on the worksheet after it.
void EntryWindowTests::importOpensOnTheFirstWorksheet()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    ModalScript script;
    script.On(QStringLiteral("TWindowImport"), [&](QDialog &D) {
        auto &dialog = static_cast<TWindowImport &>(D);
        auto *sheets = D.findChild<QComboBox *>(QStringLiteral("ComboSheetName"));
        [&] {
            QVERIFY(dialog.OpenWorkbook(Workbook("chart-first-openpyxl.xlsx")));
            QCOMPARE(sheets->count(), 2);
            QCOMPARE(sheets->itemText(0), U(u"Диаграм (диаграм)"));
            QVERIFY(!(sheets->model()->flags(sheets->model()->index(0, 0)) & Qt::ItemIsEnabled));
            QCOMPARE(sheets->currentIndex(), 1);
            QCOMPARE(sheets->currentText(), U(u"Маягт"));
            // The preview shows the worksheet: its first cell, and a number of its table.
            auto *view = D.findChild<QTableView *>(QStringLiteral("ExcelDataView"));
            QCOMPARE(view->model()->index(0, 0).data().toString(), U(u"Үзүүлэлт"));
            QCOMPARE(view->model()->index(2, 2).data().toString(), QStringLiteral("125"));
        }();
        return int(ModalCancel);
    });
    w->Run(ReportCommand::Import);
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TWindowImport")});
    QVERIFY(!w->Modified());
}

// A sheet without the form's numbering keeps the import disabled and says what is missing; a sheet that
// fills fewer than half of the form's cells asks first, and "Үгүй" keeps the dialog open.
void EntryWindowTests::importAsksOrRefusesWhenTheSheetIsThin()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    ModalScript script;
    QString answer = QStringLiteral("no");
    script.On(QStringLiteral("ImportFewCells"),
              [&](QDialog &) { return int(answer == QStringLiteral("yes") ? QMessageBox::Yes : QMessageBox::No); });
    script.On(QStringLiteral("TWindowImport"), [&](QDialog &D) {
        auto &dialog = static_cast<TWindowImport &>(D);
        auto *save = D.findChild<QPushButton *>(QStringLiteral("BttnSave"));
        auto *sheets = D.findChild<QComboBox *>(QStringLiteral("ComboSheetName"));
        auto *found = D.findChild<QLabel *>(QStringLiteral("LabelFound"));
        D.setResult(ModalNone);
        // The line about the sheet is whole, below the preview and its scroll bar, in the size the dialog opened at.
        const auto lineFits = [&] {
            D.show();
            D.layout()->activate();
            const QWidget *view = D.findChild<QWidget *>(QStringLiteral("ExcelDataView"));
            return found->height() >= found->heightForWidth(found->width()) &&
                   found->geometry().top() >= view->geometry().bottom();
        };
        [&] {
            QVERIFY(dialog.OpenWorkbook(Workbook("kinds-lo.xlsx")));
            dialog.ShowSheet(sheets->findText(QStringLiteral("Тайлбар")));
            QVERIFY(!save->isEnabled());
            QVERIFY2(found->text().contains(QStringLiteral("мөрийн дугаар")), qPrintable(found->text()));
            QVERIFY2(lineFits(), qPrintable(found->text()));
            dialog.ShowSheet(sheets->findText(QStringLiteral("Маягт"))); // 3 of the form's 5 columns
            QVERIFY2(lineFits(), qPrintable(found->text()));
            D.hide();
            QVERIFY(save->isEnabled());
            save->click();
            QVERIFY(script.Shown.constLast().startsWith(QStringLiteral("ImportFewCells")));
            QCOMPARE(D.result(), int(ModalNone)); // "Үгүй": still open
            answer = QStringLiteral("yes");
            save->click();
            QCOMPARE(D.result(), int(ModalOk));
        }();
        return D.result();
    });
    QVERIFY(w->ActionImportFromExcel());
    QCOMPARE(Cell(w, 1, 1), QStringLiteral("125"));
    QCOMPARE(Cell(w, 1, 4), QStringLiteral("0"));
    w->setWindowModified(false);
}

// A report the statistician confirmed opens with a line saying who and when; the unit's save, paste and
// delete are refused with that sentence and nothing reaches the database; its check still runs.
void EntryWindowTests::confirmedReportIsReadOnly()
{
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("confirm"));
        d.setDatabaseName(m_run);
        QVERIFY(d.open());
        QVERIFY(QSqlQuery(d).exec(QStringLiteral(
            "update LUMIRSTATUS set CONFIRM = 1, CONFIRMBY = '61000000001', CONFIRMED = '2021-12-01 09:30:00.000' "
            "where USERKEY = '61049905001' and REPORTKEY = 1")));
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("confirm"));
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    const QLabel *line = w->findChild<QLabel *>(QStringLiteral("LockLine"));
    QVERIFY(line);
    QCOMPARE(line->text(), w->LockText());
    QVERIFY2(line->text().contains(QStringLiteral("2021-12-01 09:30")), qPrintable(line->text()));
    QVERIFY2(line->text().contains(U(u"Энхтуяа Ганзориг")), qPrintable(line->text()));
    QCOMPARE(w->ValueGrid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Its save and import stand disabled on the toolbar and in the menu; the check and the export do not.
    QVERIFY(!Action("ActionReportSave")->isEnabled());
    QVERIFY(!Action("ActionReportImport")->isEnabled());
    QVERIFY(Action("ActionReportCheck")->isEnabled());
    QVERIFY(Action("ActionReportExport")->isEnabled());

    const QString before = Cell(w, 2, 2);
    ModalScript script;
    QVERIFY(!w->ActionSaveToServer());
    w->ValueGrid()->setCurrentIndex(w->ValueGrid()->model()->index(1, 3));
    QVERIFY(!w->PasteText(QStringLiteral("1\t2")));
    QCOMPARE(script.Shown.size(), 2);
    for (const QString &shown : script.Shown)
        QVERIFY2(shown.endsWith(w->LockText()), qPrintable(shown));
    QCOMPARE(Cell(w, 2, 2), before);
    QVERIFY(!w->Modified());
    QCOMPARE(Db(QStringLiteral("select count(*) from LUMIRAUDIT")).toInt(), 0);
    ModalScript checkScript;
    w->ActionCheckEntryData();
    QCOMPARE(checkScript.Shown.size(), 1);
    QVERIFY(!checkScript.Shown[0].contains(w->LockText()));
}

// Last year's report of the unit: form 1's values with row 2 column 1 at 20 (this year 49) and row 3
// column 2 empty (this year 102).
void EntryWindowTests::lastYearBesideAndWarnings()
{
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("last-year"));
        d.setDatabaseName(m_run);
        QVERIFY(d.open());
        QSqlQuery q(d);
        for (const char *statement :
             {"insert into RF000001 (SHEETKEY, USERKEY, REPORTYEAR, TITLESTR, TITLENUM, ORGKEY, Column0001, "
              "Column0002, Column0003, Column0004, Column0005) select SHEETKEY + 1000, USERKEY, 2020, TITLESTR, "
              "TITLENUM, ORGKEY, Column0001, Column0002, Column0003, Column0004, Column0005 from RF000001 where "
              "USERKEY='61049905001' and REPORTYEAR=2021",
              "update RF000001 set Column0001=20 where REPORTYEAR=2020 and TITLENUM=2",
              "update RF000001 set Column0002=NULL where REPORTYEAR=2020 and TITLENUM=3"})
            QVERIFY2(q.exec(QString::fromLatin1(statement)), qPrintable(q.lastError().text()));
        q = QSqlQuery();
        d.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("last-year"));

    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    QTableView *grid = w->ValueGrid();
    const QModelIndex cell = grid->model()->index(1, 2); // row 2, column 1
    QCOMPARE(cell.data().toString(), QStringLiteral("49"));
    QVERIFY(!cell.data(Qt::ToolTipRole).isValid());

    // The toggle reads last year in one statement, only now.
    QStringList sent;
    m_program->DatabaseStore()->Data().SetSqlTrace([&](const QString &Canonical, const QString &) { sent << Canonical; });
    auto *show = w->findChild<QCheckBox *>(QStringLiteral("CheckShowPrevious"));
    QVERIFY(show);
    show->click();
    m_program->DatabaseStore()->Data().SetSqlTrace({});
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].contains(QStringLiteral("REPORTYEAR=2020")));
    QCOMPARE(cell.data().toString(), QStringLiteral("49\n20"));
    QCOMPARE(cell.data(Qt::EditRole).toString(), QStringLiteral("49"));
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), U(u"Энэ он: 49\nӨмнөх он: 20\nӨөрчлөлт: +145.0%"));
    QCOMPARE(grid->model()->index(2, 3).data().toString(), QStringLiteral("102\n"));
    // Both grids keep one row height, so the titles stay beside their values.
    QVERIFY(grid->rowHeight(0) > 25);
    QCOMPARE(w->TitleGrid()->rowHeight(0), grid->rowHeight(0));
    show->click();
    QCOMPARE(cell.data().toString(), QStringLiteral("49"));
    QCOMPARE(grid->rowHeight(0), 25);

    // Warnings after the errors; choosing one selects its cell; the report stays correct.
    w->SetCompareWithPrevious(true);
    const auto check = [&](int Choose, QStringList &Lines) {
        ModalScript script;
        script.On(QStringLiteral("TToolErrorText"), [&](QDialog &D) {
            auto *list = D.findChild<QListWidget *>(QStringLiteral("ListBoxError"));
            for (int i = 0; i < list->count(); ++i)
                Lines << list->item(i)->text();
            list->setCurrentRow(Choose);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(list, &enter);
            return int(ModalOk);
        });
        return w->ActionCheckEntryData();
    };
    QStringList lines;
    QVERIFY(check(1, lines));
    QCOMPARE(lines,
             (QStringList{U(u"Анхааруулга: 2-р мөр, 1-р багана: энэ онд 49, өмнөх онд 20 (+145.0%)"),
                          U(u"Анхааруулга: 3-р мөр, 2-р багана: энэ онд 102, өмнөх онд хоосон (шинээр гарсан)")}));
    QCOMPARE(grid->currentIndex(), grid->model()->index(2, 3));
    QVERIFY(!w->IsMarked(3, 2));
    {
        ModalScript saved;
        QVERIFY(w->ActionSaveToServer());
        QCOMPARE(saved.Shown, QStringList{Message(U(u"Хадгалах"), U(u"Хадгалав."))});
    }
    QCOMPARE(Status(1), 1);

    // With an error: the errors first, then the warnings; the third line is a warning.
    Type(w, 3, 4, QStringLiteral("1"));
    lines.clear();
    QVERIFY(!check(2, lines));
    QCOMPARE(lines.size(), 5);
    QVERIFY(!lines[1].startsWith(U(u"Анхааруулга")));
    QCOMPARE(lines[2], U(u"Анхааруулга: 2-р мөр, 1-р багана: энэ онд 49, өмнөх онд 20 (+145.0%)"));
    QCOMPARE(lines[4], U(u"Анхааруулга: 3-р мөр, 4-р багана: энэ онд 1, өмнөх онд 188 (-99.5%)"));
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));

    // A ratio above every change leaves only what appeared.
    w->SetCompareWithPrevious(true, 2.0);
    Type(w, 3, 4, QStringLiteral("188"));
    lines.clear();
    QVERIFY(check(0, lines));
    QCOMPARE(lines, QStringList{U(u"Анхааруулга: 3-р мөр, 2-р багана: энэ онд 102, өмнөх онд хоосон (шинээр гарсан)")});

    // A form without a report of last year: the toggle says so and stays off.
    TEntryReportWin *other = Open(2);
    QVERIFY(other && other != w);
    QVERIFY(!other->ShowPrevious(true));
    QVERIFY(!other->findChild<QCheckBox *>(QStringLiteral("CheckShowPrevious"))->isChecked());
    QCOMPARE(m_program->MainWindow().statusBar()->currentMessage(), U(u"2020 оны тайлан алга."));
    QCOMPARE(other->ValueGrid()->rowHeight(0), 25);
}

QTEST_MAIN(EntryWindowTests)
#include "test_entrywindow.moc"
