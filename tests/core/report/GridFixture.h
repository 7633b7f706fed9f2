#pragma once
// Value grids written row by row in a test's table, an empty cell as Empty.

#include "report/EntryCheck.h"

#include <optional>
#include <vector>

namespace lumir::test {

using Cells = std::vector<std::optional<double>>;
inline constexpr std::nullopt_t Empty = std::nullopt;

inline EntryGrid MakeGrid(const std::vector<Cells> &Rows)
{
    EntryGrid grid(int(Rows.size()), int(Rows.front().size()));
    for (int r = 0; r < int(Rows.size()); ++r)
        for (int c = 0; c < int(Rows[r].size()); ++c)
            if (Rows[r][c])
                grid.SetValue(r + 1, c + 1, *Rows[r][c]);
    return grid;
}

} // namespace lumir::test
