// The main window's report commands: entering a report, and the forms' views, calculations, summaries and
// submission overview for statistics staff.
#include "AppNORV.h"

#include "ReportWindows.h"
#include "app/AppCore.h"
#include "dialogs/NolMessage.h"
#include "store/ReportStore.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace lumir {

bool TAppLUMIR::EventEntryReportKey(int Key) const
{
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (auto *window = dynamic_cast<ReportWindow *>(w->widget()); window && window->Report() == Key)
            return true;
    return false;
}

void TAppLUMIR::ActionReportEntryExecute()
{
    VolSheetInfo.Clean();
    if (!EventAccessCheck(true))
        return;
    ReadUnitForms();
    const StoreSession session = m_store->Session();
    if (!session.LoggedIn)
        return;
    if (session.OrgKey < 1) {
        ShowAppMessage(130);
        return;
    }
    if (!ChooseUnitForm())
        return;
    if (EventEntryReportKey(VolSheetInfo.Key())) {
        m_forms.ToolMessage->ShowTEXT(m_core.ColorBackground, m_core.ColorText, QStringLiteral("Цонх"),
                                      QStringLiteral("Цонхыг нээсэн байна."));
        return;
    }
    EventEntryWindowOpen();
}

bool TAppLUMIR::PickReportForTotals(int RefusalCode)
{
    VolSheetInfo.Clean();
    if (!EventAccessCheck(true))
        return false;
    ReadUnitForms();
    const StoreSession session = m_store->Session();
    if (!session.LoggedIn)
        return false;
    if (!ReadCatalogue() || session.OrgKey != 0) {
        ShowAppMessage(RefusalCode);
        return false;
    }
    PickFromCatalogue();
    return VolSheetInfo.Key() > 0;
}

void TAppLUMIR::ActionReportViewExecute()
{
    if (PickReportForTotals(130))
        ShowStoredReports();
}

void TAppLUMIR::ActionReportCalcExecute()
{
    if (PickReportForTotals(0))
        OpenConsolidation(false);
}

void TAppLUMIR::ActionReportSumaExecute()
{
    if (PickReportForTotals(0))
        OpenConsolidation(true);
}

void TAppLUMIR::ActionReportOverviewExecute()
{
    // Only reads: no status rows are made for the statistics user, as the form picker's path would.
    if (!EventAccessCheck(true))
        return;
    // Only statistics staff (users without an organisation) look at other units' reports.
    if (m_store->Session().OrgKey != 0) {
        ShowAppMessage(130);
        return;
    }
    OpenOverview();
}

} // namespace lumir
