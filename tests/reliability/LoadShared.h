#pragma once
// What the load test and its client processes agree on: the forms they fill, the logins, and the values
// client n stores in a form in round r, so the test can tell afterwards what each stored report must hold;
// and the comparison of two value grids the suites use.

#include "report/EntryCheck.h"

#include <QString>
#include <algorithm>
#include <array>

namespace lumir::test {

struct LoadForm {
    int Key;
    int Rows;
    int Columns;
};

// The seeded small form with its formulas, the seeded wide one, and a larger one of the load's own.
inline constexpr std::array<LoadForm, 3> LoadForms{{{101, 4, 3}, {102, 3, 2}, {104, 40, 10}}};
inline constexpr int LoadRounds = 40; // each round: open, save, check, consolidate (filling touches no database)
inline constexpr int LoadClients = 8;

inline QString LoadUser(int Client) { return QStringLiteral("load-%1").arg(Client); }
inline QString LoadUserKey(int Client) { return QStringLiteral("61020300%1").arg(Client + 10, 2, 10, QLatin1Char('0')); }
inline const QString LoadStatistician = QStringLiteral("load-stat");
inline const QString LoadPassword = QStringLiteral("pw-load");

// Round r of client n works on form r % 3. The small form's values agree with its formulas in even rounds.
inline const LoadForm &LoadFormOf(int Round) { return LoadForms[std::size_t(Round) % LoadForms.size()]; }

// Whether round r's values agree with the form's formulas, known from how they are made, not from the check: only
// the small form has formulas, and its totals are broken in odd rounds.
inline bool LoadCorrect(int Round) { return LoadFormOf(Round).Key != 101 || Round % 2 == 0; }

inline EntryGrid LoadGrid(int Client, int Round)
{
    const LoadForm &f = LoadFormOf(Round);
    EntryGrid g(f.Rows, f.Columns);
    for (int r = 1; r <= f.Rows; ++r)
        for (int c = 1; c <= f.Columns; ++c)
            if ((r + c + Round) % 5 != 0)
                g.SetValue(r, c, Client * 10000 + Round * 100 + r * 10 + c);
    if (f.Key == 101) {
        // Column 3 = 1 + 2 and row 4 = rows 1 to 3, broken on purpose in odd rounds.
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 3; ++c)
                g.SetValue(r, c, Client + Round + r * c);
        for (int r = 1; r <= 3; ++r)
            g.SetValue(r, 3, g.Value(r, 1) + g.Value(r, 2));
        for (int c = 1; c <= 3; ++c)
            g.SetValue(4, c, g.Value(1, c) + g.Value(2, c) + g.Value(3, c) + (Round % 2));
    }
    return g;
}

// The largest value any client's correct report of the form can hold, cell by cell, added over the clients: a
// whole total taken while the clients save lies between one client's own value and this.
inline EntryGrid LoadTotalBounds(const LoadForm &Form)
{
    EntryGrid bound(Form.Rows, Form.Columns);
    for (int n = 0; n < LoadClients; ++n) {
        EntryGrid most(Form.Rows, Form.Columns);
        for (int round = 0; round < LoadRounds; ++round) {
            if (LoadFormOf(round).Key != Form.Key || !LoadCorrect(round))
                continue;
            const EntryGrid g = LoadGrid(n, round);
            for (int r = 1; r <= Form.Rows; ++r)
                for (int c = 1; c <= Form.Columns; ++c)
                    most.SetValue(r, c, std::max(most.Value(r, c), g.Value(r, c)));
        }
        for (int r = 1; r <= Form.Rows; ++r)
            for (int c = 1; c <= Form.Columns; ++c)
                bound.SetValue(r, c, bound.Value(r, c) + most.Value(r, c));
    }
    return bound;
}

// The same size and, cell by cell, the same value or both empty.
inline bool SameGrid(const EntryGrid &A, const EntryGrid &B)
{
    if (A.Rows() != B.Rows() || A.Columns() != B.Columns())
        return false;
    for (int r = 1; r <= A.Rows(); ++r)
        for (int c = 1; c <= A.Columns(); ++c)
            if (A.Cell(r, c) != B.Cell(r, c))
                return false;
    return true;
}

} // namespace lumir::test
