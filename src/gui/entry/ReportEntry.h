#pragma once
// The entry window: one report form of the working year, one line per row of the form and one column per
// value column, filled from the unit's stored values. The unit types or pastes values, checks them against
// the form's formulas, saves them (values and check result as one unit), exports them to a workbook and
// imports them from the unit's own workbook.
// The row title and number columns stay in view when the grid scrolls sideways; the value columns carry
// two-level captions (the column title as a band over its number). A bar above the grid shows last year's
// values beside this year's and makes the check compare with them (see PreviousYear.h).

#include "app/AppForms.h"
#include "app/ReportWindows.h"
#include "report/PreviousYear.h"
#include "store/StoreTypes.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QTableView;

namespace lumir {

class ReportStore;
class TAppCore;
class EntryTableModel;
class EntryValueView;

class TEntryReportWin : public QWidget, public ReportWindow {
    Q_OBJECT
public:
    // Store: where the report is read and saved; Core: the colours and the choice of showing last year.
    TEntryReportWin(ReportStore &Store, TAppCore &Core, const AppForms &Forms, QWidget *Parent = nullptr);
    ~TEntryReportWin() override;

    // Reads the logged-in unit's stored report of Value and builds the grid. False when the sheet cannot
    // be opened; the window then shows nothing.
    bool AssignReport(const ReportInfo &Value);

    int Report() const override { return info.Key(); }
    bool Offers(ReportCommand Command) const override;
    void Run(ReportCommand Command) override;
    // Unsaved values: asks whether to save them, discard them or keep the window.
    bool MaybeClose() override;

    // Saves values and check result; true when they were saved (with or without errors).
    bool ActionSaveToServer();
    // Checks the values and shows the outcome; true when no cell disagrees with a formula.
    bool ActionCheckEntryData();
    void ActionExportToFile();
    // Runs the import dialog and, when the user imports, overwrites every value cell with the workbook's
    // values; nothing reaches the server until the user saves. True when values were imported.
    bool ActionImportFromExcel();

    // Pastes a tab-separated block at the current cell; false (with a message) when it was refused.
    bool PasteText(const QString &Text);
    // Selects the cell that line Line of the last check's list names (its errors, then its warnings).
    void JumpToLine(int Line);

    // Shows last year's value of the unit beside each value (read at the first call); false, with a note,
    // when there is no report of last year.
    bool ShowPrevious(bool Value);
    // The check adds warnings for values that moved from last year's by more than Ratio of it.
    void SetCompareWithPrevious(bool Value, double Ratio = DefaultChangeRatio);
    const std::vector<PreviousYearWarning> &Warnings() const { return m_warnings; }

    const EntryGrid &Values() const;
    bool Modified() const;
    bool IsMarked(int Row, int Column) const;
    QTableView *ValueGrid() const;
    QTableView *TitleGrid() const;
    // The lock's sentence of a confirmed report (shown above the grid); empty when the unit may change it.
    QString LockText() const { return m_locked; }

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void SetModified(bool Value);
    void FinishEditing();
    void CopySelection(bool Cut);
    void DeleteSelection();
    void ShowRefusal(const QString &Text);
    // A confirmed report refuses every change with its lock's sentence.
    bool RefusedByLock();
    // Where the grid's current cell is on the screen, for the error list to keep clear of.
    QRect CurrentCellOnScreen() const;
    QWidget *PreviousOptions();
    // Last year's values, read once, when first needed: opening the window costs nothing for them.
    const std::optional<EntryGrid> &LoadPrevious();

    ReportStore &m_store;
    TAppCore &m_core;
    AppForms m_forms;
    ReportInfo info;
    std::vector<EntryCheckLine> lstError;
    std::vector<PreviousYearWarning> m_warnings;
    bool m_previousRead = false;
    QCheckBox *m_showPrevious = nullptr;
    QCheckBox *m_compare = nullptr;
    QDoubleSpinBox *m_ratio = nullptr;
    EntryTableModel *m_model = nullptr;
    QTableView *m_titles = nullptr;
    EntryValueView *m_values = nullptr;
    QString m_locked;
    // The values not yet saved came from a workbook (F6): their save is audited as an import.
    bool m_imported = false;
};

} // namespace lumir
