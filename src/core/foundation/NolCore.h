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
// T holds a character that is not shown as itself on one line of a list or a log: a control character
// (line breaks and tabs too), a line or paragraph separator, a format character (right-to-left overrides and
// isolates, zero-width spaces and joiners, soft hyphen, tag characters ...), a lone surrogate, or a filler
// that prints as a blank letter. Names in lists could be made to look like other names with them, and a line
// break in a name would let it pass for a line of its own in the change log.
bool HasHiddenCharacter(const QString &T);
QString HiddenCharacterText();
// The one check of a text a user gives the program to keep (a login or full name, a unit's or organisation's
// name, an address, a region's name, a form's name or title): empty when it may be stored, else What followed
// by why not ("Нэр хадгалах боломжгүй ..."). Lengths are the callers' to check.
QString StoredTextProblem(const QString &What, const QString &T);
// T for one line of a listing: a backslash, a control, format or other hidden character (see
// HasHiddenCharacter) is written as an escape (\\, \n, \r, \t, \u200B, \U000E0041), everything else as it
// is. A stored text written out this way can neither break the line nor pass for another text.
QString OneLineText(const QString &T);
int TextToInt(const QString &T);
int DigitsToInt(const QString &T);
QString SentenceCase(const QString &T);
QString TitleCase(const QString &T);

} // namespace lumir
