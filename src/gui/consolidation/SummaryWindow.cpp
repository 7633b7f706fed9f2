#include "SummaryWindow.h"

namespace lumir {

TTotalSumaWin::TTotalSumaWin(ReportStore &Store, const TAppCore &Core, const AppForms &Forms, QWidget *Parent)
    : ResultWindow(Store, Core, Forms, QStringLiteral("Нэгтгэл"), Parent)
{
    setObjectName(QStringLiteral("TTotalSumaWin"));
}

bool TTotalSumaWin::ReportCalc()
{
    // The organisation mode reads the value rows as the consolidated report does, so it may be cancelled too.
    const Consolidation::Outcome outcome = Calculate(&Consolidation::RunSummary, Choice().Type == CalcByOrganisation);
    return outcome != Consolidation::Outcome::NotRun && outcome != Consolidation::Outcome::Failed;
}

void TTotalSumaWin::Run(ReportCommand Command)
{
    if (Offers(Command))
        ActionSaveToFile();
}

} // namespace lumir
