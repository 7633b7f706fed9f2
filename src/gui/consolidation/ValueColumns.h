#pragma once
// The columns of a report grid as the consolidation windows show them: the row label, its number, then
// the value fields under the form's titles, captioned by the rule every grid follows (the band over the
// rest of the caption, see GridCaption). Columns are wide enough for their longest caption line.

#include "report/GridCaption.h"

#include <QStringList>
#include <vector>

class QTableView;
class QWidget;

namespace lumir {

class Dataset;
class DatasetGrid;
class DatasetModel;

// The scope list as the options dialog and the viewer show it: whether the unit's report is correct
// (ticked 1, clear 2, greyed without a report) and the unit's name, Width pixels wide in all.
DatasetGrid *ScopeListGrid(QWidget *Parent, int Width);
// The keys of the units selected in a scope list over Clients; the current one when none is selected.
QStringList SelectedScopeUnits(const QTableView *Grid, Dataset &Clients);
// Rebinds Grid to Clients after the list was read again, its cursor back on unit Current and the rows of
// Selected selected again, so what was highlighted stays on the same units.
void RebindScopeList(DatasetGrid *Grid, Dataset &Clients, const QString &Current, const QStringList &Selected);

// Shows Source in Grid through Model, value field c under Captions[c - 1].
void ShowValueColumns(QTableView *Grid, DatasetModel *Model, Dataset *Source, const std::vector<GridCaption> &Captions,
                      int LabelWidth, int ValueWidth);

} // namespace lumir
