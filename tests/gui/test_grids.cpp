// The list dialogs and grids: report selection, form catalogue, new form, region list, the list grid.
#include "GuiTestSupport.h"

#include "app/AppCore.h"
#include "dialogs/BarChart.h"
#include "dialogs/FrozenTableView.h"
#include "dialogs/GridTable.h"
#include "dialogs/GridTableModel.h"
#include "dialogs/ListGrid.h"
#include "entry/dlgReportSelect.h"
#include "forms/dlgBaseRegion.h"
#include "forms/dlgReportView.h"
#include "forms/winReportAdd.h"
#include "report/GridCaption.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

// A unit's form with the state of its report.
UnitForm Status(int Key, const QString &Name, int Rows, int Columns, int Valid, bool Confirmed)
{
    // Valid holds 0, 1 or 2 and Confirmed holds a flag; the selection grid shows both as check
    // boxes.
    UnitForm f;
    f.Info.SetKey(Key);
    f.Info.SetTitle(Name);
    f.Info.SetRow(Rows);
    f.Info.SetColumn(Columns);
    f.Valid = Valid;
    f.Confirmed = Confirmed;
    return f;
}

// A row of the catalogue: key, name, columns, rows.
CatalogueEntry Form(int Key, const QString &Name, int Columns, int Rows)
{
    // The arguments come columns first, but the braces place Rows before Columns. Form(2, name, 3,
    // 4) therefore puts 4 in the slot after the name and 3 in the last slot.
    return CatalogueEntry{Key, 2021, 1, Name, Rows, Columns};
}

std::vector<UnitForm> ThreeForms()
{
    // Keys 11, 12 and 13 stand at grid rows 1, 2 and 3 in the select tests. Valid runs 1, 2, 0 so
    // each check state appears once, and only the first form is confirmed.
    return {Status(11, QStringLiteral("Эмнэлгийн ор хөнжлийн тайлан"), 20, 6, 1, true),
            Status(12, QStringLiteral("Ажиллагсдын тоо"), 8, 4, 2, false),
            Status(13, QStringLiteral("Эм хангамж"), 5, 3, 0, false)};
}

} // namespace

// Every test shares one core and one owner, so values a test sets on m_core, such as the user's
// job and name, stay for the tests after it.
class GridTests : public QObject {
    Q_OBJECT

private slots:
    void chartAxisMarks_data();
    void chartAxisMarks();
    // QtTest calls initTestCase before any test. Test mode points QStandardPaths at test
    // locations, so anything the dialogs store stays out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void selectStartRow_data();
    void selectStartRow();
    void selectShowsStatusAsCheckBoxes();
    void selectEmptyListStillChooses();
    void selectCancelKeepsMovedRow();
    void selectKeys();

    void catalogueButtonsFollowRights();
    void catalogueHidesGroups();
    void catalogueResults_data();
    void catalogueResults();

    void newFormResetAndGroups();
    void newFormEnterFollowsType();
    void newFormNumbers();

    void tableModelShowsTheChosenFields();
    void listGridKeepsTheChoiceInItsCurrentRow();
    void reportGridShowsExactNumbersAndKeepsItsLeadingColumns();

    void regionListShowsCodesOnce();
    void regionListKeys();

private:
    TAppCore m_core{std::make_unique<MemoryVault>()};
    QWidget m_owner;
};

// Where the list starts: on the first row with no key, on the row of a listed key, and on the last
// row when the key is not in the list.
void GridTests::selectStartRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::newRow("no key: first") << 0 << 1;
    QTest::newRow("listed key") << 12 << 2;
    QTest::newRow("key not listed: last") << 99 << 3;
}

void GridTests::selectStartRow()
{
    QFETCH(int, key);
    QFETCH(int, row);
    const std::vector<UnitForm> status = ThreeForms();
    TWindowReportSelect dialog(&m_owner, m_core);
    int gridRow = -1;
    ModalScript script;
    script.On(QStringLiteral("TWindowReportSelect"), [&](QDialog &D) {
        // currentIndex is 0-based; adding 1 matches the 1-based rows of the data table.
        gridRow = Child<ListGrid>(D, "ViewReport")->currentIndex().row() + 1;
        return int(ModalOk);
    });
    QVERIFY(dialog.Browse(status, key, Qt::blue));
    QCOMPARE(gridRow, row);
    QVERIFY(dialog.Chosen());
    // row - 1 turns the expected 1-based row back into an index into status.
    QCOMPARE(dialog.Chosen()->Info.Key(), status[std::size_t(row - 1)].Info.Key());
    QCOMPARE(dialog.Chosen()->Info.Title(), status[std::size_t(row - 1)].Info.Title());
    // Browse leaves the grid unbound once the dialog has closed.
    QVERIFY(!Child<ListGrid>(dialog, "ViewReport")->Bound()); // unbound after closing
}

