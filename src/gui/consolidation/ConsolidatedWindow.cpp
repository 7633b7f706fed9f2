/*
 * Runs the consolidated calculation through the shared result window and lists the left-out wrong
 * reports after a completed run. For both the save and the export commands it saves the result to
 * a file.
 */
#include "ConsolidatedWindow.h"

#include "app/AppCore.h"
#include "app/AppForms.h"
#include "consolidation/ScopeCounts.h"
#include "dialogs/NolMessageText.h"

namespace lumir {

TTotalReportWin::TTotalReportWin(ReportStore &Store, const TAppCore &Core, const AppForms &Forms, QWidget *Parent)
    : ResultWindow(Store, Core, Forms, QStringLiteral("Нэгдсэн тайлан"), Parent)
{
    setObjectName(QStringLiteral("TTotalReportWin"));
}

bool TTotalReportWin::DisplayReport()
{
    // A cancelled run shows no sums at all, so nothing half-added can be taken for a result.
    const Consolidation::Outcome outcome = Calculate(&Consolidation::RunConsolidated, true);
    // Kept for Cancelled(), because DisplayReport returns true for both a cancelled and a finished
    // run.
    m_cancelled = outcome == Consolidation::Outcome::Cancelled;
    // Only a completed run shows the left-out list; a cancelled one shows no sums, so there is
    // nothing the list would explain.
    if (outcome == Consolidation::Outcome::Done && !VolError.isEmpty())
        m_forms.ToolErrorText->BrowseMSG(m_core.ColorBackground, QStringList{LeftOutHeading()} + VolError);
    return outcome != Consolidation::Outcome::NotRun && outcome != Consolidation::Outcome::Failed;
}

bool TTotalReportWin::Offers(ReportCommand Command) const
{
    return Command == ReportCommand::Save || Command == ReportCommand::Export;
}

void TTotalReportWin::Run(ReportCommand Command)
{
    if (Offers(Command))
        ActionSaveToFile();
}

// Check and Import get numbered messages, which keeps those actions enabled while this window is
// active; every other command gets 0, and only Save and Export are offered.
int TTotalReportWin::Refusal(ReportCommand Command) const
{
    switch (Command) {
    case ReportCommand::Check: return 230;
    case ReportCommand::Import: return 330;
    default: return 0;
    }
}

} // namespace lumir
