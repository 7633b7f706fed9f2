/*
 * Builds the window the consolidated and summary reports share: a progress bar and cancel button
 * above a splitter holding the result grid and a chart panel. Calculate makes a new Consolidation
 * from the stored choices and scope, runs the member it is given, and only then replaces m_calc.
 * When the run is done, BuildGrid captions the columns, refills the chart's column list and
 * redraws the chart from ChartBars. The grid is saved through ExportResultWorkbook and the chart
 * through SaveChartPicture, with failures shown as messages in the core's background colour.
 */
#include "ResultWindow.h"

#include "app/StatusNote.h"

#include "ValueColumns.h"

#include "app/AppCore.h"
#include "app/AppForms.h"
#include "consolidation/LastYear.h"
#include "dialogs/BarChart.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/FrozenTableView.h"
#include "dialogs/GridTableModel.h"
#include "dialogs/ModalRunner.h"
#include "dialogs/NolMessage.h"
#include "foundation/SafeFile.h"
#include "report/ReportNames.h"
#include "store/ReportStore.h"
#include "workbook/XlsxWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace lumir {

namespace {

// While a long calculation runs on the window's thread, events are let through so the bar moves; every
// user input except the cancel button's is held back, so no other command starts in the middle.
class InputGate : public QObject {
public:
    // Installed on qApp, the filter sees the events of every object for as long as the gate lives;
    // the destructor removes it, so input flows again however the gate goes out of scope, an
    // exception included.
    explicit InputGate(QWidget *Allowed) : m_allowed(Allowed) { qApp->installEventFilter(this); }
    ~InputGate() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        // Returning true swallows the event, so only events addressed to the allowed widget itself
        // get through; Close is held back too, so no window can be closed while the calculation is
        // still running on the stack.
        case QEvent::Close: return Watched != m_allowed;
        default: return false;
        }
    }

private:
    QWidget *m_allowed;
};

} // namespace

ResultWindow::ResultWindow(ReportStore &Store, const TAppCore &Core, const AppForms &Forms, const QString &Caption,
                           QWidget *Parent)
    : QWidget(Parent), m_store(Store), m_core(Core), m_forms(Forms), m_caption(Caption)
{
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(true);
    ProgressBar->hide();
    // The button only raises m_cancel; the progress callback reads it on its next call and returns
    // false, which tells the calculation to stop.
    BttnCancel = new QPushButton(QStringLiteral("&Болих"), this);
    BttnCancel->setObjectName(QStringLiteral("BttnCancel"));
    BttnCancel->hide();
    connect(BttnCancel, &QPushButton::clicked, this, [this] { m_cancel = true; });

    DBGridReport = new FrozenTableView(2, this);
    DBGridReport->setObjectName(QStringLiteral("DBGridReport"));
    DBGridReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridReport->setFrameShape(QFrame::NoFrame);
    DBGridReport->verticalHeader()->setDefaultSectionSize(25);
    DBGridReport->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGridReport->hide();
    // The model gets its table and columns later, from ShowValueColumns in BuildGrid.
    ResView = new GridTableModel(nullptr, this);

    m_chartPanel = new QWidget(this);
    ComboChart = new QComboBox(m_chartPanel);
    ComboChart->setObjectName(QStringLiteral("ComboChart"));
    ChartView = new BarChart(m_chartPanel);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    BttnChartSave = new QPushButton(QStringLiteral("Зураг хадгалах"), m_chartPanel);
    BttnChartSave->setObjectName(QStringLiteral("BttnChartSave"));
    auto *chartTop = new QHBoxLayout;
    chartTop->addWidget(new QLabel(QStringLiteral("Багана:"), m_chartPanel));
    chartTop->addWidget(ComboChart, 1);
    chartTop->addWidget(BttnChartSave);
    auto *chartLayout = new QVBoxLayout(m_chartPanel);
    chartLayout->setContentsMargins(4, 0, 0, 0);
    chartLayout->addLayout(chartTop);
    chartLayout->addWidget(ChartView, 1);
    m_chartPanel->hide();
    // BuildGrid blocks this signal while it refills the list, so the chart is not rebuilt once for
    // every caption it adds.
    connect(ComboChart, &QComboBox::currentIndexChanged, this, [this] { BuildChart(); });
    connect(BttnChartSave, &QPushButton::clicked, this,
            [this] { SaveChartAsked(*ChartView, windowTitle(), m_core.ColorBackground, m_forms); });

    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->addWidget(DBGridReport);
    m_split->addWidget(m_chartPanel);
    m_split->setStretchFactor(0, 3);
    m_split->setStretchFactor(1, 2);

    auto *top = new QHBoxLayout;
    top->addWidget(ProgressBar, 1);
    top->addWidget(BttnCancel);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(2);
    all->addLayout(top);
    all->addWidget(m_split, 1);
}

