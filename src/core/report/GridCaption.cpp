/*
 * Turns a form's titles into grid captions: GridCaptionOf splits one title at "|" into band and
 * lines, GridCaptionsOf numbers a list of titles from 1, and Lower and OneLine render a caption
 * for a heading or for one line.
 */
#include "GridCaption.h"

#include "ReportNames.h"

namespace lumir {

QString GridCaption::Lower() const
{
    if (!Titled)
        return Lines.join(QLatin1Char('\n'));
    QStringList lower = Lines;
    lower << QString::number(Number);
    return lower.join(QLatin1Char('\n'));
}

QString GridCaption::OneLine() const
{
    QStringList parts;
    if (!Band.isEmpty())
        parts << Band;
    parts << Lines;
    if (Titled)
        parts << QString::number(Number);
    return parts.join(QLatin1Char(' '));
}

GridCaption GridCaptionOf(int Number, const QString &Title)
{
    GridCaption caption;
    caption.Number = Number;
    if (Title.isEmpty()) {
        // An untitled column keeps Titled false, so neither Lower nor OneLine appends its number.
        caption.Lines = QStringList{ColumnFieldName(Number)};
        return caption;
    }
    caption.Titled = true;
    caption.Lines = Title.split(QLatin1Char('|'));
    // "A|B|C" for column 3 gives band "A" and lines B, C, so Lower is "B\nC\n3"; a title without
    // "|" becomes the band alone and Lower is just "3".
    caption.Band = caption.Lines.takeFirst();
    return caption;
}

std::vector<GridCaption> GridCaptionsOf(const QStringList &Titles)
{
    std::vector<GridCaption> captions;
    captions.reserve(std::size_t(Titles.size()));
    for (int c = 1; c <= Titles.size(); ++c)
        captions.push_back(GridCaptionOf(c, Titles[c - 1]));
    return captions;
}

} // namespace lumir
