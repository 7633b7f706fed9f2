#pragma once
// Column captions in two levels, the same in every grid: the band (a title's first level, the model's
// GridBandRole) over the run of adjacent columns that share it, the rest of the caption below (the display
// role); a column without a band shows its caption over the full height. A heading whose model gives no band
// at all is as high as its captions.

#include <QHeaderView>

namespace lumir {

class BandHeader : public QHeaderView {
public:
    explicit BandHeader(QWidget *Parent);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *Painter, const QRect &Rect, int Logical) const override;

private:
    int LineHeight() const;
    int BandHeight() const;
    int CaptionHeight() const;
    bool HasBands() const;
    QString BandOf(int Logical) const;
    // Draws a header cell over Full, only the part inside Clip.
    void DrawCell(QPainter *Painter, const QRect &Full, const QRect &Clip, const QString &Text) const;
};

} // namespace lumir
