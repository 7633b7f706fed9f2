#pragma once
// What the consolidated and summary report windows share: the result grid with two-line column titles,
// the bar chart of one value column beside it, and saving the grid as a workbook and the chart as a
// picture. The two windows differ only in how they add up (lumir_core's Consolidation) and in which
// routed commands they answer.

#include "app/ReportWindows.h"
#include "consolidation/Consolidation.h"
#include "dialogs/GridTable.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableView;

namespace lumir {

class GridTableModel;
class ReportStore;
class TAppCore;
struct AppForms;

class BarChart;

// Writes what the chart shows as a PNG picture; false when it cannot be written.
bool SaveChartPicture(BarChart &Chart, const QString &Path);

// Asks for a file name (offering Title's) and writes the chart there as PNG, saying where it went or that
// it could not (a message on Background).
void SaveChartAsked(BarChart &Chart, const QString &Title, const QColor &Background, const AppForms &Forms);

class ResultWindow : public QWidget, public ReportWindow {
    Q_OBJECT
public:
    // Caption: what the window shows, before the form's name in its title ("Нэгдсэн тайлан - ..."). Core gives
    // the colours of the messages, as they stand when one is shown.
    ResultWindow(ReportStore &Store, const TAppCore &Core, const AppForms &Forms, const QString &Caption,
                 QWidget *Parent);
    ~ResultWindow() override;

    // The choices, set in this order before the calculation (see CalcChoice for the limits).
    void SetRInfo(const ReportInfo &Value);
    void SetRType(int Value) { VolType = Value; }
    void SetRStyle(int Value) { VolStyle = Value; }
    void SetRLook(int Value) { VolLook = Value; }
    void SetRFilter(int Value) { VolFilter = Value; }
    // The units the calculation adds up (the options dialog's scope).
    void SetScope(ReportScope Value) { m_scope = std::move(Value); }
    // Last year's totals beside this year's (see Consolidation::SetWithLastYear).
    void SetLastYear(bool Value) { m_lastYear = Value; }

    // Asks for a file name and writes the grid there as a workbook (".xlsx" added when missing).
    void ActionSaveToFile();
    // Writes the grid to the workbook Name names; false, after the message, when it cannot.
    bool SaveToFile(const QString &Name);
    // Writes the chart as a PNG picture.
    bool SaveChart(const QString &Path);

    const ResultTable &Result() const { return m_calc ? m_calc->Result() : m_empty; }
    // The result as the grid shows it (see ResultTable::Records).
    const GridTable &ResultView() const { return m_shown; }
    QTableView *Grid() const { return DBGridReport; }
    // The value column the chart shows (1-based) and the bars it shows, label and value.
    int ChartColumn() const;
    void SetChartColumn(int Column);
    QList<QPair<QString, double>> ChartBars() const;

protected:
    CalcChoice Choice() const;
    // Runs the calculation (Run is RunConsolidated or RunSummary) and shows its result when it is done; with
    // progress, the bar moves and the cancel button can stop it.
    Consolidation::Outcome Calculate(Consolidation::Outcome (Consolidation::*Run)(), bool WithProgress);

    ReportStore &m_store;
    const TAppCore &m_core;
    const AppForms &m_forms;
    ReportInfo VolInfo;
    QString m_caption;
    int VolType = 0;
    int VolStyle = 0;
    int VolLook = 0;
    int VolFilter = 0;

    QProgressBar *ProgressBar = nullptr;
    QPushButton *BttnCancel = nullptr;

private:
    void BuildGrid();
    void BuildChart();

    ReportScope m_scope;
    std::unique_ptr<Consolidation> m_calc;
    ResultTable m_empty;
    bool m_cancel = false;
    bool m_lastYear = false;
    std::vector<GridCaption> m_captions;
    GridTable m_shown;
    GridTableModel *ResView = nullptr;
    QSplitter *m_split = nullptr;
    QTableView *DBGridReport = nullptr;
    QWidget *m_chartPanel = nullptr;
    QComboBox *ComboChart = nullptr;
    BarChart *ChartView = nullptr;
    QPushButton *BttnChartSave = nullptr;
};

} // namespace lumir
