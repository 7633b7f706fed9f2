/*
 * Compares a unit's grid of this year with last year's cell by cell and turns the differences into
 * Mongolian warning lines and tooltips. ComparePreviousYear collects warnings that carry both
 * cells; PreviousYearWarningText and PreviousYearTip format them through ChangePercent and
 * PercentText. ReadChangeRatio reads the ratio the comparison takes.
 */
#include "PreviousYear.h"

#include "EntryText.h"

#include <algorithm>
#include <cmath>

namespace lumir {

namespace {

QString ValueOrBlank(const std::optional<double> &Value)
{
    return Value ? EntryValueText(Value) : QStringLiteral("хоосон");
}

// Beyond this a change is written as "more than": a last-year value near zero would otherwise give a number of
// hundreds of digits, or "+inf%" once it no longer fits.
constexpr double LargestPercent = 1e6;

QString PercentText(double Percent)
{
    // Written this way so that a NaN fails the test as well; it then takes the capped branch with
    // ">+".
    if (!(std::fabs(Percent) <= LargestPercent)) // a NaN too, though the callers never give one
        return (Percent < 0 ? QStringLiteral("<-") : QStringLiteral(">+")) + QString::number(LargestPercent, 'f', 0) +
               QLatin1Char('%');
    // One decimal is enough to judge a change; more would suggest a precision the values rarely have.
    const double rounded = std::round(Percent * 10) / 10;
    // 12.345 becomes 123.45, rounds to 123 and gives "+12.3%"; a change that rounds to 0 gets no
    // "+".
    return (rounded > 0 ? QStringLiteral("+") : QString()) + QString::number(rounded, 'f', 1) + QLatin1Char('%');
}

} // namespace

std::vector<PreviousYearWarning> ComparePreviousYear(const EntryGrid &This, const EntryGrid &Last, double Ratio)
{
    std::vector<PreviousYearWarning> warnings;
    // Only rows and columns both grids have are compared, so a cell that only one year's form has
    // never warns.
    const int rows = std::min(This.Rows(), Last.Rows()), columns = std::min(This.Columns(), Last.Columns());
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c) {
            const double now = This.Value(r, c), before = Last.Value(r, c);
            std::optional<ChangeKind> kind;
            // With Ratio 0.5 and last year 10: this year 16 gives |6| > 5, a jump; 15 gives
            // exactly 5 and no warning.
            if (before == 0 && now != 0)
                kind = ChangeKind::Appeared;
            else if (before != 0 && now == 0)
                kind = ChangeKind::Disappeared;
            else if (before != 0 && std::fabs(now - before) > Ratio * std::fabs(before))
                kind = ChangeKind::Jump;
            if (kind)
                warnings.push_back({r, c, This.Cell(r, c), Last.Cell(r, c), *kind});
        }
    return warnings;
}

std::optional<double> ChangePercent(const std::optional<double> &This, const std::optional<double> &Last)
{
    if (!Last || *Last == 0)
        return std::nullopt;
    // An empty This counts as 0. This 5 and Last -10 give (5 + 10) / 10 * 100 = 150; dividing by
    // |Last| keeps the sign the direction of the change.
    return (This.value_or(0) - *Last) / std::fabs(*Last) * 100;
}

QString PreviousYearWarningText(const PreviousYearWarning &Warning)
{
    QString change;
    switch (Warning.Kind) {
    case ChangeKind::Appeared: change = QStringLiteral("шинээр гарсан"); break;
    case ChangeKind::Disappeared: change = QStringLiteral("алга болсон"); break;
    case ChangeKind::Jump: change = PercentText(ChangePercent(Warning.This, Warning.Last).value_or(0)); break;
    }
    return QStringLiteral("Анхааруулга: %1-р мөр, %2-р багана: энэ онд %3, өмнөх онд %4 (%5)")
        .arg(Warning.Row)
        .arg(Warning.Column)
        .arg(ValueOrBlank(Warning.This), ValueOrBlank(Warning.Last), change);
}

QStringList PreviousYearWarningTexts(const std::vector<PreviousYearWarning> &Warnings)
{
    QStringList texts;
    texts.reserve(qsizetype(Warnings.size()));
    for (const PreviousYearWarning &w : Warnings)
        texts << PreviousYearWarningText(w);
    return texts;
}

QString PreviousYearTip(const std::optional<double> &This, const std::optional<double> &Last)
{
    const std::optional<double> change = ChangePercent(This, Last);
    return QStringLiteral("Энэ он: ") + ValueOrBlank(This) + QStringLiteral("\nӨмнөх он: ") + ValueOrBlank(Last) +
           QStringLiteral("\nӨөрчлөлт: ") + (change ? PercentText(*change) : QStringLiteral("—"));
}

std::optional<double> ReadChangeRatio(const QString &Text)
{
    QString t = Text.trimmed();
    const bool percent = t.endsWith(QLatin1Char('%'));
    if (percent)
        t.chop(1);
    bool ok = false;
    const double value = t.trimmed().toDouble(&ok) / (percent ? 100 : 1);
    // Zero, negative, non-numeric and infinite ratios are refused, so ComparePreviousYear always
    // gets a ratio > 0.
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace lumir
