#pragma once
// The organisation viewer: the units of the user's scope with the status of their report of one form, the
// stored values of the unit picked by a double click, and the check of those values against the form's
// formulas, so a statistician sees why a report is marked wrong. The statistician confirms the selected units'
// reports there, or undoes their confirmation; nothing else is written.

#include "dialogs/ToolDialog.h"
#include "report/ClassReport.h"

#include <QStringList>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace lumir {

class DatasetGrid;
struct ReportScope;
class DatasetModel;
class TAppDB;

class TWindowViewer : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowViewer(QWidget *Owner);

    // Shows the scope list for one form; false, without showing anything, when it cannot be filled.
    bool Browse(TAppDB &Data, const ReportInfo &ValueReport, const QColor &ValueColor);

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

private:
    void LayoutReport();

    ReportInfo VolRepForm;
    TAppDB *m_data = nullptr;
    QString m_shownKey;
    QStringList m_formChanged; // the units whose confirmed report fails the form since it changed
    void NoteFormChanged(const ReportScope &Scope);
    std::vector<std::pair<int, int>> m_errorCells; // (row, column) of each error line

    DatasetGrid *GridOrgName;
    QLabel *LabelOrgName;
    QTableView *GridReport;
    DatasetModel *m_sheet;
    QPushButton *BttnCheck;
    QPushButton *BttnConfirm;
    QPushButton *BttnUndo;
    QLabel *LabelCheck;
    QListWidget *ListError;
    QPushButton *BttnClose;
};

} // namespace lumir
