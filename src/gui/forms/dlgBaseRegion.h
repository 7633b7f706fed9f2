#pragma once
// The list of region codes and names: aimags and cities with their soums and districts. Read-only, except for
// an administrator, who adds, renames and moves soums and keeps the areas of the summary.

#include "dialogs/GridTable.h"
#include "dialogs/ToolDialog.h"
#include "store/StoreTypes.h"

#include <vector>

class QLabel;
class QPushButton;

namespace lumir {

class ListGrid;
class ReportStore;

class TWindowBaseRegionData : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowBaseRegionData(QWidget *Owner);

    // Shows every region of Regions from the first on. With Admin the list can be changed through the
    // store's region administration (which checks the rights again), and is read from Admin again after
    // every change.
    int Browse(std::vector<RegionEntry> Regions, const QColor &ValueColor, ReportStore *Admin = nullptr);
    // Makes the row of the region current; false when the list has no such region.
    bool Locate(int Aimag, int Soum);
    // The last answer to a change: what was done, or why it was refused.
    QString Note() const;

private:
    // Shows m_regions in the grid from the first row on.
    void ShowRegions();
    // The region of the current row; nothing when no row is current.
    const RegionEntry *Current() const;
    // Runs Change (after Ask collected its values) and reads the list again.
    void Change(const std::function<bool()> &Ask, const std::function<void()> &Apply, const QString &Done);
    // Makes room for the whole of the note's text.
    void FitNote();

    ListGrid *GridViewRegion;
    QPushButton *OKButton;
    QWidget *EditButtons;
    QLabel *LabelNote;
    std::vector<RegionEntry> m_regions;
    GridTable m_table;
    ReportStore *m_admin = nullptr;
};

} // namespace lumir
