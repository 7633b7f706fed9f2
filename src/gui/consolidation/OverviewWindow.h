#pragma once
// The submission overview for statistics users: every form of the working year with the scope's counts,
// and for the chosen form the same counts by aimag (by soum for an aimag's user), a bar chart of the
// shares and the units still to be chased with their contact texts. It only reads; Refresh reads again,
// so the window can stay open while units keep entering.

#include "app/ReportWindows.h"
#include "consolidation/SubmissionOverview.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace lumir {

class BarChart;

class ReportStore;
class TAppCore;
struct AppForms;

class TSubmissionOverviewWin : public QWidget, public ReportWindow {
    Q_OBJECT
public:
    // Core gives the colours of the messages, as they stand when one is shown.
    TSubmissionOverviewWin(ReportStore &Store, const TAppCore &Core, const AppForms &Forms, QWidget *Parent = nullptr);

    // Reads everything again, keeping the chosen form when it is still in the catalogue.
    void Refresh();
    int ChosenForm() const { return m_chosen; }
    void ChooseForm(int Key);

    const std::vector<FormSubmission> &Forms() const { return m_formRows; }
    const std::vector<RegionSubmission> &Regions() const { return m_regionRows; }
    const std::vector<OpenUnit> &OpenUnits() const { return m_openRows; }

    // The forms table, or the chosen form's table by region, written as a workbook ("Excel" buttons).
    bool SaveFormsWorkbook(const QString &Name);
    bool SaveRegionsWorkbook(const QString &Name);
    bool SaveChart(const QString &Path);

    bool Offers(ReportCommand) const override { return false; }
    void Run(ReportCommand) override {}

private:
    void ShowForms();
    void ShowChosenForm();
    void BuildChart();
    void AskAndSaveWorkbook(bool FormsTable);
    bool SaveWorkbook(const QString &Name, bool FormsTable);

    ReportStore &m_store;
    const TAppCore &m_core;
    const AppForms &m_forms;
    bool m_bySoum = false;
    int m_chosen = 0;
    std::vector<FormSubmission> m_formRows;
    std::vector<RegionSubmission> m_regionRows;
    std::vector<OpenUnit> m_openRows;

    QLabel *LabelYear;
    QTableWidget *GridForms;
    QTableWidget *GridRegions;
    QTableWidget *GridOpen;
    BarChart *ChartView;
    QLabel *LabelForm;
};

} // namespace lumir
