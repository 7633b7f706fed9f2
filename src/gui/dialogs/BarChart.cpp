/*
 * A horizontal bar chart: one row per category, one bar per series in the series' colour, and a
 * legend when there are several series. With Kind::Shares each row's non-negative values are
 * stacked as percentages of their sum on a fixed 0–100% axis; otherwise each value is drawn from
 * zero, on an axis that AxisMarks rounds to 1, 2 or 5 steps. SetData stores everything and asks
 * for a repaint, paintEvent lays out the title, legend, names and plot, and Picture renders the
 * widget as PNG bytes.
 */
#include "BarChart.h"

#include <QBuffer>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace lumir {

std::vector<double> AxisMarks(double Low, double High, int MostMarks)
{
    // An empty or reversed range is widened by one, so the step below is never zero.
    if (!(High > Low))
        High = Low + 1;
    // With MostMarks 6 and 0–37: rough 7.4, power 1, and 1, 2 and 5 fall short, so step 10 and
    // marks 0, 10, 20, 30, 40.
    const double rough = (High - Low) / std::max(1, MostMarks - 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    std::vector<double> marks;
    for (double v = std::floor(Low / step) * step; v < High + step / 2; v += step)
        marks.push_back(std::abs(v) < step / 1e9 ? 0.0 : v);
    // The last mark must reach High, so the bars always fit inside the axis.
    if (marks.back() < High)
        marks.push_back(marks.back() + step);
    return marks;
}

BarChart::BarChart(QWidget *Parent) : QWidget(Parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void BarChart::SetData(const QString &Title, const QStringList &Categories, std::vector<Series> Data, Kind How)
{
    m_title = Title;
    m_categories = Categories;
    m_data = std::move(Data);
    m_kind = How;
    update();
}

QByteArray BarChart::Picture()
{
    // A chart not laid out yet (its window hidden) is drawn at the size it asks for.
    if (width() < 10 || height() < 10)
        resize(sizeHint());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An empty array is returned when the PNG cannot be written.
    if (!grab().save(&buffer, "PNG"))
        return {};
    return png;
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const int gap = 8;
    QRect room = rect().adjusted(gap, gap, -gap, -gap);

    QFont bold = font();
    bold.setBold(true);
    if (!m_title.isEmpty()) {
        g.setFont(bold);
        const QRect title(room.left(), room.top(), room.width(), QFontMetrics(bold).height());
        g.drawText(title, Qt::AlignHCenter | Qt::AlignVCenter,
                   QFontMetrics(bold).elidedText(m_title, Qt::ElideRight, room.width()));
        room.setTop(title.bottom() + gap);
        g.setFont(font());
    }
    // A legend when there is more than one series.
    if (m_data.size() > 1) {
        int x = room.left();
        const int y = room.top();
        for (const Series &s : m_data) {
            g.fillRect(QRect(x, y + fm.height() / 2 - 5, 10, 10), s.Color);
            x += 14;
            g.setPen(palette().color(QPalette::WindowText));
            g.drawText(QPoint(x, y + fm.ascent()), s.Name);
            x += fm.horizontalAdvance(s.Name) + 2 * gap;
        }
        // The legend takes a single line and is not wrapped, so many series may run past the right
        // edge.
        room.setTop(y + fm.height() + gap);
    }
    if (m_categories.isEmpty())
        return;

    // Names on the left, at most a third of the width; marks along the bottom.
    int nameWidth = 0;
    for (const QString &c : m_categories)
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(c) + 4); // a little room, or a name fitting exactly is cut
    // A long name is held to a third of the width and elided when drawn.
    nameWidth = std::min(nameWidth, room.width() / 3);
    const QRect plot(room.left() + nameWidth + gap, room.top(), room.width() - nameWidth - gap,
                     room.height() - fm.height() - gap);
    if (plot.width() < 20 || plot.height() < 10)
        return;

    // Both start at 0, so zero always lies inside the value axis and bars can be drawn from it.
    double low = 0, high = 0;
    if (m_kind == Kind::Shares) {
        high = 100;
    } else {
        for (const Series &s : m_data)
            for (const double v : s.Values) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    }
    const std::vector<double> marks = m_kind == Kind::Shares ? std::vector<double>{0, 25, 50, 75, 100}
                                                             : AxisMarks(low, high);
    const double from = marks.front(), to = marks.back();
    // The range from first to last mark is never empty, because AxisMarks always extends past High
    // and the shares axis runs 0–100.
    const auto xOf = [&](double v) { return plot.left() + (v - from) / (to - from) * plot.width(); };

    // The grid lines and their numbers.
    g.setPen(QColor(0xdd, 0xdd, 0xdd));
    for (const double m : marks)
        g.drawLine(QPointF(xOf(m), plot.top()), QPointF(xOf(m), plot.bottom()));
    g.setPen(palette().color(QPalette::WindowText));
    for (const double m : marks) {
        const QString text = QString::number(m, 'g', 12) + (m_kind == Kind::Shares ? QStringLiteral("%") : QString());
        const int w = fm.horizontalAdvance(text);
        // Numbers are kept from running past the plot's right edge or left of the names column.
        g.drawText(QPointF(std::clamp(xOf(m) - w / 2.0, double(plot.left() - nameWidth), double(plot.right() - w)),
                           plot.bottom() + gap + fm.ascent()),
                   text);
    }

    const int count = int(m_categories.size());
    const double band = double(plot.height()) / count;
    // Bars take 70% of their row, at least 2 px: 200 px for 4 categories gives rows of 50 px, bars
    // 35 px high starting 7.5 px down.
    const double thick = std::max(2.0, band * 0.7);
    for (int i = 0; i < count; ++i) {
        const double top = plot.top() + i * band + (band - thick) / 2;
        g.setPen(palette().color(QPalette::WindowText));
        g.drawText(QRectF(room.left(), plot.top() + i * band, nameWidth, band), Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(m_categories[i], Qt::ElideRight, nameWidth));
        g.setPen(Qt::NoPen);
        if (m_kind == Kind::Shares) {
            double whole = 0;
            for (const Series &s : m_data)
                whole += std::max(0.0, s.Values.at(std::size_t(i)));
            double start = 0;
            for (const Series &s : m_data) {
                // Negative values count as 0: values 30 and 10 give shares of 75% and 25%; a row
                // with nothing positive draws empty.
                const double share = whole > 0 ? std::max(0.0, s.Values.at(std::size_t(i))) / whole * 100 : 0;
                g.setBrush(s.Color);
                g.drawRect(QRectF(xOf(start), top, xOf(start + share) - xOf(start), thick));
                start += share;
            }
        } else {
            for (const Series &s : m_data) {
                const double v = s.Values.at(std::size_t(i));
                g.setBrush(s.Color);
                // Each bar runs from zero to its value, so negative values extend left of the zero
                // line; series in one row share the same place, and later series are drawn over
                // earlier ones.
                g.drawRect(QRectF(QPointF(xOf(std::min(0.0, v)), top), QPointF(xOf(std::max(0.0, v)), top + thick)));
            }
        }
    }
    // The zero line over the bars.
    g.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // With shares the zero line is the plot's left edge.
    g.drawLine(QPointF(xOf(0), plot.top()), QPointF(xOf(0), plot.bottom()));
}

} // namespace lumir
