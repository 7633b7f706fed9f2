#pragma once
// A bar chart of our own, drawn with QPainter: bars lie across so that the names of regions and organisations
// stay readable beside them, the first category at the top as in the grid next to it. Either one series of
// values (negative ones drawn left of zero) or several stacked as shares of each category's whole. The same on
// every platform the program is built for, with no chart library to ship.

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace lumir {

class BarChart : public QWidget {
    Q_OBJECT
public:
    struct Series {
        QString Name;
        QColor Color;
        std::vector<double> Values; // one per category
    };
    enum class Kind { Values, Shares };

    explicit BarChart(QWidget *Parent = nullptr);

    void SetData(const QString &Title, const QStringList &Categories, std::vector<Series> Data, Kind How);
    void Clear() { SetData(QString(), {}, {}, Kind::Values); }

    const QString &Title() const { return m_title; }
    const QStringList &Categories() const { return m_categories; }
    const std::vector<Series> &Data() const { return m_data; }
    Kind How() const { return m_kind; }

    // The chart as the window shows it, as PNG bytes.
    QByteArray Picture();

    QSize sizeHint() const override { return {360, 260}; }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QString m_title;
    QStringList m_categories;
    std::vector<Series> m_data;
    Kind m_kind = Kind::Values;
};

// The axis marks for the range Low..High: round steps (1, 2 or 5 times a power of ten), the first at or below
// Low and the last at or above High.
std::vector<double> AxisMarks(double Low, double High, int MostMarks = 6);

} // namespace lumir
