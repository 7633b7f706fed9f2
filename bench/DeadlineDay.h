#pragma once
// Deadline day as both of its benches stage it: directly on the database (bench_deadline) and through the
// service (bench_service). The same form, the same units with the same keys and password, the same values each
// unit saves (so that a value of another unit is told apart when they are read back), and the same figures.
#include "report/EntryCheck.h"

#include <QProcess>
#include <QString>
#include <algorithm>
#include <vector>

namespace lumir::bench::deadline {

constexpr int FormKey = 900;
constexpr int Rows = 22;
constexpr int Columns = 12;
inline const QString Password = QStringLiteral("Deadline-2021");

inline QString UnitName(int Unit)
{
    return QStringLiteral("deadline-%1").arg(Unit);
}

inline QString UnitKey(int Unit)
{
    return QStringLiteral("62%1").arg(Unit, 9, 10, QLatin1Char('0'));
}

// Unit n's values: its own numbers in every cell, the last column the sum of the others and the last row the sum
// of the rows above, so that the report checks correct and a value of another unit is told apart.
inline EntryGrid UnitGrid(int Unit)
{
    EntryGrid g(Rows, Columns);
    for (int r = 1; r < Rows; ++r) {
        double sum = 0;
        for (int c = 1; c < Columns; ++c) {
            const double v = Unit * 1000 + r * 20 + c;
            g.SetValue(r, c, v);
            sum += v;
        }
        g.SetValue(r, Columns, sum);
    }
    for (int c = 1; c <= Columns; ++c) {
        double sum = 0;
        for (int r = 1; r < Rows; ++r)
            sum += g.Value(r, c);
        g.SetValue(Rows, c, sum);
    }
    return g;
}

// The times of the units that worked at once, and how many of them failed.
struct AtOnceRun {
    double wallMs = 0;
    std::vector<double> login, open, save;
    int errors = 0;
};

inline double Percentile(std::vector<double> V, double P)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    const std::size_t i = std::min(V.size() - 1, std::size_t(P * double(V.size() - 1) + 0.5));
    return V[i];
}

// Waits until a unit's process says it is ready (its first line) or has ended.
inline void WaitReady(QProcess &P)
{
    while (P.state() != QProcess::NotRunning && !P.canReadLine())
        P.waitForReadyRead(100);
}

} // namespace lumir::bench::deadline
