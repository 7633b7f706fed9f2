#pragma once
// The list of region codes and names: aimags and cities with their soums and districts. Read-only, except for
// an administrator, who adds, renames and moves soums and keeps the areas of the summary.

#include "dialogs/ToolDialog.h"

class QLabel;
class QPushButton;

namespace lumir {

class Dataset;
class DatasetGrid;
class TAppDB;

class TWindowBaseRegionData : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowBaseRegionData(QWidget *Owner);

    // Shows every row of ValueTable (its filter switched off) from the first on. With Admin the list can be
    // changed through the core's region administration (which checks the rights again), and ValueTable,
    // Admin's region list, is read again after every change.
    int Browse(Dataset &ValueTable, const QColor &ValueColor, TAppDB *Admin = nullptr);
    // The last answer to a change: what was done, or why it was refused.
    QString Note() const;

private:
    // Runs Change (after Ask collected its values) and reads the list again.
    void Change(const std::function<bool()> &Ask, const std::function<void()> &Apply, const QString &Done);
    // Makes room for the whole of the note's text.
    void FitNote();

    DatasetGrid *GridViewRegion;
    QPushButton *OKButton;
    QWidget *EditButtons;
    QLabel *LabelNote;
    Dataset *m_table = nullptr;
    TAppDB *m_admin = nullptr;
};

} // namespace lumir
