#pragma once
// The organisation viewer: the units of the user's scope with the status of their report of one form, the
// stored values of the unit picked by a double click, and the check of those values against the form's
// formulas, so a statistician sees why a report is marked wrong. The statistician confirms the selected units'
// reports there, or undoes their confirmation; nothing else is written.

#include "dialogs/GridTable.h"
#include "dialogs/ToolDialog.h"
#include "report/ClassReport.h"
#include "store/StoreTypes.h"

#include <QStringList>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace lumir {

class GridTableModel;
class ListGrid;
class ReportStore;

class TWindowViewer : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowViewer(QWidget *Owner);

    // Shows the scope list for one form; false, without showing anything, when it cannot be filled.
    bool Browse(ReportStore &Store, const ReportInfo &ValueReport, const QColor &ValueColor);

    // The double click: shows the current unit's stored values (nothing for a unit without a report).
    void GridOrgNameDblClick();
    // Checks the shown values against the form's formulas and lists the error lines.
    void ActionCheck();
    // Confirms (or, with Undo, releases) the reports of the units selected in the list, else of the current
    // unit; refusals are listed with their reasons. Returns how many were done.
    int ActionConfirm(bool Undo);
    // Selects the cell that error line Line of the last check names.
    void JumpToLine(int Line);

    QString ShownOrganisation() const;
    QStringList ErrorLines() const;
    QTableView *Report() const { return GridReport; }
    // The units the list shows, in its order.
    const ReportScope &Scope() const { return m_scope; }

private:
    void LayoutReport();
    // Reads the scope list again and shows it; false when it cannot be filled.
    bool ReadScope();

    ReportInfo VolRepForm;
    ReportStore *m_store = nullptr;
    ReportScope m_scope;
    GridTable m_units;  // the scope as the list shows it
    GridTable m_report; // the shown unit's stored values
    QString m_shownKey;
    QStringList m_formChanged; // the units whose confirmed report fails the form since it changed
    void NoteFormChanged(const ReportScope &Scope);
    std::vector<std::pair<int, int>> m_errorCells; // (row, column) of each error line

    ListGrid *GridOrgName;
    QLabel *LabelOrgName;
    QTableView *GridReport;
    GridTableModel *m_sheet;
    QPushButton *BttnCheck;
    QPushButton *BttnConfirm;
    QPushButton *BttnUndo;
    QLabel *LabelCheck;
    QListWidget *ListError;
    QPushButton *BttnClose;
};

} // namespace lumir
