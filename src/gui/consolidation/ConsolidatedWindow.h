#pragma once
// The consolidated report window: the units' correct reports added up in one of the five ways of the
// calculation options, with a progress bar and a cancel button while the value rows are read, and the
// list of wrong reports left out shown after the calculation.

#include "ResultWindow.h"

#include <QStringList>

namespace lumir {

class TTotalReportWin : public ResultWindow {
    Q_OBJECT
public:
    TTotalReportWin(ReportStore &Store, const TAppCore &Core, const AppForms &Forms, QWidget *Parent = nullptr);

    void SetRError(const QStringList &Value) { VolError = Value; }
    const QStringList &RError() const { return VolError; }

    // Builds and shows the result; true when one of the five modes ran (also when it was cancelled).
    bool DisplayReport();
    bool Cancelled() const { return m_cancelled; }

    bool Offers(ReportCommand Command) const override;
    void Run(ReportCommand Command) override;
    int Refusal(ReportCommand Command) const override;

private:
    QStringList VolError;
    bool m_cancelled = false;
};

} // namespace lumir