void GridTests::selectShowsStatusAsCheckBoxes()
{
    const std::vector<UnitForm> status = ThreeForms();
    // Setting the user on the shared core gives the dialog a unit caption, which it shows joined
    // as job " - " name.
    m_core.AppUser().SetUserJob(QStringLiteral("Төв эмнэлэг"));
    m_core.AppUser().SetUserFullname(QStringLiteral("Бат"));
    TWindowReportSelect dialog(&m_owner, m_core);
    QList<QVariant> valid, confirm, shownText;
    QString unit;
    bool wraps = false;
    int rowHeight = 0, line = 0;
    QString validTitle;
    ModalScript script;
    script.On(QStringLiteral("TWindowReportSelect"), [&](QDialog &D) {
        auto *grid = Child<ListGrid>(D, "ViewReport");
        QAbstractItemModel *m = grid->model();
        // Columns 3 and 4 hold validity and confirmation; their check-state role is read, along
        // with the display text of column 3.
        for (int r = 0; r < 3; ++r) {
            valid << m->index(r, 3).data(Qt::CheckStateRole);
            confirm << m->index(r, 4).data(Qt::CheckStateRole);
            shownText << m->index(r, 3).data(Qt::DisplayRole);
        }
        unit = Child<QLabel>(D, "LabelOrgName")->text();
        wraps = grid->wordWrap();
        rowHeight = grid->rowHeight(0);
        line = grid->fontMetrics().lineSpacing();
        validTitle = m->headerData(3, Qt::Horizontal).toString();
        return int(ModalCancel);
    });
    QVERIFY(!dialog.Browse(status, 0, Qt::blue));
    // Valid 1 shows ticked, 2 clear and 0 half ticked, while Confirmed shows ticked or clear. The
    // validity column has no display text beside its box.
    QCOMPARE(valid, (QList<QVariant>{Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked}));
    QCOMPARE(confirm, (QList<QVariant>{Qt::Checked, Qt::Unchecked, Qt::Unchecked}));
    QCOMPARE(shownText, (QList<QVariant>{QVariant(), QVariant(), QVariant()}));
    QCOMPARE(unit, QStringLiteral("Төв эмнэлэг - Бат"));
    QCOMPARE(validTitle, QStringLiteral("Зөв эсэх"));
    QVERIFY(wraps);
    // With word wrap on, each row is at least two text lines high, measured with the grid's own
    // font.
    QVERIFY(rowHeight >= 2 * line);
}

// With an empty list the choice button still accepts: Browse is true though no form is named and
// key 5 matches nothing.
void GridTests::selectEmptyListStillChooses()
{
    const std::vector<UnitForm> status;
    TWindowReportSelect dialog(&m_owner, m_core);
    ModalScript script;
    script.On(QStringLiteral("TWindowReportSelect"), [](QDialog &D) {
        Child<QPushButton>(D, "BttnChoice")->click();
        return D.result();
    });
    QVERIFY(dialog.Browse(status, 5, Qt::blue));
    QVERIFY(!dialog.Chosen()); // chosen, but no form named
}

void GridTests::selectCancelKeepsMovedRow()
{
    TWindowReportSelect dialog(&m_owner, m_core);
    ModalScript script;
    script.On(QStringLiteral("TWindowReportSelect"), [](QDialog &D) {
        auto *grid = Child<ListGrid>(D, "ViewReport");
        grid->setCurrentIndex(grid->model()->index(2, 0));
        // ModalNone stands for closing by the window border. Browse is then false, yet Chosen
        // follows the row moved to index 2, which holds key 13.
        return int(ModalNone); // closed by its border
    });
    QVERIFY(!dialog.Browse(ThreeForms(), 0, Qt::blue));
    QVERIFY(dialog.Chosen());
    QCOMPARE(dialog.Chosen()->Info.Key(), 13);
}

