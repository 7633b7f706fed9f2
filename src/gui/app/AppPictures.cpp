/*
 * Draws every picture of the program with QPainter on transparent pixmaps, so nothing is loaded
 * from files. The helpers in the anonymous namespace (sheet outline, ruled lines, cross, gear) are
 * shared by the 50 × 50 tool pictures, the emblem and the background picture. Each public function
 * paints a new pixmap on every call and keeps no state besides the shared colours.
 */
#include "AppPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace lumir {

namespace {

// The palette every picture draws with.
const QColor Ink(0x24, 0x3b, 0x55);
const QColor Teal(0x1d, 0x7f, 0x8c);
const QColor Sheet(0xfb, 0xfb, 0xf7);
const QColor Cross(0xd6, 0x3a, 0x3a);
const QColor Gold(0xe8, 0xa8, 0x2e);

// A new QPixmap's pixels are undefined until filled, so the transparent fill makes only the
// painted shapes show.
QPixmap Blank(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

// The outline of a sheet of paper with a folded corner in the rectangle r.
QPainterPath SheetPath(const QRectF &r)
{
    // The fold is 28% of the width: a sheet 28 wide loses a 7.84 × 7.84 triangle at its top-right
    // corner.
    const qreal fold = r.width() * 0.28;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    return path;
}

// Recomputes the same fold factor as SheetPath so the grey corner triangle meets the cut edge
// exactly; the two factors must change together. The corner is drawn after the sheet so it lies on
// top, and its open path is filled as if closed.
void DrawSheet(QPainter &g, const QRectF &r, qreal pen)
{
    const qreal fold = r.width() * 0.28;
    const QPainterPath path = SheetPath(r);
    g.setPen(QPen(Ink, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Sheet);
    g.drawPath(path);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    g.setBrush(QColor(0xdd, 0xe3, 0xe8));
    g.drawPath(corner);
}

// Ruled lines of a form on a sheet.
void DrawLines(QPainter &g, const QRectF &r, int count, qreal pen)
{
    g.setPen(QPen(QColor(0x8a, 0x9b, 0xab), pen, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < count; ++i) {
        // Each line sits in the middle of one of count equal bands: with count 4 and height 22 the
        // lines fall 2.75, 8.25, 13.75 and 19.25 below the top. Every odd line stops a quarter of
        // the width short.
        const qreal y = r.top() + r.height() * (i + 0.5) / count;
        g.drawLine(QPointF(r.left(), y), QPointF(r.right() - (i % 2) * r.width() * 0.25, y));
    }
}

void DrawCross(QPainter &g, const QPointF &c, qreal arm, qreal thick)
{
    g.setPen(Qt::NoPen);
    g.setBrush(Cross);
    // A vertical and then a horizontal rounded bar, each 2 × arm long and thick wide and centred
    // on c. With no pen, the overlap shows no seam.
    g.drawRoundedRect(QRectF(c.x() - thick / 2, c.y() - arm, thick, 2 * arm), thick * 0.2, thick * 0.2);
    g.drawRoundedRect(QRectF(c.x() - arm, c.y() - thick / 2, 2 * arm, thick), thick * 0.2, thick * 0.2);
}

void DrawGear(QPainter &g, const QPointF &c, qreal outer, qreal inner, qreal hole)
{
    QPainterPath gear;
    const int teeth = 8;
    // 16 steps alternate the outer and inner radius, each spanning π/8 around i·π/8, so tooth 0
    // spans −π/16 to π/16. The lineTo into each step draws the radial flank between the two radii.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        const qreal a0 = (i - 0.5) * M_PI / teeth;
        const qreal a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0(c.x() + r * qCos(a0), c.y() + r * qSin(a0));
        const QPointF p1(c.x() + r * qCos(a1), c.y() + r * qSin(a1));
        // Only the first point starts the path; every later one joins it.
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    gear.addEllipse(c, hole, hole);
    // With the odd-even rule the hole's ellipse, inside the gear's outline, is left unfilled.
    gear.setFillRule(Qt::OddEvenFill);
    g.setPen(QPen(Ink, 1.5));
    g.setBrush(QColor(0x9a, 0xa9, 0xb8));
    g.drawPath(gear);
}

// Coordinates are pixels of the 50 × 50 canvas, and each case of the switch paints one picture.
QPixmap DrawTool(ToolPicture Picture)
{
    QPixmap p = Blank(50, 50);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (Picture) {
    case ToolPicture::User:
        g.setPen(QPen(Ink, 2));
        g.setBrush(Teal);
        g.drawEllipse(QRectF(17, 6, 16, 16));
        g.drawChord(QRectF(8, 25, 34, 36), 0, 180 * 16);
        break;
    case ToolPicture::Entry:
        DrawSheet(g, QRectF(9, 5, 28, 38), 2);
        DrawLines(g, QRectF(14, 16, 16, 22), 4, 2);
        g.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap));
        g.setBrush(Gold);
        {
            QPolygonF pencil;
            // The pencil's tip is the point (24, 42), resting near the sheet's lower edge.
            pencil << QPointF(44, 18) << QPointF(48, 22) << QPointF(30, 40) << QPointF(24, 42) << QPointF(26, 36);
            g.drawPolygon(pencil);
        }
        break;
    case ToolPicture::Save:
        g.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(Teal);
        g.drawRoundedRect(QRectF(7, 7, 36, 36), 4, 4);
        g.setBrush(Sheet);
        g.drawRect(QRectF(14, 7, 22, 13));
        g.setBrush(QColor(0xdd, 0xe3, 0xe8));
        g.drawRect(QRectF(13, 27, 24, 16));
        g.setBrush(Ink);
        g.drawRect(QRectF(29, 10, 4, 7));
        break;
    case ToolPicture::Check:
        DrawSheet(g, QRectF(9, 5, 28, 38), 2);
        DrawLines(g, QRectF(14, 14, 16, 16), 3, 2);
        g.setPen(QPen(QColor(0x2e, 0x9d, 0x4a), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(Qt::NoBrush);
        {
            QPolygonF tick;
            tick << QPointF(22, 34) << QPointF(29, 41) << QPointF(45, 22);
            g.drawPolyline(tick);
        }
        break;
    case ToolPicture::Exit:
        g.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(QColor(0xb9, 0x85, 0x52));
        g.drawRect(QRectF(8, 6, 22, 38));
        g.setBrush(Ink);
        g.drawEllipse(QRectF(24, 24, 3, 3));
        g.setPen(QPen(Cross, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.drawLine(QPointF(27, 16), QPointF(45, 16));
        g.drawLine(QPointF(39, 10), QPointF(45, 16));
        g.drawLine(QPointF(39, 22), QPointF(45, 16));
        break;
    case ToolPicture::Export:
        DrawSheet(g, QRectF(6, 5, 28, 38), 2);
        DrawLines(g, QRectF(11, 14, 16, 24), 4, 2);
        g.setPen(QPen(QColor(0x2e, 0x9d, 0x4a), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.drawLine(QPointF(22, 32), QPointF(45, 32));
        g.drawLine(QPointF(38, 25), QPointF(45, 32));
        g.drawLine(QPointF(38, 39), QPointF(45, 32));
        break;
    case ToolPicture::Config: DrawGear(g, QPointF(25, 25), 20, 14, 6); break;
    case ToolPicture::Calc:
        g.setPen(QPen(Ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(QColor(0xdd, 0xe3, 0xe8));
        g.drawRoundedRect(QRectF(8, 5, 34, 40), 4, 4);
        g.setPen(QPen(Teal, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.setBrush(Qt::NoBrush);
        {
            QPolygonF sigma;
            sigma << QPointF(33, 13) << QPointF(17, 13) << QPointF(26, 25) << QPointF(17, 37) << QPointF(33, 37);
            g.drawPolyline(sigma);
        }
        break;
    case ToolPicture::Cascade:
        g.setPen(QPen(Ink, 2));
        for (int i = 0; i < 3; ++i) {
            // Three windows, each 8 pixels lower and further right than the one before, so each
            // later window covers the earlier one. Each has a 5-pixel teal title band.
            const QRectF r(6 + i * 8, 6 + i * 8, 26, 22);
            g.setBrush(Sheet);
            g.drawRect(r);
            g.setBrush(Teal);
            g.drawRect(QRectF(r.left(), r.top(), r.width(), 5));
        }
        break;
    }
    return p;
}

} // namespace

QPixmap EmblemPicture(int Size)
{
    QPixmap p = Blank(Size, Size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The emblem is laid out on a 100 × 100 grid scaled to Size: for Size 32 the factor is 0.32,
    // and the disc at 2..98 spans 0.64..31.36 pixels.
    g.scale(Size / 100.0, Size / 100.0);
    g.setPen(Qt::NoPen);
    g.setBrush(Teal);
    g.drawEllipse(QRectF(2, 2, 96, 96));
    DrawSheet(g, QRectF(27, 16, 46, 64), 3);
    DrawLines(g, QRectF(34, 50, 30, 24), 3, 3);
    DrawCross(g, QPointF(47, 36), 10, 7);
    return p;
}

QPixmap FacePicture()
{
    QPixmap p = Blank(374, 371);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // A soft disc behind a report sheet with a table, a bar chart and the cross of the health service.
    QRadialGradient halo(QPointF(187, 175), 180);
    // White whose opacity falls from 150 at the centre to 60 at 70% of the radius and to 0 at the
    // edge (radius 180).
    halo.setColorAt(0, QColor(255, 255, 255, 150));
    halo.setColorAt(0.7, QColor(255, 255, 255, 60));
    halo.setColorAt(1, QColor(255, 255, 255, 0));
    g.setPen(Qt::NoPen);
    g.setBrush(halo);
    g.drawEllipse(QRectF(7, 0, 360, 360));

    const QRectF sheet(92, 40, 190, 250);
    // The shadow is the sheet's outline shifted by (6, 7) in translucent black, drawn first so the
    // sheet covers all but its offset edge.
    g.setBrush(QColor(0, 0, 0, 40));
    g.drawPath(SheetPath(sheet.translated(6, 7)));
    DrawSheet(g, sheet, 3);

    // A table: header band and ruled cells.
    const QRectF table(110, 150, 150, 110);
    g.setPen(QPen(QColor(0x8a, 0x9b, 0xab), 1.5));
    g.setBrush(QColor(0xe4, 0xee, 0xf2));
    g.drawRect(QRectF(table.left(), table.top(), table.width(), 18));
    g.setBrush(Qt::NoBrush);
    // Six rules 22 apart (0 to 110) span the table's full height; the 18-high header band is
    // shorter than the first row.
    for (int r = 0; r <= 5; ++r)
        g.drawLine(QPointF(table.left(), table.top() + r * 22), QPointF(table.right(), table.top() + r * 22));
    for (int c = 0; c <= 4; ++c) {
        // Column lines at 110, 164, 196, 228 and 260, the last being table.right(): one wide first
        // column and three of 32.
        const qreal x = c == 0 ? table.left() : table.left() + 54 + (c - 1) * 32;
        g.drawLine(QPointF(x, table.top()), QPointF(x, table.top() + 110));
    }

    // Bars of a small chart.
    const qreal bars[] = {30, 52, 40, 66};
    // The bars stand on y = 136, just above the table's top at 150, at x = 170, 191, 212 and 233,
    // with only the last one gold.
    for (int i = 0; i < 4; ++i) {
        g.setPen(Qt::NoPen);
        g.setBrush(i == 3 ? Gold : Teal);
        g.drawRoundedRect(QRectF(170 + i * 21, 136 - bars[i], 14, bars[i]), 2, 2);
    }
    DrawCross(g, QPointF(133, 92), 24, 16);

    // A check mark on the corner of the sheet.
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x2e, 0x9d, 0x4a));
    // The 64-wide green badge at (248, 250) overlaps the sheet's bottom-right corner at (282,
    // 290).
    g.drawEllipse(QRectF(248, 250, 64, 64));
    g.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF tick;
    tick << QPointF(263, 283) << QPointF(276, 296) << QPointF(297, 268);
    g.drawPolyline(tick);

    g.setPen(QColor(0xff, 0xff, 0xff, 230));
    QFont f = g.font();
    f.setPixelSize(26);
    f.setBold(true);
    g.setFont(f);
    // The title band from 322 to 362 lies below the halo and inside the picture's height of 371.
    g.drawText(QRectF(0, 322, 374, 40), Qt::AlignCenter, QStringLiteral("Vardo-Lumir"));
    return p;
}

QIcon ToolIcon(ToolPicture Picture)
{
    // Paints the picture anew on each call.
    return QIcon(DrawTool(Picture));
}

} // namespace lumir
