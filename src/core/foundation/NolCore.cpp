/*
 * Text and number helpers working on QString code units: case mapping by a fixed table, trimming
 * of everything up to U+0020, lenient integer reading, and the checks and escapes for text that is
 * stored or shown on one line. HasHiddenCharacter and OneLineText share Hidden and EachCodePoint,
 * so every character the check calls hidden is escaped by the listing. StoredTextProblem reports
 * unstorable characters before hidden ones.
 */
#include "NolCore.h"

#include <charconv>
#include <stdexcept>

namespace lumir {

// Clamps Value into [Min, Max]: RangeLimit(15, 1, 12) gives 12. A reversed range throws
// AssertionFailure, and RangeCheck passes that on.
int RangeLimit(int Value, int Min, int Max)
{
    if (Max < Min)
        throw AssertionFailure("Assertion failure: RangeLimit called with Max below Min");
    int r = Value;
    if (r < Min)
        r = Min;
    if (r > Max)
        r = Max;
    return r;
}

bool RangeCheck(int Value, int Min, int Max)
{
    return RangeLimit(Value, Min, Max) == Value;
}

// Keeps the last Width characters and pads on the left with zeros: ZeroFill(7, 3) gives 007, and
// ZeroFill(2021, 2) gives 21.
QString ZeroFill(int Value, int Width)
{
    QString s = TextTrim(QString::number(Value));
    if (s.size() > Width)
        s.remove(0, s.size() - Width);
    return RepeatChar(u'0', Width - int(s.size())) + s;
}

int MonthOfDate(const QDate &Date) { return Date.month(); }
int YearOfDate(const QDate &Date) { return Date.year(); }

char16_t LowCaseChar(char16_t C)
{
    // In each listed range a capital lies 0x20 below its small letter, so 'A' (0x41) becomes 'a'
    // (0x61). The switch pairs the letters that fall outside that pattern, and any other character
    // is returned unchanged.
    if ((C >= 0x0041 && C <= 0x005A) || (C >= 0x00C0 && C <= 0x00DF) || (C >= 0x0410 && C <= 0x042F))
        return char16_t(C + 0x20);
    switch (C) {
    case 0x00A8: return 0x00B8;
    case 0x00AA: return 0x00BA;
    case 0x00AF: return 0x00BF;
    case 0x0401: return 0x0451;
    case 0x04AE: return 0x04AF;
    case 0x04E8: return 0x04E9;
    default: return C;
    }
}

char16_t UpCaseChar(char16_t C)
{
    // The inverse of LowCaseChar, range for range and pair for pair.
    if ((C >= 0x0061 && C <= 0x007A) || (C >= 0x00E0 && C <= 0x00FF) || (C >= 0x0430 && C <= 0x044F))
        return char16_t(C - 0x20);
    switch (C) {
    case 0x00B8: return 0x00A8;
    case 0x00BA: return 0x00AA;
    case 0x00BF: return 0x00AF;
    case 0x0451: return 0x0401;
    case 0x04AF: return 0x04AE;
    case 0x04E9: return 0x04E8;
    default: return C;
    }
}

namespace {
template <typename Fn> QString MapChars(const QString &T, Fn fn)
{
    QString r = T;
    // Maps each UTF-16 code unit on its own. The tables only cover code points below the surrogate
    // range, so surrogate pairs pass through untouched.
    for (QChar &c : r)
        c = QChar(fn(c.unicode()));
    return r;
}
} // namespace

QString TextLower(const QString &T) { return MapChars(T, LowCaseChar); }
QString TextUpper(const QString &T) { return MapChars(T, UpCaseChar); }

QString RepeatChar(char16_t C, int N)
{
    // A zero or negative count, or the zero character, gives an empty text.
    if (N <= 0 || C == 0)
        return {};
    return QString(N, QChar(C));
}

char16_t LastChar(const QString &T)
{
    // The zero character stands for the empty text.
    return T.isEmpty() ? char16_t(0) : T.back().unicode();
}

int CharPos(char16_t C, const QString &T)
{
    // One-based: 0 when C is absent, 1 for the first position.
    return int(T.indexOf(QChar(C))) + 1;
}

QString TextTrim(const QString &T)
{
    qsizetype first = 0;
    qsizetype last = T.size();
    // Every code unit up to U+0020 counts as blank, control characters included. Other spaces,
    // such as U+00A0, are kept.
    while (first < last && T.at(first).unicode() <= 32)
        ++first;
    while (last > first && T.at(last - 1).unicode() <= 32)
        --last;
    return T.mid(first, last - first);
}

QString DropSpaces(const QString &T)
{
    QString r = T;
    r.remove(QChar(u' '));
    return r;
}

QString TrimLower(const QString &T) { return TextLower(TextTrim(T)); }
QString PackUpper(const QString &T) { return TextUpper(DropSpaces(T)); }

QString QuoteText(const QString &T)
{
    // The trimmed text in single quotes; nothing inside it is altered.
    return QStringLiteral("'") + TextTrim(T) + QStringLiteral("'");
}

bool HasUnstorableCharacter(const QString &T)
{
    for (const QChar c : T)
        if (c.unicode() == 0 || c.unicode() == 0xFEFF || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            return true;
    return false;
}

QString UnstorableCharacterText()
{
    return QStringLiteral(" хадгалах боломжгүй тэмдэгт (NUL, U+FEFF, U+FFFE, U+FFFF) агуулж болохгүй.");
}

namespace {
// Letters and marks that print as nothing at all: the Hangul fillers, the combining grapheme joiner, the
// Khmer inherent vowels and the Mongolian vowel separator (a space in older Unicode, a format character now).
bool BlankPrinting(char32_t C)
{
    return C == 0x115F || C == 0x1160 || C == 0x3164 || C == 0xFFA0 || C == 0x034F || C == 0x17B4 || C == 0x17B5 ||
           C == 0x180E;
}

bool Hidden(char32_t C)
{
    // The categories cover control characters, format characters and line or paragraph separators.
    // A lone surrogate reaches here as its own code point and is caught as Other_Surrogate.
    switch (QChar::category(C)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return BlankPrinting(C);
    }
}

// The code points of T; a lone surrogate stays itself (QString::toUcs4 would make it U+FFFD).
template <typename Visit> void EachCodePoint(const QString &T, Visit &&V)
{
    // A pair counts only when a high surrogate is followed directly by a low one; U+1F600 arrives
    // as one code point.
    for (qsizetype i = 0; i < T.size(); ++i) {
        const QChar c = T.at(i);
        if (c.isHighSurrogate() && i + 1 < T.size() && T.at(i + 1).isLowSurrogate()) {
            V(QChar::surrogateToUcs4(c, T.at(i + 1)));
            ++i;
        } else {
            V(char32_t(c.unicode()));
        }
    }
}
} // namespace

bool HasHiddenCharacter(const QString &T)
{
    bool hidden = false;
    EachCodePoint(T, [&](char32_t C) { hidden = hidden || Hidden(C); });
    return hidden;
}

QString HiddenCharacterText()
{
    return QStringLiteral(" харагдахгүй тэмдэгт (мөр шилжүүлэх, табуляц, бичих чиглэл солих, тэг өргөнтэй, удирдах "
                          "тэмдэгт) агуулж болохгүй.");
}

QString StoredTextProblem(const QString &What, const QString &T)
{
    // Unstorable characters are checked first, so a text with both kinds reports only that
    // problem.
    if (HasUnstorableCharacter(T))
        return What + UnstorableCharacterText();
    if (HasHiddenCharacter(T))
        return What + HiddenCharacterText();
    return {};
}

QString OneLineText(const QString &T)
{
    QString out;
    out.reserve(T.size());
    EachCodePoint(T, [&](char32_t C) {
        // The backslash itself is escaped, so no escape in the output can be mistaken for text: a
        // stored \n shows as \\n.
        if (C == U'\\')
            out += QStringLiteral("\\\\");
        else if (C == U'\n')
            out += QStringLiteral("\\n");
        else if (C == U'\r')
            out += QStringLiteral("\\r");
        else if (C == U'\t')
            out += QStringLiteral("\\t");
        else if (Hidden(C) || C == 0xFEFF || C == 0xFFFE || C == 0xFFFF)
            out += (C > 0xFFFF ? QStringLiteral("\\U") : QStringLiteral("\\u")) +
                   QStringLiteral("%1").arg(uint(C), C > 0xFFFF ? 8 : 4, 16, QLatin1Char('0')).toUpper();
        else
            out += QString::fromUcs4(&C, 1);
    });
    return out;
}

bool IsNumberText(const QString &T)
{
    // Only digits, '.' and 'E' pass. There is no sign, so -5 is refused.
    if (T.isEmpty())
        return false;
    for (QChar c : T) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'E'))
            return false;
    }
    return true;
}

