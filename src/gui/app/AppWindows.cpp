// Where the main window makes the windows and list dialogs of the other rooms of the GUI, with what their
// constructors and Browse calls take today. Each function here is the one place its window is opened from,
// so that a window moving onto the store changes one function; until then they reach the data module under
// the store, and what it throws is said as the store's error.
#include "AppNORV.h"

#include "app/AppCore.h"
#include "consolidation/ConsolidatedWindow.h"
#include "consolidation/OverviewWindow.h"
#include "consolidation/SummaryWindow.h"
#include "consolidation/dlgAudit.h"
#include "consolidation/dlgReportCalc.h"
#include "consolidation/dlgViewReports.h"
#include "data/AppDATA.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportSelect.h"
#include "forms/UsersWindow.h"
#include "forms/dlgBaseRegion.h"
#include "forms/dlgReportView.h"
#include "store/ReportStore.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace lumir {

namespace {

// Runs Body, saying a failure of the data module as the store's error (the command then ends with the
// database's message, as every command does).
template <typename Body> auto Legacy(Body &&Run) -> decltype(Run())
{
    try {
        return Run();
    } catch (const DataError &e) {
        throw StoreError(StoreErrorKind::Server, e.Message(), e.Details());
    }
}

} // namespace

void TAppLUMIR::AttachLegacyData(TAppDB &Data)
{
    m_data = &Data;
}

void TAppLUMIR::EventEntryWindowOpen()
{
    Legacy([&] {
        auto window = std::make_unique<TEntryReportWin>(*m_data, m_forms);
        // The window reads the unit's stored sheet itself; a sheet that cannot be opened opens no window.
        if (!window->AssignReport(VolSheetInfo))
            return;
        m_mdi->setActiveSubWindow(OpenReportWindow(window.release()));
    });
}

bool TAppLUMIR::ReadUnitForms()
{
    return Legacy([&] { return m_data->ActionUserStatus(); });
}

bool TAppLUMIR::ChooseUnitForm()
{
    return Legacy([&] {
        Dataset &status = m_data->TviewSTATUS();
        if (!m_forms.WindowReportSelect->Browse(status, m_data->LastReport(), m_core.ColorBackground))
            return false;
        // Choosing from an empty list names no form.
        if (status.IsEmpty())
            return false;
        VolSheetInfo.SetKey(status.AsInteger(QStringLiteral("REPORTKEY")));
        VolSheetInfo.SetTitle(status.AsString(QStringLiteral("REPORTNAME")));
        VolSheetInfo.SetRow(status.AsInteger(QStringLiteral("REPORTROW")));
        VolSheetInfo.SetColumn(status.AsInteger(QStringLiteral("REPORTCOL")));
        return true;
    });
}

bool TAppLUMIR::ReadCatalogue()
{
    return Legacy([&] { return m_data->ActionBaseReport(); });
}

void TAppLUMIR::PickFromCatalogue()
{
    Legacy([&] {
        if (m_forms.WindowReportNameView->Browse(m_data->TviewReport(), m_core.ColorBackground, false,
                                                 m_data->LastReport()) == 1)
            VolSheetInfo.Assign(&m_data->Sheet());
    });
}

int TAppLUMIR::BrowseCatalogue(bool Editor, int &Chosen)
{
    return Legacy([&] {
        const int r = m_forms.WindowReportNameView->Browse(m_data->TviewReport(), m_core.ColorBackground, Editor, 0);
        Chosen = m_data->TviewReport().IsEmpty() ? 0 : m_data->TviewReport().AsInteger(QStringLiteral("REPORTKEY"));
        return r;
    });
}

void TAppLUMIR::ShowStoredReports()
{
    m_forms.WindowViewer->Browse(*m_store, VolSheetInfo, m_core.ColorBackground);
}

void TAppLUMIR::OpenConsolidation(bool Summary)
{
    TWindowReportCalc &options = *m_forms.WindowReportCalc;
    if (!options.Browse(*m_store, VolSheetInfo, m_core.ColorBackground))
        return;
    if (Summary) {
        auto *w = new TTotalSumaWin(*m_store, m_core, m_forms);
        w->SetRInfo(VolSheetInfo);
        w->SetRType(options.RType());
        w->SetRStyle(options.RStyle());
        w->SetRLook(options.RLook());
        w->SetRFilter(options.RFilter());
        w->SetScope(options.Scope());
        OpenReportWindow(w);
        w->ReportCalc();
        return;
    }
    auto *w = new TTotalReportWin(*m_store, m_core, m_forms);
    w->SetRInfo(VolSheetInfo);
    w->SetRType(options.RType());
    w->SetRStyle(options.RStyle());
    w->SetRLook(options.RLook());
    w->SetRFilter(options.RFilter());
    w->SetScope(options.Scope());
    w->SetRError(options.RError());
    w->SetLastYear(options.LastYear());
    OpenReportWindow(w);
    w->DisplayReport();
}

void TAppLUMIR::OpenOverview()
{
    auto *w = new TSubmissionOverviewWin(*m_store, m_core, m_forms);
    OpenReportWindow(w);
    w->Refresh();
}

bool TAppLUMIR::BrowseRegions(bool Editor)
{
    return Legacy([&] {
        if (!m_data->ActionBaseRegion())
            return false;
        m_forms.WindowBaseRegionData->Browse(m_data->TviewRegion(), m_core.ColorBackground, Editor ? m_data : nullptr);
        return true;
    });
}

void TAppLUMIR::BrowseAudit()
{
    TWindowAudit window(this);
    connect(&window, &TWindowAudit::HelpWanted, this, &TAppLUMIR::ActionHelpGuideExecute);
    window.Browse(*m_store, m_core.ColorBackground);
}

void TAppLUMIR::OpenUsersWindow()
{
    Legacy([&] {
        for (QMdiSubWindow *w : m_mdi->subWindowList())
            if (qobject_cast<UsersWindow *>(w->widget())) {
                m_mdi->setActiveSubWindow(w);
                return;
            }
        m_mdi->setActiveSubWindow(OpenReportWindow(new UsersWindow(*m_data)));
    });
}

} // namespace lumir