// In the grid, Return and Escape only move focus, to the choice and cancel buttons, and leave the
// dialog open. A double click on row index 1 then accepts with that row.
void GridTests::selectKeys()
{
    TWindowReportSelect dialog(&m_owner, m_core);
    QStringList focus;
    bool openAfterGridKeys = false;
    int result = -1;
    ModalScript script;
    script.On(QStringLiteral("TWindowReportSelect"), [&](QDialog &D) {
        result = Interact(D, [&](QDialog &) {
            // The first entry of the expected list shows that focus starts on the choice button.
            focus << FocusName();
            auto *grid = Child<ListGrid>(D, "ViewReport");
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
            focus << FocusName();
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Escape);
            focus << FocusName();
            openAfterGridKeys = D.isVisible();
            grid->setFocus();
            const QRect cell = grid->visualRect(grid->model()->index(1, 0));
            // The clicks land in the middle of the first cell of row index 1; the double click
            // closes the dialog with ModalOk and key 12 chosen.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        });
        return result;
    });
    QVERIFY(dialog.Browse(ThreeForms(), 0, Qt::blue));
    QCOMPARE(focus,
             (QStringList{QStringLiteral("BttnChoice"), QStringLiteral("BttnChoice"), QStringLiteral("BttnCancel")}));
    QVERIFY(openAfterGridKeys);
    QCOMPARE(result, int(ModalOk));
    QVERIFY(dialog.Chosen());
    QCOMPARE(dialog.Chosen()->Info.Key(), 12); // the double-clicked row
}

// The third Browse argument switches the edit button's caption and shows the add button; focus
// starts in the catalogue grid both times.
void GridTests::catalogueButtonsFollowRights()
{
    const std::vector<CatalogueEntry> catalogue{Form(1, QStringLiteral("Маягт"), 3, 4)};
    TWindowReportNameView dialog(&m_owner);
    QStringList seen;
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            seen << Child<QPushButton>(D, "BttnEdit")->text()
                 << (Child<QPushButton>(D, "BttnAdd")->isVisible() ? QStringLiteral("new") : QStringLiteral("-"))
                 << FocusName();
        });
    });
    dialog.Browse(catalogue, Qt::blue, false, 0);
    dialog.Browse(catalogue, Qt::blue, true, 0);
    QCOMPARE(seen,
             (QStringList{QStringLiteral("&Сонгох"), QStringLiteral("-"), QStringLiteral("DBGridReportName"),
                          QStringLiteral("&Засварлах"), QStringLiteral("new"), QStringLiteral("DBGridReportName")}));
}

void GridTests::catalogueHidesGroups()
{
    // An entry with zero rows or zero columns is a group and is left out of the list: of these
    // four entries only the two forms show.
    const std::vector<CatalogueEntry> catalogue{
        Form(1, QStringLiteral("Бүлэг А"), 0, 0), Form(2, QStringLiteral("Маягт 1"), 3, 4),
        Form(3, QStringLiteral("Бүлэг Б"), 5, 0), Form(4, QStringLiteral("Маягт 2"), 2, 2)};
    TWindowReportNameView dialog(&m_owner);
    int listed = -1;
    QStringList names;
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), [&](QDialog &D) {
        QAbstractItemModel *m = Child<ListGrid>(D, "DBGridReportName")->model();
        listed = m->rowCount();
        // The handler runs for both Browse calls below; clearing the names keeps one call's names
        // out of the next.
        names.clear();
        for (int r = 0; r < listed; ++r)
            names << m->index(r, 0).data().toString();
        // ModalClose makes Browse return 0 below.
        return int(ModalClose);
    });
    // The last form asked for is a group: the list stands on its last form.
    QCOMPARE(dialog.Browse(catalogue, Qt::blue, false, 3), 0);
    QCOMPARE(listed, 2);
    QCOMPARE(names, (QStringList{QStringLiteral("Маягт 1"), QStringLiteral("Маягт 2")}));
    QVERIFY(dialog.Chosen());
    QCOMPARE(dialog.Chosen()->Key, 4);

    // Both entries are groups, one with no columns and one with no rows, so nothing is listed and
    // nothing is chosen.
    dialog.Browse({Form(1, QStringLiteral("Бүлэг"), 0, 3), Form(2, QStringLiteral("Бүлэг 2"), 4, 0)}, Qt::blue, true,
                  0);
    QCOMPARE(listed, 0);
    QVERIFY(!dialog.Chosen());
}

// Browse returns 1 to edit a form, 2 to add one and 0 to close. Enter in the grid counts as edit,
// and Escape on the add button or in the grid returns 0.
void GridTests::catalogueResults_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("edit button") << QStringLiteral("BttnEdit") << int(Qt::Key_Return) << 1;
    QTest::newRow("new button") << QStringLiteral("BttnAdd") << int(Qt::Key_Space) << 2;
    QTest::newRow("escape on new") << QStringLiteral("BttnAdd") << int(Qt::Key_Escape) << 0;
    QTest::newRow("close button") << QStringLiteral("BttnClose") << int(Qt::Key_Return) << 0;
    QTest::newRow("enter in grid") << QStringLiteral("DBGridReportName") << int(Qt::Key_Return) << 1;
    QTest::newRow("escape in grid") << QStringLiteral("DBGridReportName") << int(Qt::Key_Escape) << 0;
}

