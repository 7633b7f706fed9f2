#pragma once
// The columns of a report grid as the consolidation windows show them: the row label, its number, then
// the value fields under the form's titles, captioned by the rule every grid follows (the band over the
// rest of the caption, see GridCaption). Columns are wide enough for their longest caption line. Also the
// scope list the options dialog and the viewer share, and the tables those grids show, made from the values
// the store and the consolidation give.

#include "dialogs/GridTable.h"
#include "report/GridCaption.h"
#include "store/StoreTypes.h"

#include <QStringList>
#include <vector>

class QTableView;
class QWidget;

namespace lumir {

class GridTableModel;
class ListGrid;

// The scope list as the options dialog and the viewer show it: whether the unit's report is correct
// (ticked 1, clear 2, greyed without a report) and the unit's name, Width pixels wide in all.
ListGrid *ScopeListGrid(QWidget *Parent, int Width);
// The scope as that list's table: USERKEY, USERORG, REGIONSH and VALID, one row per unit in the scope's order.
GridTable ScopeTable(const ReportScope &Scope);
// The unit of the list's current row; empty when there is none.
QString CurrentScopeUnit(const ListGrid *Grid, const ReportScope &Scope);
// The keys of the units selected in a scope list over Scope; the current one when none is selected.
QStringList SelectedScopeUnits(const ListGrid *Grid, const ReportScope &Scope);
// Binds Grid to Table (the scope list of Scope, read again), its cursor back on unit Current and the rows of
// Selected selected again, so what was highlighted stays on the same units.
void RebindScopeList(ListGrid *Grid, const GridTable *Table, const ReportScope &Scope, const QString &Current,
                     const QStringList &Selected);

// A unit's stored report as the viewer shows it: TITLESTR, TITLENUM and the value fields, one line per row of
// the form.
GridTable StoredReportGrid(const StoredReport &Report);

// Shows Source in Grid through Model, value field c under Captions[c - 1].
void ShowValueColumns(QTableView *Grid, GridTableModel *Model, const GridTable *Source,
                      const std::vector<GridCaption> &Captions, int LabelWidth, int ValueWidth);

} // namespace lumir
