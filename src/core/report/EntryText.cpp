/*
 * Converts between cell values and the text that users type, paste and copy. ReadAnyNumber reduces
 * a text to plain ASCII number syntax and reads it, ReadEntryValue adds the magnitude bound, and
 * ReadPasteBlock applies that to every cell of a tab- and line-separated block, refusing the whole
 * block at its first bad cell. PasteInto writes an accepted block into a grid, and CopyBlockText
 * writes cells out in the same layout, while the remaining functions build the texts shown to the
 * user.
 */
#include "EntryText.h"

#include "NumberText.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace lumir {

namespace {
// The number in Text whatever its size; Ok false for text that is no number.
EntryValue ReadAnyNumber(const QString &Text, QChar DecimalPoint)
{
    QByteArray plain;
    plain.reserve(Text.size());
    for (const QChar c : Text) {
        // Blanks are dropped wherever they stand, so with "," as decimal point "1 234,5" reads
        // 1234.5.
        if (c.isSpace())
            continue; // blanks around the number and digit grouping, also the no-break kinds
        // "." counts as a decimal point whatever DecimalPoint is; only ASCII digits and signs
        // pass, and any other character refuses the whole text.
        if (c == DecimalPoint || c == QLatin1Char('.'))
            plain += '.';
        else if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            plain += 'E';
        else if (c.unicode() < 128 && (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+')))
            plain += char(c.unicode());
        else
            return {};
    }
    // Empty or all-blank text is a valid empty cell, not a refusal.
    if (plain.isEmpty())
        return {true, std::nullopt};
    long double value = 0;
    if (!ReadNumberText(plain.constData(), plain.constData() + plain.size(), value))
        return {};
    // Values beyond the double range are refused here, so the conversion below never yields
    // infinity.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<double>::max())
        return {};
    return {true, double(value)};
}
} // namespace

EntryValue ReadEntryValue(const QString &Text, QChar DecimalPoint)
{
    EntryValue v = ReadAnyNumber(Text, DecimalPoint);
    // An empty cell passes; a number past 1E16 is refused like text that is no number.
    if (v.Value && !WithinValueBound(*v.Value))
        return {};
    return v;
}

QString EntryValueText(const std::optional<double> &Value)
{
    if (!Value)
        return {};
    char text[NumberTextCapacity];
    const char *end = WriteNumberText(*Value, text);
    return QString::fromLatin1(text, end - text);
}

PasteBlock ReadPasteBlock(const QString &Text, QChar DecimalPoint)
{
    PasteBlock block;
    QString body = Text;
    // CRLF is replaced first, then a lone CR, so every line break becomes a single LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A spreadsheet ends the last line of a copy with a line break too.
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    // Only one trailing break is dropped, so an empty text still gives one row holding one empty
    // cell.
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        std::vector<std::optional<double>> row;
        row.reserve(cells.size());
        for (int c = 0; c < cells.size(); ++c) {
            const EntryValue v = ReadEntryValue(cells[c], DecimalPoint);
            if (!v.Ok) {
                block.Ok = false;
                block.BadRow = r + 1;
                block.BadColumn = c + 1;
                block.BadText = cells[c];
                // A refused block carries no rows, so PasteInto changes nothing.
                block.Rows.clear();
                return block;
            }
            row.push_back(v.Value);
        }
        block.Rows.push_back(std::move(row));
    }
    return block;
}

QString RefusedValueText(const QString &Text)
{
    // Both decimal points are tried, so a huge number written either way is told as too large
    // rather than as no number.
    for (const QChar point : {QLatin1Char('.'), QLatin1Char(',')})
        if (const EntryValue v = ReadAnyNumber(Text, point); v.Value && !WithinValueBound(*v.Value))
            return QStringLiteral("Хэт их тоо: \"") + Text.left(40) +
                   QStringLiteral("\". Утгын хэмжээ 1E16-аас хэтрэхгүй. Юу ч өөрчлөгдсөнгүй.");
    return QStringLiteral("Тоо биш утга: \"") + Text.left(40) + QStringLiteral("\". Юу ч өөрчлөгдсөнгүй.");
}

QString ErrorListText(const EntryCheckLine &Line)
{
    return Line.Text + QStringLiteral("  (оруулсан: ") +
           (Line.Entered ? EntryValueText(Line.Entered) : QStringLiteral("хоосон")) + QLatin1Char(')');
}

std::vector<std::pair<int, int>> PasteInto(EntryGrid &Grid, int Row, int Column, const PasteBlock &Block)
{
    std::vector<std::pair<int, int>> changed;
    if (!Block.Ok)
        return changed;
    // Cells past the last row or column are cut off, and positions before row or column 1 are
    // skipped, so SetValue never throws.
    for (int r = 0; r < int(Block.Rows.size()) && Row + r <= Grid.Rows(); ++r)
        for (int c = 0; c < int(Block.Rows[r].size()) && Column + c <= Grid.Columns(); ++c) {
            if (Row + r < 1 || Column + c < 1)
                continue;
            const std::optional<double> &v = Block.Rows[r][c];
            if (v)
                Grid.SetValue(Row + r, Column + c, *v);
            else
                Grid.SetEmpty(Row + r, Column + c);
            changed.emplace_back(Row + r, Column + c);
        }
    return changed;
}

QString CopyBlockText(const EntryGrid &Grid, int Top, int Left, int Bottom, int Right)
{
    QString text;
    // Every line, the last as well, ends with a break, which ReadPasteBlock drops again, so a
    // copied block pastes back with the same shape.
    for (int r = Top; r <= Bottom; ++r) {
        for (int c = Left; c <= Right; ++c) {
            if (c > Left)
                text += QLatin1Char('\t');
            // Grid.Cell throws std::out_of_range for a cell outside the grid; an empty cell copies
            // as empty text.
            text += EntryValueText(Grid.Cell(r, c));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace lumir
