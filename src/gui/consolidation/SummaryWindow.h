#pragma once
// The summary report window: whole total and areas from the server's sums over every stored row, the
// areas grouped into zones, the organisation mode as in the consolidated report; the total row reads
// "Улсын дүн".

#include "ResultWindow.h"

namespace lumir {

class TTotalSumaWin : public ResultWindow {
    Q_OBJECT
public:
    TTotalSumaWin(ReportStore &Store, const TAppCore &Core, const AppForms &Forms, QWidget *Parent = nullptr);

    // Builds and shows the summary; true when one of the five modes ran.
    bool ReportCalc();

    bool Offers(ReportCommand Command) const override { return Command == ReportCommand::Save; }
    void Run(ReportCommand Command) override;
    int Refusal(ReportCommand Command) const override { return Command == ReportCommand::Save ? 0 : 100; }
};

} // namespace lumir
