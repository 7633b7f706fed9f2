#pragma once
// Text and number functions shared by the whole program. Case folding uses our own table for Latin,
// Russian and Mongolian Cyrillic (never the locale), and the integer readers are lenient: they answer
// 0 or -1 instead of failing, because they read what people typed.

#include <QDate>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace lumir {

enum class NolEnumWinEncode : std::uint8_t { VelEncodeDef = 0, VelEncodeUTF8 = 1, VelEncodeUnicode = 2, VelEncodeASCII = 3 };

// Raised when a caller breaks a function's contract (Max below Min).
class AssertionFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

int RangeLimit(int Value, int Min, int Max);
bool RangeCheck(int Value, int Min, int Max);
QString ZeroFill(int Value, int Width);
int MonthOfDate(const QDate &Date);
int YearOfDate(const QDate &Date);

char16_t LowCaseChar(char16_t C);
char16_t UpCaseChar(char16_t C);
QString TextLower(const QString &T);
QString TextUpper(const QString &T);
QString RepeatChar(char16_t C, int N);
char16_t LastChar(const QString &T);
int CharPos(char16_t C, const QString &T);
QString TextTrim(const QString &T);
QString DropSpaces(const QString &T);
QString TrimLower(const QString &T);
QString PackUpper(const QString &T);
QString QuoteText(const QString &T);
bool IsNumberText(const QString &T);
// A character that a text cannot carry to the database and back unchanged: the zero character (a statement's
// text cannot hold it), the byte order mark (dropped when a text starting with it is read back) and the
// noncharacters U+FFFE and U+FFFF (read back as U+FFFD).
bool HasUnstorableCharacter(const QString &T);
// The message part for such a text: "... may not hold ...".
QString UnstorableCharacterText();
// T holds a character that is not shown but changes what is shown: a format character (right-to-left
// overrides and isolates, zero-width spaces and joiners, soft hyphen ...) or a control character other
// than tab and line breaks. Names in lists could be made to look like other names with them.
bool HasHiddenCharacter(const QString &T);
QString HiddenCharacterText();
int TextToInt(const QString &T);
int DigitsToInt(const QString &T);
QString SentenceCase(const QString &T);
QString TitleCase(const QString &T);

} // namespace lumir
