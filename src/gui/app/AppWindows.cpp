// Where the main window opens the windows and list dialogs of the other rooms of the GUI: each is opened
// from one function here, handed the store and the lists it shows.
#include "AppNORV.h"

#include "app/AppCore.h"
#include "consolidation/ConsolidatedWindow.h"
#include "consolidation/OverviewWindow.h"
#include "consolidation/SummaryWindow.h"
#include "consolidation/dlgAudit.h"
#include "consolidation/dlgReportCalc.h"
#include "consolidation/dlgViewReports.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportSelect.h"
#include "forms/UsersWindow.h"
#include "forms/dlgBaseRegion.h"
#include "forms/dlgReportView.h"
#include "store/ReportStore.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace lumir {

void TAppLUMIR::EventEntryWindowOpen()
{
    // The form opened last is where the unit's list starts next time, whether its sheet opens or not.
    m_lastForm = VolSheetInfo.Key();
    auto window = std::make_unique<TEntryReportWin>(*m_store, m_core, m_forms);
    // The window reads the unit's stored sheet itself; a sheet that cannot be opened opens no window.
    if (!window->AssignReport(VolSheetInfo))
        return;
    m_mdi->setActiveSubWindow(OpenReportWindow(window.release()));
}

void TAppLUMIR::ReadUnitForms()
{
    m_unitForms = m_store->UnitForms();
}

bool TAppLUMIR::ChooseUnitForm()
{
    TWindowReportSelect &select = *m_forms.WindowReportSelect;
    if (!select.Browse(m_unitForms, m_lastForm, m_core.ColorBackground))
        return false;
    // Choosing from an empty list names no form.
    const std::optional<UnitForm> chosen = select.Chosen();
    if (!chosen)
        return false;
    VolSheetInfo.Assign(&chosen->Info);
    return true;
}

bool TAppLUMIR::ReadCatalogue()
{
    if (!m_store->HasCatalogue())
        return false;
    m_catalogue = m_store->Catalogue();
    return true;
}

void TAppLUMIR::PickFromCatalogue()
{
    TWindowReportNameView &list = *m_forms.WindowReportNameView;
    if (list.Browse(m_catalogue, m_core.ColorBackground, false, m_lastForm) != 1)
        return;
    if (const std::optional<CatalogueEntry> chosen = list.Chosen()) {
        const ReportInfo info = chosen->Info();
        VolSheetInfo.Assign(&info);
        m_lastForm = VolSheetInfo.Key();
    }
}

int TAppLUMIR::BrowseCatalogue(bool Editor, int &Chosen)
{
    TWindowReportNameView &list = *m_forms.WindowReportNameView;
    const int r = list.Browse(m_catalogue, m_core.ColorBackground, Editor, 0);
    const std::optional<CatalogueEntry> chosen = list.Chosen();
    Chosen = chosen ? chosen->Key : 0;
    return r;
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
    // Both result windows take the form, the choices and the scope the options dialog collected.
    const auto chosen = [&](ResultWindow &W) {
        W.SetRInfo(VolSheetInfo);
        W.SetRType(options.RType());
        W.SetRStyle(options.RStyle());
        W.SetRLook(options.RLook());
        W.SetRFilter(options.RFilter());
        W.SetScope(options.Scope());
    };
    if (Summary) {
        auto *w = new TTotalSumaWin(*m_store, m_core, m_forms);
        chosen(*w);
        OpenReportWindow(w);
        w->ReportCalc();
        return;
    }
    auto *w = new TTotalReportWin(*m_store, m_core, m_forms);
    chosen(*w);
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
    if (!m_store->HasRegionList())
        return false;
    m_forms.WindowBaseRegionData->Browse(m_store->Regions(), m_core.ColorBackground, Editor ? m_store : nullptr);
    return true;
}

void TAppLUMIR::BrowseAudit()
{
    TWindowAudit window(this);
    connect(&window, &TWindowAudit::HelpWanted, this, &TAppLUMIR::ActionHelpGuideExecute);
    window.Browse(*m_store, m_core.ColorBackground);
}

void TAppLUMIR::OpenUsersWindow()
{
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (qobject_cast<UsersWindow *>(w->widget())) {
            m_mdi->setActiveSubWindow(w);
            return;
        }
    m_mdi->setActiveSubWindow(OpenReportWindow(new UsersWindow(*m_store)));
}

} // namespace lumir
