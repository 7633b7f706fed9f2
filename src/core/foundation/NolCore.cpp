#include "NolCore.h"

#include <charconv>
#include <stdexcept>

namespace lumir {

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
    for (QChar &c : r)
        c = QChar(fn(c.unicode()));
    return r;
}
} // namespace

QString TextLower(const QString &T) { return MapChars(T, LowCaseChar); }
QString TextUpper(const QString &T) { return MapChars(T, UpCaseChar); }

QString RepeatChar(char16_t C, int N)
{
    if (N <= 0 || C == 0)
        return {};
    return QString(N, QChar(C));
}

char16_t LastChar(const QString &T)
{
    return T.isEmpty() ? char16_t(0) : T.back().unicode();
}

int CharPos(char16_t C, const QString &T)
{
    return int(T.indexOf(QChar(C))) + 1;
}

QString TextTrim(const QString &T)
{
    qsizetype first = 0;
    qsizetype last = T.size();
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

bool HasHiddenCharacter(const QString &T)
{
    for (const QChar c : T) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        if (c.category() == QChar::Other_Format || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

QString HiddenCharacterText()
{
    return QStringLiteral(" харагдахгүй тэмдэгт (бичих чиглэл солих, тэг өргөнтэй тэмдэгт, удирдах тэмдэгт) "
                          "агуулж болохгүй.");
}

bool IsNumberText(const QString &T)
{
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
        const bool wordStart = prev == u' ' || prev == u',' || prev == u'-' || prev == u'.';
        s[i] = QChar(wordStart ? UpCaseChar(s[i].unicode()) : LowCaseChar(s[i].unicode()));
    }
    return s;
}

} // namespace lumir