ResultWindow::~ResultWindow() = default;

void ResultWindow::SetRInfo(const ReportInfo &Value)
{
    VolInfo.Assign(&Value);
    // For example, the caption "Нэгтгэл" and a form titled X give "Нэгтгэл - X"; the chart's file
    // name is suggested from this title.
    setWindowTitle(m_caption + QStringLiteral(" - ") + VolInfo.Title());
}

CalcChoice ResultWindow::Choice() const
{
    // The Set* values are kept as they were given and clamped here on each call, so the
    // calculation always gets choices within CalcChoice's limits.
    return CalcChoice::Clamped(VolInfo, VolType, VolStyle, VolLook, VolFilter);
}

Consolidation::Outcome ResultWindow::Calculate(Consolidation::Outcome (Consolidation::*Run)(), bool WithProgress)
{
    // Each run gets a fresh Consolidation; m_calc keeps the previous one until this run returns,
    // so a run that throws leaves the last result in place.
    auto calc = std::make_unique<Consolidation>(m_store, VolInfo, Choice(), m_scope);
    calc->SetWithLastYear(m_lastYear);
    std::unique_ptr<InputGate> gate;
    if (WithProgress) {
        m_cancel = false;
        // A 0..0 range shows a busy bar until the first report with a known Total switches it to
        // 0..1000.
        ProgressBar->setRange(0, 0);
        ProgressBar->show();
        BttnCancel->show();
        gate = std::make_unique<InputGate>(BttnCancel);
        calc->SetProgress([this](qint64 Done, qint64 Total) {
            if (Total > 0) {
                ProgressBar->setRange(0, 1000);
                // Progress is counted in thousandths, multiplied in qint64 before dividing: 250
                // done of 800 gives 250000 / 800 = 312.
                ProgressBar->setValue(int(Done * 1000 / Total));
            }
            // processEvents repaints the bar and lets the cancel click reach its slot; the return
            // value tells the calculation whether to go on.
            QApplication::processEvents();
            return !m_cancel;
        });
    }
    Consolidation::Outcome outcome;
    try {
        outcome = ((*calc).*Run)();
    } catch (...) {
        ProgressBar->hide();
        BttnCancel->hide();
        throw;
    }
    // The gate is removed before any error message, so the message box can take clicks and keys.
    gate.reset();
    ProgressBar->hide();
    BttnCancel->hide();
    // m_calc is replaced whatever the outcome, so Result returns this run's table; the grid and
    // chart are rebuilt only when it is Done.
    m_calc = std::move(calc);
    if (outcome == Consolidation::Outcome::Failed)
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, m_calc->Error());
    if (outcome == Consolidation::Outcome::Done) {
        // The grid's model reads m_shown, so it must hold the new records before BuildGrid binds
        // it.
        m_shown = {m_calc->Result().FieldNames(), m_calc->Result().Records()};
        BuildGrid();
        DBGridReport->setFocus();
    }
    return outcome;
}

void ResultWindow::BuildGrid()
{
    m_captions = ValueCaptions(m_store, VolInfo.Key(), m_calc->TitleKind(), m_calc->ValueFields());
    // When the result has more value fields than the calculation asked for, last year's columns
    // stand beside this year's, and the captions are paired with the year before the working year.
    if (m_calc->Result().ValueFields() > m_calc->ValueFields())
        m_captions = CaptionsBesideLastYear(m_captions, m_store.WorkingYear() - 1);
    ComboChart->blockSignals(true);
    ComboChart->clear();
    for (const GridCaption &caption : m_captions)
        ComboChart->addItem(caption.OneLine());
    ComboChart->blockSignals(false);
    ShowValueColumns(DBGridReport, ResView, &m_shown, m_captions, 280, 100);
    DBGridReport->show();
    m_chartPanel->show();
    // If the index is already 0, setting it emits nothing, so the chart is built explicitly.
    ComboChart->setCurrentIndex(0);
    BuildChart();
}

int ResultWindow::ChartColumn() const
{
    // The list holds the value columns from the first, so index 0 is column 1; an empty list gives
    // index -1 and column 0, which ChartBars rejects.
    return ComboChart->currentIndex() + 1;
}

