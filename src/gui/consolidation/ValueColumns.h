#pragma once
// The columns of a report grid as the consolidation windows show them: the row label, its number, then
// the value fields under the form's titles, the title's text above its number (a title that has levels of
// its own, "band|name", shows each level on a line). Columns are wide enough for their longest caption
// line and the heading is as high as its most lines.

#include <QStringList>

class QTableView;
class QWidget;

namespace lumir {

class Dataset;
class DatasetGrid;
class DatasetModel;

// The scope list as the options dialog and the viewer show it: whether the unit's report is correct
// (ticked 1, clear 2, greyed without a report) and the unit's name, Width pixels wide in all.
DatasetGrid *ScopeListGrid(QWidget *Parent, int Width);

// Shows Source in Grid through Model; Captions holds "text|number" for value field c at c - 1, or nothing
// where the form has no title.
void ShowValueColumns(QTableView *Grid, DatasetModel *Model, Dataset *Source, const QStringList &Captions,
                      int LabelWidth, int ValueWidth);

// A caption on one line, for lists and chart titles.
QString CaptionLine(const QStringList &Captions, int Column);

} // namespace lumir
