#pragma once
// Last year beside this year: a unit's values of the working year compared with its stored values of the
// year before, cell by cell. Units fill the form with last year's report in hand and statistics offices
// catch most slips as implausible changes, so the check can add warnings for them. Warnings never change a
// report's status: that stays the formulas' business.
//
// The rule, for each cell both years' forms have (matched by row and column number; an empty cell counts as
// 0):
// - both 0: nothing;
// - last year 0, this year not: appeared;
// - last year not 0, this year 0: disappeared (whatever the ratio: a value gone is always worth a look);
// - otherwise a jump when |this - last| > Ratio * |last| (the magnitude of last year's value, so negative
//   values move by the same measure as positive ones). A change of exactly the ratio is no warning.

#include "EntryCheck.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumir {

// The share of last year's value a cell may move by without a warning, unless the run sets another.
inline constexpr double DefaultChangeRatio = 0.5;

enum class ChangeKind : std::uint8_t { Jump, Appeared, Disappeared };

struct PreviousYearWarning {
    int Row = 0;
    int Column = 0;
    std::optional<double> This; // empty when the cell is
    std::optional<double> Last;
    ChangeKind Kind = ChangeKind::Jump;
};

// The warnings in row order, then column order. Ratio must be > 0 (see ReadChangeRatio).
std::vector<PreviousYearWarning> ComparePreviousYear(const EntryGrid &This, const EntryGrid &Last, double Ratio);

// The change from Last to This in percent of |Last|; nothing when Last is 0 or empty.
std::optional<double> ChangePercent(const std::optional<double> &This, const std::optional<double> &Last);

// The warning's line, as the check's list and the command line show it: it starts with "Анхааруулга".
QString PreviousYearWarningText(const PreviousYearWarning &Warning);
QStringList PreviousYearWarningTexts(const std::vector<PreviousYearWarning> &Warnings);

// A cell's tooltip with both years' values and the change in percent.
QString PreviousYearTip(const std::optional<double> &This, const std::optional<double> &Last);

// A ratio as a user writes it: a share ("0.5") or a percentage ("50%"). Nothing unless it is a finite
// number > 0.
std::optional<double> ReadChangeRatio(const QString &Text);

} // namespace lumir