void ResultWindow::SetChartColumn(int Column)
{
    ComboChart->setCurrentIndex(Column - 1);
}

QList<QPair<QString, double>> ResultWindow::ChartBars() const
{
    QList<QPair<QString, double>> bars;
    if (!m_calc)
        return bars;
    const ResultTable &t = m_calc->Result();
    const int column = ChartColumn();
    // A column outside the result's value fields gives no bars rather than reading a missing cell.
    if (column < 1 || column > t.ValueFields())
        return bars;
    // By region the aimags (the group rows) make the bars when the list has them, else the soums or the
    // areas; elsewhere every numbered row does. The total row is never a bar.
    bool groups = false;
    if (m_calc->Choice().Type == CalcByRegion)
        for (int i = 0; i + 1 < t.RowCount(); ++i)
            groups = groups || (t.At(i).IsGroup() && t.At(i).RowKey.value_or(0) != 0);
    for (int i = 0; i < t.RowCount(); ++i) {
        const ResultTable::Row &r = t.At(i);
        // In the whole-total mode the last row is a bar like the rest. By region with three aimag
        // group rows, soum rows and a total, groups is true and the bars are the three aimags.
        const bool total = i == t.RowCount() - 1 && m_calc->Choice().Type != CalcWholeTotal;
        if (total || r.IsGroup() != groups)
            continue;
        // An empty cell is drawn as a bar of 0.
        bars.push_back({r.TitleStr.trimmed(), r.Value(column).value_or(0)});
    }
    return bars;
}

void ResultWindow::BuildChart()
{
    QStringList labels;
    BarChart::Series values{ComboChart->currentText(), QColor(0x1d, 0x7f, 0x8c), {}};
    for (const auto &[label, value] : ChartBars()) {
        labels << label;
        values.Values.push_back(value);
    }
    ChartView->SetData(ComboChart->currentText(), labels, {values}, BarChart::Kind::Values);
}

void ResultWindow::ActionSaveToFile()
{
    QFileDialog dialog(this, QStringLiteral("Excel файлд хадгалах"));
    dialog.setObjectName(QStringLiteral("DialogSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Excel (*.xlsx)"));
    // AskFileName gives an empty name when the dialog is cancelled, and then nothing is written.
    const QString file = AskFileName(dialog, SuggestedWorkbookName(windowTitle()));
    if (!file.isEmpty())
        SaveToFile(file);
}

bool ResultWindow::SaveToFile(const QString &Name)
{
    const QString path = WorkbookFileName(Name);
    // With no usable path or no calculation yet, nothing is written and no message is shown.
    if (path.isEmpty() || !m_calc)
        return false;
    QString error;
    if (ExportResultWorkbook(m_calc->Result(), m_captions, path, &error)) {
        ShowStatus(this, WrittenStatusText(path));
        return true;
    }
    m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, error);
    return false;
}

bool SaveChartPicture(BarChart &Chart, const QString &Path)
{
    const QByteArray png = Chart.Picture();
    QString error;
    // An empty picture counts as a failure without touching the file; the writer's error text is
    // dropped, so callers see only false.
    return !png.isEmpty() && WriteFileSafely(Path, png, error);
}

bool ResultWindow::SaveChart(const QString &Path)
{
    return SaveChartPicture(*ChartView, Path);
}

void SaveChartAsked(BarChart &View, const QString &Title, const QColor &Background, const AppForms &Forms)
{
    // The dialog opens over the chart's top-level window, whichever window holds the chart.
    QWidget *window = View.window();
    QFileDialog dialog(window, QStringLiteral("Зураг хадгалах"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PNG (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    QString suggested = SuggestedWorkbookName(Title);
    // A suggestion ending in ".xlsx" loses those five characters before ".png" is added: "A.xlsx"
    // becomes "A.png".
    suggested.chop(suggested.endsWith(QStringLiteral(".xlsx")) ? 5 : 0);
    const QString file = AskFileName(dialog, suggested.isEmpty() ? QString() : suggested + QStringLiteral(".png"));
    if (file.isEmpty())
        return;
    if (SaveChartPicture(View, file))
        ShowStatus(&View, WrittenStatusText(file));
    else
        Forms.ToolMessage->BrowseERR(Background, QStringLiteral("Зургийг хадгалж чадсангүй: ") + file);
}

} // namespace lumir
