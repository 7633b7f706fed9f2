#pragma once
// Choosing the form to enter from the user's status rows of the working year.

#include "dialogs/ToolDialog.h"

class QLabel;
class QPushButton;

namespace lumir {

class Dataset;
class DatasetGrid;
class TAppCore;

class TWindowReportSelect : public ToolDialog {
    Q_OBJECT
public:
    TWindowReportSelect(QWidget *Owner, const TAppCore &Core);

    // Shows ValueTable from the row of form ValueKey (0: from the first row; a key that is not listed:
    // from the last row). True when a form was chosen; the chosen form is ValueTable's current row.
    bool Browse(Dataset &ValueTable, int ValueKey, const QColor &ValueColor);

private:
    const TAppCore &m_core;
    QLabel *LabelOrgName;
    DatasetGrid *ViewReport;
    QPushButton *BttnChoice;
    QPushButton *BttnCancel;
};

// Moves Table to its first row, then forward to the first row whose REPORTKEY is Key when Key > 0;
// when no row has it, the table stays on its last row.
void LocateReportKey(Dataset &Table, int Key);

} // namespace lumir
