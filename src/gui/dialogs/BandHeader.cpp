/*
 * A horizontal header that draws each column's caption below a band: a run of adjacent visible
 * sections sharing the same GridBandRole text is joined into one band. paintSection is called per
 * section; for a banded section it works out the whole run's width, draws the full band cell
 * clipped to its own section, and lets its neighbours draw the rest, so the pieces join into one
 * cell. sizeHint adds the band height only when some column has a band, and the caption height
 * follows the caption with the most lines.
 */
#include "BandHeader.h"

#include "report/GridCaption.h"

#include <QPainter>

namespace lumir {

namespace {
constexpr int MinimumHeight = 25;
constexpr int MinimumSection = 25;
} // namespace

BandHeader::BandHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent)
{
    setSectionsClickable(false);
    setMinimumSectionSize(MinimumSection);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    // A band spans several sections: when one changes size, the whole band is drawn again.
    connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
}

QSize BandHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // With a 15 px font: band 2*15+6 = 36; captions of at most two lines give 2*15+6 = 36, so 72
    // in all.
    s.setHeight((HasBands() ? BandHeight() : 0) + CaptionHeight());
    return s;
}

QString BandHeader::BandOf(int Logical) const
{
    // Without a model every section counts as having no band.
    return model() ? model()->headerData(Logical, Qt::Horizontal, GridBandRole).toString() : QString();
}

bool BandHeader::HasBands() const
{
    if (model())
        for (int s = 0; s < model()->columnCount(); ++s)
            if (!BandOf(s).isEmpty())
                return true;
    return false;
}

void BandHeader::paintSection(QPainter *Painter, const QRect &Rect, int Logical) const
{
    if (!model())
        return;
    const QString band = BandOf(Logical);
    const QString caption = model()->headerData(Logical, Qt::Horizontal, Qt::DisplayRole).toString();
    if (band.isEmpty()) {
        DrawCell(Painter, Rect, Rect, caption);
        return;
    }
    // The band's full width, from the first to the last visible section of its run.
    int first = visualIndex(Logical), last = first;
    const auto bandAt = [&](int Visual) {
        const int l = logicalIndex(Visual);
        // Hidden or missing sections return no band, so they end the run.
        return l >= 0 && !isSectionHidden(l) ? BandOf(l) : QString();
    };
    while (first > 0 && bandAt(first - 1) == band)
        --first;
    while (last + 1 < count() && bandAt(last + 1) == band)
        ++last;
    const int left = sectionViewportPosition(logicalIndex(first));
    const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
    const QRect bandRect(left, Rect.top(), right - left, BandHeight());
    // The band is drawn over its full width but clipped to this section, so the text is laid out
    // the same from every section and the slices match.
    DrawCell(Painter, bandRect, Rect.intersected(bandRect), band);
    const QRect lower(Rect.left(), Rect.top() + BandHeight(), Rect.width(), Rect.height() - BandHeight());
    DrawCell(Painter, lower, lower, caption);
}

int BandHeader::LineHeight() const { return fontMetrics().height(); }
int BandHeader::BandHeight() const { return 2 * LineHeight() + 6; }

int BandHeader::CaptionHeight() const
{
    int lines = 1;
    if (model())
        for (int s = 0; s < model()->columnCount(); ++s)
            lines = std::max<int>(lines, model()->headerData(s, Qt::Horizontal).toString().count(QLatin1Char('\n')) + 1);
    // One line at 15 px gives 21, raised to the 25 px minimum.
    return std::max(MinimumHeight, lines * LineHeight() + 6);
}

void BandHeader::DrawCell(QPainter *Painter, const QRect &Full, const QRect &Clip, const QString &Text) const
{
    Painter->save();
    Painter->setClipRect(Clip);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = Full;
    // Every cell is given the same section and middle position, so the style draws each piece the
    // same wherever it stands.
    opt.section = 0;
    opt.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, Painter, this);
    Painter->setPen(Qt::black);
    Painter->drawText(Full.adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap, Text);
    Painter->restore();
}

} // namespace lumir