void GridTests::catalogueResults()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, result);
    const std::vector<CatalogueEntry> catalogue{Form(1, QStringLiteral("Маягт"), 3, 4)};
    TWindowReportNameView dialog(&m_owner);
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            // The row's control is found by object name, and the key is cast back from the int the
            // data table stores.
            QWidget *w = D.findChild<QWidget *>(control);
            w->setFocus();
            QTest::keyClick(w, Qt::Key(key));
        });
    });
    QCOMPARE(dialog.Browse(catalogue, Qt::blue, true, 0), result);
}

void GridTests::newFormResetAndGroups()
{
    TWindowsReportTitleNew dialog(&m_owner);
    dialog.SetSheetTitle(QStringLiteral("  Хуучин  "));
    dialog.SetSheetRow(5000);
    dialog.SetSheetCol(-3);
    // The setters clamp: 5000 rows reads back as 1000 and -3 columns as 0.
    QCOMPARE(dialog.SheetRow(), 1000);
    QCOMPARE(dialog.SheetCol(), 0);
    ModalScript script;
    QStringList seen;
    script.On(QStringLiteral("TWindowsReportTitleNew"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            // Opening for a new form drops what was set before Browse: the title reads empty, the
            // rows read 0, and focus starts on the type box.
            seen << Child<QComboBox>(D, "EntryReportType")->currentText() << dialog.SheetTitle()
                 << QString::number(dialog.SheetRow()) << FocusName();
            Child<QLineEdit>(D, "EntryReportName")->setText(QStringLiteral("  Шинэ маягт "));
            dialog.SetSheetRow(12);
            dialog.SetSheetCol(7);
            // Switching to a group after typing sizes empties them.
            auto *type = Child<QComboBox>(D, "EntryReportType");
            // Index 0 is the group type: the typed sizes fall to 0 and the row entry is disabled.
            type->setCurrentIndex(0);
            Child<QWidget>(D, "EntryReportName")->setFocus();
            seen << QString::number(dialog.SheetRow()) << QString::number(dialog.SheetCol())
                 << (Child<QWidget>(D, "EntryRow")->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
            type->setFocus();
            // Going back to index 1 does not restore the typed sizes; the rows stay at 0.
            type->setCurrentIndex(1);
            Child<QWidget>(D, "EntryReportName")->setFocus();
            seen << QString::number(dialog.SheetRow());
            // A form of no rows is refused and the dialog stays; with sizes it is saved.
            Child<QPushButton>(D, "BttnSave")->click();
            seen << QString::number(D.isVisible()) << dialog.Refusal();
            dialog.SetSheetRow(3);
            dialog.SetSheetCol(2);
            Child<QPushButton>(D, "BttnSave")->click();
        });
    });
    // false asks for a new form; the title is stored trimmed of the spaces typed around it.
    QVERIFY(dialog.Browse(Qt::blue, false));
    QCOMPARE(seen,
             (QStringList{QStringLiteral("Тайлан"), QString(), QStringLiteral("0"), QStringLiteral("EntryReportType"),
                          QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("off"), QStringLiteral("0"),
                          QStringLiteral("1"), QStringLiteral("Тайлан дор хаяж нэг мөр, нэг баганатай байна.")}));
    QCOMPARE(dialog.SheetRow(), 3);
    QCOMPARE(Child<QLabel>(dialog, "TitleReportName")->text(), QStringLiteral("Тайлангийн нэр :"));
    QCOMPARE(dialog.SheetTitle(), QStringLiteral("Шинэ маягт"));
    // Editing keeps the entries.
    script.On(QStringLiteral("TWindowsReportTitleNew"), ModalCancel);
    // Opened again for editing (true), the dialog keeps the entries, and cancelling makes Browse
    // false.
    QVERIFY(!dialog.Browse(Qt::blue, true));
    QCOMPARE(dialog.SheetTitle(), QStringLiteral("Шинэ маягт"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Тайлан нэмэх"));
}

// After the name, Return steps through rows, columns and Save in turn. For a group, two Returns
// from the type box reach Save, passing over the disabled sizes. Escape in the type box goes to
// cancel, and Space presses it, giving ModalCancel.
void GridTests::newFormEnterFollowsType()
{
    TWindowsReportTitleNew dialog(&m_owner);
    QStringList focus;
    int result = -1;
    ModalScript script;
    script.On(QStringLiteral("TWindowsReportTitleNew"), [&](QDialog &D) {
        result = Interact(D, [&](QDialog &) {
            auto *type = Child<QComboBox>(D, "EntryReportType");
            QTest::keyClick(type, Qt::Key_A); // a character key goes on to the name
            focus << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focus << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focus << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focus << FocusName();
            type->setFocus();
            type->setCurrentIndex(0);
            QTest::keyClick(type, Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // a group has no sizes
            focus << FocusName();
            type->setFocus();
            QTest::keyClick(type, Qt::Key_Escape);
            focus << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        });
        return result;
    });
    QVERIFY(!dialog.Browse(Qt::blue, false));
    QCOMPARE(focus,
             (QStringList{QStringLiteral("EntryReportName"), QStringLiteral("EntryRow"), QStringLiteral("EntryCol"),
                          QStringLiteral("BttnSave"), QStringLiteral("BttnSave"), QStringLiteral("BttnCancel")}));
    QCOMPARE(result, int(ModalCancel));
}

void GridTests::newFormNumbers()
{
    TWindowsReportTitleNew dialog(&m_owner);
    auto *rows = Child<QSpinBox>(dialog, "EntryRow");
    // The range is widened first because a spin box clamps its value to its range. The text then
    // groups thousands with commas and shows a negative number in parentheses.
    rows->setRange(-100000, 100000);
    rows->setValue(12345);
    QCOMPARE(rows->text(), QStringLiteral("12,345"));
    rows->setValue(-42);
    QCOMPARE(rows->text(), QStringLiteral("(42)"));
}

void GridTests::regionListShowsCodesOnce()
{
    std::vector<RegionEntry> regions;
    // Eight regions, four under each of the numbers 11 and 12; each code is that number times 100
    // plus the second number.
    for (int aimag : {11, 12})
        for (int soum = 0; soum < 4; ++soum)
            regions.push_back({aimag * 100 + soum, aimag, soum, 0, QStringLiteral("Нэр %1-%2").arg(aimag).arg(soum)});
    TWindowBaseRegionData dialog(&m_owner);
    QStringList codes, numbers;
    QString focus;
    int current = -1;
    ModalScript script;
    script.On(QStringLiteral("TWindowBaseRegionData"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            focus = FocusName();
            // At the start, focus is on the OK button and the current row is 0; Return on that
            // focus accepts with ModalOk.
            current = Child<ListGrid>(D, "GridViewRegion")->CurrentRow();
            QAbstractItemModel *m = Child<ListGrid>(D, "GridViewRegion")->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                codes << m->index(r, 0).data().toString();
                numbers << m->headerData(r, Qt::Vertical).toString();
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
    });
    QCOMPARE(dialog.Browse(regions, Qt::blue), int(ModalOk));
    QCOMPARE(focus, QStringLiteral("OKButton"));
    // Column 0 shows 11 or 12 only on the first row of each run of equal numbers. The vertical
    // header is blank except at row index 4, which shows 5.
    QCOMPARE(codes, (QStringList{QStringLiteral("11"), QString(), QString(), QString(), QStringLiteral("12"), QString(),
                                 QString(), QString()}));
    QCOMPARE(numbers, (QStringList{QString(), QString(), QString(), QString(), QStringLiteral("5"), QString(),
                                   QString(), QString()}));
    QCOMPARE(current, 0);
}

// Find opens the input named AskFind. Escape then closes this dialog, unlike the select dialog,
// where Escape only moves focus.
void GridTests::regionListKeys()
{
    const std::vector<RegionEntry> regions{{1100, 11, 0, 0, QStringLiteral("Архангай")},
                                           {1101, 11, 1, 0, QStringLiteral("Эрдэнэбулган")}};
    TWindowBaseRegionData dialog(&m_owner);
    bool closed = false;
    int found = -1;
    ModalScript script;
    script.On(QStringLiteral("AskFind"), [](QDialog &D) {
        // The upper-case search text still finds the mixed-case name in row 2, so matching ignores
        // case.
        static_cast<QInputDialog &>(D).setTextValue(QStringLiteral("ЭРДЭНЭ"));
        return int(QDialog::Accepted);
    });
    script.On(QStringLiteral("TWindowBaseRegionData"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *grid = Child<ListGrid>(D, "GridViewRegion");
            grid->setFocus();
            QTest::keySequence(grid, QKeySequence::Find);
            found = grid->CurrentRow() + 1;
            QTest::keyClick(grid, Qt::Key_Escape);
            closed = !D.isVisible();
        });
    });
    dialog.Browse(regions, Qt::blue);
    QCOMPARE(found, 2);
    QVERIFY(closed);
}

