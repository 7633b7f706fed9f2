#pragma once
// The calculation options: the units of the user's scope with the status of their report, their counts,
// and the choice of how the form is added up (whole total, by region, by organisation; which row or
// column is followed; which organisation type is kept). The choices follow lumir_core's CalcOptions.

#include "consolidation/CalcOptions.h"
#include "consolidation/ScopeCounts.h"
#include "dialogs/GridTable.h"
#include "dialogs/ToolDialog.h"
#include "report/ClassReport.h"
#include "store/StoreTypes.h"

#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lumir {

class ListGrid;
class ReportStore;

class TWindowReportCalc : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowReportCalc(QWidget *Owner);

    // Shows the options for one form; true when closed with the calculate button. False, without showing
    // anything, when the scope list cannot be filled.
    bool Browse(ReportStore &Store, const ReportInfo &ValueReport, const QColor &ValueColor);

    int RType() const { return m_options.RType(); }
    int RStyle() const { return m_options.RStyle(); }
    int RLook() const { return m_options.RLook(); }
    int RFilter() const { return m_options.RFilter(); }
    const QStringList &RError() const { return VolError; }
    const ScopeCounts &Counts() const { return m_counts; }
    // The units listed at the last showing, for the calculation that follows.
    const ReportScope &Scope() const { return m_scope; }
    // Last year's totals beside this year's (the consolidated report only).
    bool LastYear() const;
    // Confirms (with Undo releases) the reports of the units selected in the list; the list and its counts are
    // read again. The number done.
    int ActionConfirm(bool Undo);

private:
    // Reads the scope list and its counts; false when the list cannot be filled.
    bool ReadScope();
    void RadioReportChanging(int NewIndex);
    void RadioTitleChanging(int NewIndex);
    // Puts the choice controls where the options stand.
    void ShowOptions();
    QStringList Titles(int Kind) const;

    CalcOptions m_options;
    ReportScope m_scope;
    GridTable m_units; // the scope as the list shows it
    ScopeCounts m_counts;
    ReportInfo VolReport;
    QStringList VolError;
    ReportStore *m_store = nullptr;
    bool m_showing = false;

    QGroupBox *RadioReport;
    QButtonGroup *m_reportGroup;
    QGroupBox *RadioTitle;
    QButtonGroup *m_titleGroup;
    QRadioButton *m_titleRadios[2];
    QLabel *LabelOrgType;
    QListWidget *ListOrgType;
    QLabel *LabelTitle;
    QComboBox *ComboTitle;
    ListGrid *GridOrgName;
    QCheckBox *CheckLastYear;
    QPushButton *BttnConfirm;
    QPushButton *BttnUndo;
    QLabel *LabelConfirm;
    QLabel *LabelCaption;
    QLabel *LabelTotal;
    QLabel *LabelEntry;
    QLabel *LabelWrong;
    QLabel *LabelNoEntry;
    QPushButton *BttnCalc;
    QPushButton *BttnCancel;
};

} // namespace lumir