int TextToInt(const QString &T)
{
    // Spaces are dropped first, so "1 200" reads as 1200. from_chars must use every character, so
    // 1.5 or 1E3 gives 0, and so does a value beyond the int range.
    const QString t = DropSpaces(T);
    if (!IsNumberText(t))
        return 0;
    const QByteArray latin = t.toLatin1();
    std::int32_t value = 0;
    const char *end = latin.constData() + latin.size();
    auto [ptr, ec] = std::from_chars(latin.constData(), end, value);
    if (ec != std::errc() || ptr != end)
        return 0;
    return value;
}

int DigitsToInt(const QString &T)
{
    // Non-digits become spaces, and only one run of digits may remain: a12b gives 12, 1a2 gives
    // -1, and empty gives -1. A text such as abc trims to empty and gets 0 from TextToInt.
    if (T.isEmpty())
        return -1;
    QString t = T;
    for (QChar &c : t)
        if (!(c.unicode() >= u'0' && c.unicode() <= u'9'))
            c = QChar(u' ');
    t = TextTrim(t);
    if (t.contains(QChar(u' ')))
        return -1;
    return TextToInt(t);
}

QString SentenceCase(const QString &T)
{
    QString s = TextTrim(T);
    if (s.isEmpty())
        return s;
    // Everything after the first character is lowered: uLAAN gives Ulaan.
    s = TextLower(s);
    s[0] = QChar(UpCaseChar(s[0].unicode()));
    return s;
}

QString TitleCase(const QString &T)
{
    QString s = TextTrim(T);
    if (s.isEmpty())
        return s;
    s[0] = QChar(UpCaseChar(s[0].unicode()));
    for (qsizetype i = 1; i < s.size(); ++i) {
        const char16_t prev = s[i - 1].unicode();
        // A letter after a space, comma, hyphen or period starts a word, so ulaan-baatar hot gives
        // Ulaan-Baatar Hot. Every other letter is lowered.
        const bool wordStart = prev == u' ' || prev == u',' || prev == u'-' || prev == u'.';
        s[i] = QChar(wordStart ? UpCaseChar(s[i].unicode()) : LowCaseChar(s[i].unicode()));
    }
    return s;
}

} // namespace lumir