// The value axis of the result charts: round steps that cover the values, zero on a mark when the values
// cross it, never a single mark.
void GridTests::chartAxisMarks_data()
{
    // 0 to 211 gives steps of 50 up to 250, one mark past the top value, and 0 to 0.37 gives steps
    // of 0.1 up to 0.4. -40 to 95 gives -50 to 100 with 0 among the marks, and all zero still gets
    // six marks from 0 to 1. 3.1e9 gives steps of 1e9 up to 4e9.
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QList<double>>("marks");
    QTest::newRow("counts") << 0.0 << 211.0 << QList<double>{0, 50, 100, 150, 200, 250};
    QTest::newRow("below one") << 0.0 << 0.37 << QList<double>{0, 0.1, 0.2, 0.3, 0.4};
    QTest::newRow("negative and positive") << -40.0 << 95.0 << QList<double>{-50, 0, 50, 100};
    QTest::newRow("all zero") << 0.0 << 0.0 << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1};
    QTest::newRow("large") << 0.0 << 3.1e9 << QList<double>{0, 1e9, 2e9, 3e9, 4e9};
}

void GridTests::chartAxisMarks()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QList<double>, marks);
    const std::vector<double> got = AxisMarks(low, high);
    // The counts are compared first so that the loop below stays in range of both lists.
    QCOMPARE(int(got.size()), int(marks.size()));
    for (std::size_t i = 0; i < got.size(); ++i)
        QVERIFY2(qFuzzyCompare(1 + got[i], 1 + marks[qsizetype(i)]),
                 qPrintable(QStringLiteral("%1: %2 instead of %3").arg(i).arg(got[i]).arg(marks[qsizetype(i)])));
}

