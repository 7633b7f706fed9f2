// See SheetXml.h.
#include "SheetXml.h"

#include <charconv>
#include <cstdint>

namespace lumir {

namespace {

bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Drops a namespace prefix so that "x:c" and "c" match the same names. A name without a colon is
// returned whole.
std::string_view LocalName(std::string_view Name)
{
    const std::size_t colon = Name.find(':');
    return colon == std::string_view::npos ? Name : Name.substr(colon + 1);
}

// "BC12" -> row 11, column 54 (from 0); false when Ref is not a cell reference.
bool ParseCellRef(std::string_view Ref, int &Row, int &Column)
{
    // Letters are read as a base-26 number with no zero digit, and rows count from 1. For example,
    // "BC12" gives column 2*26+3 = 55 and row 12, stored as 54 and 11.
    std::size_t i = 0;
    long long column = 0;
    for (; i < Ref.size(); ++i) {
        const char c = Ref[i];
        const int letter = c >= 'A' && c <= 'Z' ? c - 'A' + 1 : c >= 'a' && c <= 'z' ? c - 'a' + 1 : 0;
        if (!letter)
            break;
        column = column * 26 + letter;
        // The caps keep the long long from overflowing and keep both results inside an int.
        if (column > 1'000'000)
            return false;
    }
    // At least one letter and at least one digit are needed, so "12" and "BC" fail. "$B$2" also
    // fails here, because its first character is not a letter.
    if (i == 0 || i == Ref.size())
        return false;
    long long row = 0;
    for (; i < Ref.size(); ++i) {
        // Any non-digit after the row, as in "B2:C3", refuses the reference.
        if (Ref[i] < '0' || Ref[i] > '9')
            return false;
        row = row * 10 + (Ref[i] - '0');
        if (row > 100'000'000)
            return false;
    }
    // Rows count from 1, so "A0" is refused rather than becoming row -1.
    if (row == 0)
        return false;
    Row = static_cast<int>(row - 1);
    Column = static_cast<int>(column - 1);
    return true;
}

QString Damaged() { return QStringLiteral("XML хэсэг гэмтсэн байна"); }

} // namespace

// Scans once from '<' to '<'. Text between tags is kept only inside <v>, or inside <t> under <is>.
// A <c> start tag opens a cell, which is filled until its end tag and then passed to OnCell. The
// string views in each cell point into Xml.
bool ScanSheetXml(std::string_view Xml, const std::function<void(const SheetXmlCell &)> &OnCell, QString &Reason)
{
    const std::size_t n = Xml.size();
    std::size_t i = 0;
    // The last cell's place, which lets a <row> or <c> without r continue from it.
    int row = -1, column = -1;
    bool inCell = false, inValue = false, inInline = false, rootEnded = false;
    SheetXmlCell cell;
    const auto fail = [&](const QString &Why) {
        Reason = Why;
        return false;
    };
    while (i < n) {
        const std::size_t lt = Xml.find('<', i);
        if (lt == std::string_view::npos)
            break;
        // Only the first text run of an inline <t> is kept. A run after a comment inside it is
        // dropped.
        if (inInline && lt > i && !cell.InlineValue)
            cell.InlineValue = Xml.substr(i, lt - i);
        // A second run in one <v> keeps only the last run and marks the value not plain. For
        // example, "<v>1<!--x-->2</v>" leaves Value "2" with ValueIsPlain false.
        if (inValue && lt > i) {
            const std::string_view text = Xml.substr(i, lt - i);
            if (cell.Value)
                cell.ValueIsPlain = false;
            cell.Value = text;
            if (text.find('&') != std::string_view::npos)
                cell.ValueIsPlain = false; // a reference: never expanded, so not a number either
        }
        i = lt;
        const std::string_view rest = Xml.substr(i);
        if (rest.starts_with("<!--")) {
            const std::size_t end = Xml.find("-->", i + 4);
            // A comment, CDATA section or processing instruction that never closes means the part
            // is cut off, so it is damaged.
            if (end == std::string_view::npos)
                return fail(Damaged());
            if (inValue)
                cell.ValueIsPlain = false;
            i = end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const std::size_t end = Xml.find("]]>", i + 9);
            if (end == std::string_view::npos)
                return fail(Damaged());
            // Inside <v>, a CDATA section's contents become the value as written. Anywhere else
            // the section is skipped.
            if (inValue) {
                if (cell.Value)
                    cell.ValueIsPlain = false;
                cell.Value = Xml.substr(i + 9, end - i - 9);
            }
            i = end + 3;
            continue;
        }
        if (rest.starts_with("<?")) {
            const std::size_t end = Xml.find("?>", i + 2);
            if (end == std::string_view::npos)
                return fail(Damaged());
            i = end + 2;
            continue;
        }
        // Any other "<!" is a declaration such as a DOCTYPE. It is refused before its contents are
        // read, so no entity can ever be defined.
        if (rest.starts_with("<!"))
            return fail(QStringLiteral("XML хэсэгт DTD буюу entity тодорхойлолт байна"));

        // An element's start or end tag.
        const bool endTag = rest.size() > 1 && rest[1] == '/';
        std::size_t j = i + 1 + (endTag ? 1 : 0);
        const std::size_t nameStart = j;
        // The tag name runs up to whitespace, '/' or '>'. An empty name, or one that reaches the
        // end of the part, is damage.
        while (j < n && !IsSpace(Xml[j]) && Xml[j] != '/' && Xml[j] != '>')
            ++j;
        if (j == nameStart || j >= n)
            return fail(Damaged());
        const std::string_view name = LocalName(Xml.substr(nameStart, j - nameStart));
        std::string_view ref, type, style;
        bool selfClosing = false, closed = false;
        // Each attribute is read up to its matching quote, so a '>' inside a quoted value does not
        // end the tag. Only r, t and s are kept, compared as written.
        while (j < n && !closed) {
            const char c = Xml[j];
            if (IsSpace(c)) {
                ++j;
            } else if (c == '>') {
                closed = true;
                ++j;
            } else if (c == '/' && j + 1 < n && Xml[j + 1] == '>') {
                selfClosing = closed = true;
                j += 2;
            } else {
                // name = "value" or name = 'value'
                const std::size_t attrStart = j;
                while (j < n && Xml[j] != '=' && !IsSpace(Xml[j]) && Xml[j] != '>' && Xml[j] != '/')
                    ++j;
                const std::string_view attr = Xml.substr(attrStart, j - attrStart);
                while (j < n && IsSpace(Xml[j]))
                    ++j;
                if (j >= n || Xml[j] != '=' || attr.empty())
                    return fail(Damaged());
                ++j;
                while (j < n && IsSpace(Xml[j]))
                    ++j;
                if (j >= n || (Xml[j] != '"' && Xml[j] != '\''))
                    return fail(Damaged());
                const char quote = Xml[j];
                const std::size_t valueEnd = Xml.find(quote, j + 1);
                if (valueEnd == std::string_view::npos)
                    return fail(Damaged());
                const std::string_view value = Xml.substr(j + 1, valueEnd - j - 1);
                j = valueEnd + 1;
                // An end tag with any attribute is damaged.
                if (endTag)
                    return fail(Damaged());
                if (attr == "r")
                    ref = value;
                else if (attr == "t")
                    type = value;
                else if (attr == "s")
                    style = value;
            }
        }
        if (!closed)
            return fail(Damaged());
        i = j;

        // A </c> reports its cell only while one is open; a self-closing <c/> was already
        // reported. The first </worksheet> ends the scan, and nothing after it is read.
        if (endTag) {
            if (name == "v") {
                inValue = false;
            } else if (name == "t") {
                inInline = false;
            } else if (name == "c" && inCell) {
                inCell = inValue = inInline = false;
                OnCell(cell);
            } else if (name == "worksheet") {
                rootEnded = true;
                break;
            }
            continue;
        }
        if (name == "row") {
            int number = 0;
            const auto [end, ec] = std::from_chars(ref.data(), ref.data() + ref.size(), number);
            // The row's r is used only when it is a whole positive number. Otherwise the row is
            // one past the previous one, so a bare <row> after row index 3 becomes index 4. The
            // column is reset so the row's first cell without r lands in column 0.
            row = ec == std::errc() && end == ref.data() + ref.size() && number > 0 ? number - 1 : row + 1;
            column = -1;
        } else if (name == "c") {
            if (inCell) // the last cell never ended
                return fail(Damaged());
            cell = SheetXmlCell{};
            // A cell before any <row> goes to row 0. Without r, the cell sits one column right of
            // the previous cell.
            cell.Row = row < 0 ? 0 : row;
            cell.Column = column + 1;
            if (!ref.empty() && !ParseCellRef(ref, cell.Row, cell.Column))
                return fail(QStringLiteral("«%1» нүдний хаяг буруу байна")
                                .arg(QString::fromUtf8(ref.data(), static_cast<qsizetype>(std::min<std::size_t>(ref.size(), 20)))));
            // The cell's place becomes the running place for the next cell without r.
            row = cell.Row;
            column = cell.Column;
            cell.Type = type;
            int s = -1;
            // The style is taken only when all of s is a number, so "" and "3a" leave -1.
            if (const auto [end, ec] = std::from_chars(style.data(), style.data() + style.size(), s);
                ec == std::errc() && end == style.data() + style.size() && !style.empty())
                cell.Style = s;
            // A self-closing <c .../> has no value and is reported at once.
            if (selfClosing)
                OnCell(cell);
            else
                inCell = true;
        } else if (inCell && name == "v" && !selfClosing) {
            inValue = true;
        } else if (inCell && name == "is") {
            cell.InlineText = true;
        } else if (inCell && cell.InlineText && name == "t" && !selfClosing) {
            inInline = true;
        }
    }
    // Running out of text before </worksheet> means the part was cut short.
    if (!rootEnded)
        return fail(Damaged());
    return true;
}

// Copies plain runs as UTF-8 and expands references one at a time. It stops once Max characters
// are reached, and the final left(Max) trims the overshoot of the last run.
QString XmlCharacters(std::string_view Text, qsizetype Max)
{
    QString out;
    std::size_t i = 0;
    while (i < Text.size() && out.size() < Max) {
        const std::size_t amp = Text.find('&', i);
        const std::size_t plainEnd = amp == std::string_view::npos ? Text.size() : amp;
        out += QString::fromUtf8(Text.data() + i, static_cast<qsizetype>(plainEnd - i));
        if (amp == std::string_view::npos)
            break;
        const std::size_t semi = Text.find(';', amp);
        // An '&' with no ';' within the next ten characters is kept as a literal '&', and reading
        // resumes just after it.
        if (semi == std::string_view::npos || semi - amp > 10) {
            out += QLatin1Char('&');
            i = amp + 1;
            continue;
        }
        const std::string_view name = Text.substr(amp + 1, semi - amp - 1);
        char32_t code = 0;
        if (name == "amp") code = U'&';
        else if (name == "lt") code = U'<';
        else if (name == "gt") code = U'>';
        else if (name == "quot") code = U'"';
        else if (name == "apos") code = U'\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            std::uint32_t value = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
            if (ec == std::errc() && end == digits.data() + digits.size() && value > 0 && value <= 0x10FFFF)
                code = value;
        }
        if (code != 0)
            out += QString::fromUcs4(&code, 1);
        i = semi + 1;
    }
    return out.left(Max);
}

} // namespace lumir
