#pragma once
// The read-only list of region codes and names: aimags and cities with their soums and districts.

#include "dialogs/ToolDialog.h"

class QPushButton;

namespace lumir {

class Dataset;
class DatasetGrid;

class TWindowBaseRegionData : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowBaseRegionData(QWidget *Owner);

    // Shows every row of ValueTable (its filter switched off) from the first on.
    int Browse(Dataset &ValueTable, const QColor &ValueColor);

private:
    DatasetGrid *GridViewRegion;
    QPushButton *OKButton;
};

} // namespace lumir