// The macro needs only the class to be declared, so the tests defined below it still run.
QTEST_MAIN(GridTests)

// A result grid shows the stored values as they are (no rounding to six digits, no exponent), copies them
// exactly, and keeps the label and number columns in view when the values scroll sideways.
void GridTests::tableModelShowsTheChosenFields()
{
    // Row index 1 holds a typed but null double in V, and N holds shorts.
    GridTable table{{QStringLiteral("K"), QStringLiteral("NAME"), QStringLiteral("V"), QStringLiteral("N")},
                    {{1, QStringLiteral("a"), 1.5, QVariant::fromValue<short>(7)},
                     {2, QStringLiteral("b"), QVariant(QMetaType::fromType<double>()), QVariant::fromValue<short>(8)},
                     {3, QStringLiteral("c"), 3635544.25, QVariant::fromValue<short>(9)}}};
    // Field lookups ignore case; a row past the end or an unknown field gives an invalid value.
    QCOMPARE(table.FieldIndex(QStringLiteral("name")), 1);
    QCOMPARE(table.Value(2, QStringLiteral("k")).toInt(), 3);
    QVERIFY(!table.Value(3, QStringLiteral("K")).isValid());
    QVERIFY(!table.Value(0, QStringLiteral("MISSING")).isValid());

    GridTableModel m(&table);
    // Columns are chosen by field name in any case and captioned from the second list in order. A
    // column without a caption shows its field name, and an unknown field still takes a column
    // that has no data.
    m.SetColumns({QStringLiteral("name"), QStringLiteral("V"), QStringLiteral("MISSING")}, {QStringLiteral("Нэр")});
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.columnCount(), 3);
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Нэр"));
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("V"));
    // The vertical header counts from 1, so section 2 reads 3.
    QCOMPARE(m.headerData(2, Qt::Vertical).toInt(), 3);
    // ColumnField returns the table's spelling, not the one passed in. FieldColumn gives -1 for K,
    // which is in the table but not shown.
    QCOMPARE(m.ColumnField(0), QStringLiteral("NAME"));
    QCOMPARE(m.ColumnField(2), QStringLiteral("MISSING"));
    QCOMPARE(m.FieldColumn(QStringLiteral("v")), 1);
    QCOMPARE(m.FieldColumn(QStringLiteral("K")), -1);
    QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("a"));
    // An empty number shows nothing (a null double would read "0").
    QVERIFY(m.data(m.index(1, 1)).isNull());
    QCOMPARE(m.data(m.index(1, 1)).toString(), QString());
    QVERIFY(!m.data(m.index(0, 2)).isValid());
    // Stored values exactly, in plain decimals.
    QCOMPARE(m.data(m.index(2, 1)).toString(), QStringLiteral("3635544.25"));
    QCOMPARE(m.data(m.index(2, 1), Qt::EditRole).toDouble(), 3635544.25);
    // The model is read-only: it gives no editable flag, and setData refuses.
    QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!m.setData(m.index(0, 1), 2.5));
    // Numbers line up on the right (keys and small numbers too), texts on the left.
    QCOMPARE(m.data(m.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(m.data(m.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft | Qt::AlignVCenter);
    // Without SetColumns every field shows, giving 4 columns. The int key in column 0 and the
    // short in column 3 align right as numbers.
    GridTableModel all(&table);
    QCOMPARE(all.columnCount(), 4);
    for (int c : {0, 3})
        QCOMPARE(all.data(all.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
    // Bands are per-column captions read through GridBandRole; column 0 gets an empty band.
    m.SetBands({QString(), QStringLiteral("Дүн")});
    QCOMPARE(m.headerData(1, Qt::Horizontal, GridBandRole).toString(), QStringLiteral("Дүн"));

    // The window changes its table and says so.
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    table.Rows.append({4, QStringLiteral("d"), 4.0, QVariant::fromValue<short>(1)});
    // Refresh resets the whole model after rows are appended, while RowChanged reports a single
    // row through dataChanged.
    m.Refresh();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(m.rowCount(), 4);
    table.Rows[0][1] = QStringLiteral("ә");
    m.RowChanged(0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("ә"));
    m.RowChanged(9); // no such row: nothing to say
    QCOMPARE(changed.size(), 1);
    // With no table the model has no rows and returns invalid data.
    m.SetTable(nullptr);
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.data(m.index(0, 0)).isValid());
}

void GridTests::listGridKeepsTheChoiceInItsCurrentRow()
{
    GridTable table{{QStringLiteral("GRP"), QStringLiteral("KEY"), QStringLiteral("NAME"), QStringLiteral("DONE")},
                    {{1, 11, QStringLiteral("Эмнэлгийн ор"), 1},
                     {1, 12, QStringLiteral("Ажиллагсдын тоо"), 0},
                     {2, 13, QStringLiteral("Эм хангамж"), 2},
                     {2, 14, QStringLiteral("Төсөв"), QVariant()}}};
    // Each column is given a field, caption, width and a way of showing its value; the width of 50
    // given for KEY is checked below.
    ListGrid grid(nullptr, {{QStringLiteral("GRP"), QStringLiteral("Бүлэг"), 40, GridColumn::Show::Number, 1, 0, true},
                            {QStringLiteral("KEY"), QStringLiteral("Код"), 50, GridColumn::Show::Number},
                            {QStringLiteral("NAME"), QStringLiteral("Нэр"), 0, GridColumn::Show::Text, 1, 0, false, true},
                            {QStringLiteral("DONE"), QStringLiteral("Бөглөсөн"), 60, GridColumn::Show::Check}});
    grid.resize(500, 200);
    // Before Bind there is no current row; binding moves it to row 0.
    QCOMPARE(grid.CurrentRow(), -1);
    grid.Bind(&table);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.Bound(), &table);
    QCOMPARE(grid.CurrentRow(), 0);
    QCOMPARE(grid.columnWidth(1), 50);
    QAbstractItemModel *shown = grid.model();
    QCOMPARE(shown->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Нэр"));
    // A group code is not repeated under an equal one; a check column shows ticked, clear or half ticked.
    QCOMPARE(shown->index(0, 0).data().toInt(), 1);
    // Row 1 repeats group 1 and shows blank; row 2 starts group 2 and shows 2.
    QVERIFY(shown->index(1, 0).data().toString().isEmpty());
    QCOMPARE(shown->index(2, 0).data().toInt(), 2);
    // DONE maps 1 to ticked, 0 to clear and 2 to half ticked, and the check column carries no
    // display text.
    QCOMPARE(shown->index(0, 3).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QCOMPARE(shown->index(1, 3).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QCOMPARE(shown->index(2, 3).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
    QVERIFY(!shown->index(0, 3).data().isValid());

    QSignalSpy moved(&grid, &ListGrid::CurrentRowChanged);
    QSignalSpy chosen(&grid, &ListGrid::RowDoubleClicked);
    grid.setFocus();
    // Down moves one row, emits CurrentRowChanged with the new row, and selects that whole row.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(grid.CurrentRow(), 1);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.last().at(0).toInt(), 1);
    QVERIFY(grid.selectionModel()->isRowSelected(1, {}));
    grid.SetCurrentRow(3);
    QCOMPARE(grid.CurrentRow(), 3);
    QTest::keyClick(&grid, Qt::Key_Down); // the last row stays
    QCOMPARE(grid.CurrentRow(), 3);
    const QRect cell = grid.visualRect(shown->index(3, 2));
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    // The double click on row 3 emits RowDoubleClicked once.
    QCOMPARE(chosen.size(), 1);
    grid.SetCurrentRow(4);
    // Row 4 lies past the last row (index 3), so the grid is left with no current row.
    QCOMPARE(grid.CurrentRow(), -1);

    // Ctrl+F finds the next row holding the text, from the current row on and round to the top.
    grid.EnableFind();
    grid.SetCurrentRow(2);
    ModalScript script;
    script.On(QStringLiteral("AskFind"), [](QDialog &D) {
        static_cast<QInputDialog &>(D).setTextValue(QStringLiteral("ЭМНЭЛГ"));
        return int(QDialog::Accepted);
    });
    QTest::keySequence(&grid, QKeySequence::Find);
    QCOMPARE(grid.CurrentRow(), 0);

    // A changed table shows after Refresh, keeping the current row where it still exists.
    grid.SetCurrentRow(1);
    // Removing two of four rows keeps row 1 current. Removing one more leaves a single row, and
    // the current row falls back to 0.
    table.Rows.removeLast();
    table.Rows.removeLast();
    grid.Refresh();
    // shown stays the grid's model through Refresh and Unbind, so it keeps reporting what the grid
    // holds.
    QCOMPARE(shown->rowCount(), 2);
    QCOMPARE(grid.CurrentRow(), 1);
    table.Rows.removeLast();
    grid.Refresh();
    QCOMPARE(grid.CurrentRow(), 0);

    // An empty table with the same fields binds with no current row, and unbinding leaves the
    // model empty.
    GridTable empty{table.Fields, {}};
    grid.Bind(&empty);
    QCOMPARE(grid.CurrentRow(), -1);
    grid.Unbind();
    QVERIFY(!grid.Bound());
    QCOMPARE(shown->rowCount(), 0);
}

void GridTests::reportGridShowsExactNumbersAndKeepsItsLeadingColumns()
{
    GridTable data;
    data.Fields = {QStringLiteral("TITLESTR"), QStringLiteral("TITLENUM")};
    // Two leading fields come first, then 30 value fields named Column0001 to Column0030 with four
    // zero-padded digits; 60 rows follow.
    for (int c = 1; c <= 30; ++c)
        data.Fields << QStringLiteral("Column%1").arg(c, 4, 10, QLatin1Char('0'));
    for (int r = 1; r <= 60; ++r) {
        QVariantList row{QStringLiteral("Мөр %1").arg(r), r};
        for (int c = 1; c <= 30; ++c)
            row << QVariant(c == 1 ? 298503.5 : c == 2 ? 3635544.25 : c == 3 ? 0.000001 : double(r * c));
        data.Rows << row;
    }
    GridTableModel model(&data);
    // The 2 asks the view to freeze the two leading columns.
    FrozenTableView grid(2, nullptr);
    grid.setModel(&model);
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Value column c sits at model column c + 1: 298503.5 at 2, 3635544.25 at 3 and 0.000001 at 4.
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("298503.5"));
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("3635544.25"));
    QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("0.000001"));
    grid.setCurrentIndex(model.index(0, 3));
    // Copy puts the current cell's value on the clipboard with every digit kept.
    QTest::keySequence(&grid, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("3635544.25"));

    // Scrolled to the last column and the last row, the leading columns still stand beside the values.
    grid.setCurrentIndex(model.index(59, 31));
    grid.scrollTo(model.index(59, 31));
    QVERIFY(grid.horizontalScrollBar()->value() > 0);
    QTableView *frozen = grid.FrozenPart();
    QVERIFY(frozen->isVisible());
    // The frozen part is exactly as wide as the two leading columns, shows only those (column 2 is
    // hidden), and follows the grid's vertical scroll.
    QCOMPARE(frozen->width(), grid.columnWidth(0) + grid.columnWidth(1));
    QVERIFY(!frozen->isColumnHidden(0) && !frozen->isColumnHidden(1) && frozen->isColumnHidden(2));
    QCOMPARE(frozen->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
    // The scrolled-to cell starts right of the frozen part, so none of it lies underneath.
    QVERIFY(grid.visualRect(model.index(59, 31)).left() >= frozen->width());
    // Their captions stay above them too: over the leading columns the heading is the frozen view's, as high
    // as the grid's, and the scrolled captions pass under it.
    QCOMPARE(frozen->horizontalHeader()->height(), grid.horizontalHeader()->height());
    // Three probes go along the heading: inside column 0, inside column 1, and just before the
    // frozen part's right edge. At each one the widget on top must be the frozen view or one of
    // its children.
    for (const int x : {2, grid.columnWidth(0) + 2, frozen->width() - 2}) {
        const QPoint caption(frozen->x() + x, frozen->y() + grid.horizontalHeader()->height() / 2);
        QWidget *top = grid.childAt(caption);
        const QString what = top ? QString::fromLatin1(top->metaObject()->className()) : QString();
        QVERIFY2(top && (top == frozen || frozen->isAncestorOf(top)),
                 qPrintable(QStringLiteral("at x %1: %2").arg(x).arg(what)));
    }
    // Moving left lands on a value cell that is not hidden under them.
    for (int i = 0; i < 29; ++i)
        QTest::keyClick(grid.viewport(), Qt::Key_Left);
    QCOMPARE(grid.currentIndex().column(), 2);
    QVERIFY(grid.visualRect(grid.currentIndex()).left() >= frozen->width());
}

#include "test_grids.moc"
