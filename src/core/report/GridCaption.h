#pragma once
// How a form's column (or row) title captions a value column, in every grid and every workbook alike.
// A title may hold levels split at "|" ("Хэвтэн эмчлүүлэгч|Эрэгтэй"): the first level is the band that
// adjacent columns with the same first level share; the further levels stand under it, one a line, and the
// number of the column closes the caption. A column the form has no title for is captioned with its field
// name, without band or number: that is how the user tells an untitled column apart.

#include <QStringList>
#include <qnamespace.h>
#include <vector>

namespace lumir {

// The item-model role under which a grid's model gives a column's band; the display role gives the rest
// of its caption (GridCaption::Lower).
constexpr int GridBandRole = Qt::UserRole + 1;

struct GridCaption {
    QString Band;      // the title's first level; empty when the column has no title
    QStringList Lines; // the further levels (or the field name of an untitled column)
    int Number = 0;    // the column's number in the form
    bool Titled = false;

    // What stands under the band in a grid's heading: the lines, then the number of a titled column.
    QString Lower() const;
    // The whole caption on one line, for lists and chart titles: band, lines and number.
    QString OneLine() const;
};

GridCaption GridCaptionOf(int Number, const QString &Title);
// Captions for value columns 1 … Titles.size(), the title of column c at c - 1 (empty: none).
std::vector<GridCaption> GridCaptionsOf(const QStringList &Titles);

} // namespace lumir
