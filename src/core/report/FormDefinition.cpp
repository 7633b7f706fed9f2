/*
 * Checks form definitions and reads and writes them as JSON. ValidateFormula cuts a title's
 * formula into pieces with SplitFormulaText. Each piece first goes through FormulaGrammar, which
 * turns it into tokens and parses them by recursive descent, and then through CheckReference for
 * each number it refers to. ValidateForm runs those checks, plus the name, key, group, size and
 * title checks, and collects every problem it finds. FormFromJson must Resize the form before
 * TitlesFromJson fills titles by their number, because Title looks them up with at().
 */
#include "FormDefinition.h"

#include "ReportNames.h"
#include "foundation/NolCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace lumir {

// Negative sizes become 0; resizing keeps the titles already in the first slots, drops those
// beyond the new count and adds default ones.
void FormDefinition::Resize(int NewRows, int NewColumns)
{
    Rows = qMax(0, NewRows);
    Columns = qMax(0, NewColumns);
    RowTitles.resize(std::size_t(Rows));
    ColumnTitles.resize(std::size_t(Columns));
}

// Number counts from 1, so at() throws std::out_of_range for 0 or for a number past the title
// count.
const FormTitle &FormDefinition::Title(FormulaOf Kind, int Number) const
{
    return (Kind == FormulaOf::Column ? ColumnTitles : RowTitles).at(std::size_t(Number - 1));
}

FormTitle &FormDefinition::Title(FormulaOf Kind, int Number)
{
    return (Kind == FormulaOf::Column ? ColumnTitles : RowTitles).at(std::size_t(Number - 1));
}

// For example, Column and 3 give "3-р багана", and Row and 3 give "3-р мөр".
QString TitleName(FormulaOf Kind, int Number)
{
    return QString::number(Number) +
           (Kind == FormulaOf::Column ? QStringLiteral("-р багана") : QStringLiteral("-р мөр"));
}

namespace {

// One formula read as the evaluator will: references (runs of NumberChars, found by the check's own walk),
// the four operators and brackets; spaces fall away. The grammar is the plain one of arithmetic: signs may
// stand before any operand, and every operator sits between two operands.
class FormulaGrammar {
public:
    // Each reference run becomes one token of Kind '0' that keeps its start and length. Every
    // other non-space character becomes a one-character token. For example, "12 + (3)" gives '0'
    // at 0 with size 2, '+' at 3, '(' at 5, '0' at 6 and ')' at 7. References are matched in the
    // order the scan reported them.
    explicit FormulaGrammar(const QString &Piece)
    {
        const std::u16string_view text(QStringView(Piece).utf16(), std::size_t(Piece.size()));
        std::vector<std::pair<std::size_t, std::size_t>> references;
        ScanFormulaReferences(text, [&](std::size_t At, std::size_t Size) { references.push_back({At, Size}); });
        std::size_t next = 0;
        for (std::size_t i = 0; i < text.size();) {
            if (next < references.size() && references[next].first == i) {
                m_tokens.push_back({u'0', int(i), int(references[next].second)});
                i += references[next].second;
                ++next;
                continue;
            }
            // Only the plain space is dropped; a tab or any other character stays as a token, and
            // Check rejects it.
            if (text[i] != u' ')
                m_tokens.push_back({text[i], int(i), 1});
            ++i;
        }
    }

    // The first thing wrong, or nothing.
    std::optional<QString> Check()
    {
        // This first pass rejects any token that is neither a reference, an operator nor a
        // bracket, and it gives that character's 1-based position.
        for (const Token &t : m_tokens)
            if (t.Kind != u'0' && !QStringView(u"+-*/()").contains(QChar(t.Kind)))
                return QStringLiteral("«") + QChar(t.Kind) + QStringLiteral("» тэмдэгт томъёонд орохгүй (") +
                       QString::number(t.At + 1) + QStringLiteral("-р тэмдэгт).");
        // No tokens are left only when the piece held nothing but spaces.
        if (m_tokens.empty())
            return QStringLiteral("томъёо зөвхөн хоосон зайтай байна.");
        // Expression stops at the first token it cannot use. A token left over is either a surplus
        // ')' or an operand standing right after another one, as in "1 2", which is reported as a
        // missing operator at character 3.
        if (auto e = Expression())
            return e;
        if (m_pos < m_tokens.size())
            return m_tokens[m_pos].Kind == u')'
                       ? QStringLiteral("хаалт тэнцүү биш: ") + Where() + QStringLiteral(" хаах хаалт илүү байна.")
                       : Where() + QStringLiteral(" үйлдлийн тэмдэг (+ - * /) дутуу байна.");
        return std::nullopt;
    }

private:
    struct Token {
        char16_t Kind; // '0' for a reference, else the character
        int At;
        int Size;
    };

    // At the end of the tokens Peek gives '\0', which matches no case, so Operand reports what is
    // missing at the end of the formula.
    char16_t Peek() const { return m_pos < m_tokens.size() ? m_tokens[m_pos].Kind : u'\0'; }
    // Where names either the current token's 1-based position or the end of the formula.
    QString Where() const
    {
        return m_pos < m_tokens.size() ? QString::number(m_tokens[m_pos].At + 1) + QStringLiteral("-р тэмдэгтэд")
                                       : QStringLiteral("томъёоны төгсгөлд");
    }

    // An Expression is terms joined by + and -. Term binds * and / more tightly, so "1+2*3" groups
    // the 2*3 first.
    std::optional<QString> Expression()
    {
        if (auto e = Term())
            return e;
        while (Peek() == u'+' || Peek() == u'-') {
            ++m_pos;
            if (auto e = Term())
                return e;
        }
        return std::nullopt;
    }
    std::optional<QString> Term()
    {
        if (auto e = Operand())
            return e;
        while (Peek() == u'*' || Peek() == u'/') {
            ++m_pos;
            if (auto e = Operand())
                return e;
        }
        return std::nullopt;
    }
    // For "4++5", Expression takes the first '+' and calls Operand. Operand sees a second '+'
    // whose previous token is '+', and reports two operators side by side. "-(-3)" passes, because
    // the inner sign follows '('.
    std::optional<QString> Operand()
    {
        // One sign may open the formula, a bracket or the factor after * or /; after + or - it would leave
        // that operator without a reference or a bracket on its right ("4++5").
        if (Peek() == u'+' || Peek() == u'-') {
            if (m_pos > 0 && (m_tokens[m_pos - 1].Kind == u'+' || m_tokens[m_pos - 1].Kind == u'-'))
                return Where() + QStringLiteral(" хоёр үйлдлийн тэмдэг зэрэгцсэн байна.");
            ++m_pos;
            // A second sign straight after the first, as in "--3", is refused here, so an operand
            // can carry at most one sign.
            if (Peek() == u'+' || Peek() == u'-')
                return Where() + QStringLiteral(" хоёр үйлдлийн тэмдэг зэрэгцсэн байна.");
        }
        if (Peek() == u'0') {
            ++m_pos;
            return std::nullopt;
        }
        if (Peek() == u'(') {
            const std::size_t open = m_pos++;
            if (auto e = Expression())
                return e;
            // If tokens remain here, a non-operator follows the inner expression, as in "(1 2)".
            // If none remain, the bracket was never closed, and the error gives the position of
            // the opening bracket.
            if (Peek() != u')') {
                if (m_pos < m_tokens.size())
                    return Where() + QStringLiteral(" үйлдлийн тэмдэг (+ - * /) дутуу байна.");
                return QStringLiteral("хаалт тэнцүү биш: ") + QString::number(m_tokens[open].At + 1) +
                       QStringLiteral("-р тэмдэгтийн хаалт хаагдаагүй байна.");
            }
            ++m_pos;
            return std::nullopt;
        }
        // This is reached for "()": after the '(' has been taken, Operand finds ')' straight away.
        if (Peek() == u')' && m_pos > 0 && m_tokens[m_pos - 1].Kind == u'(')
            return QStringLiteral("хоосон хаалт байна (") + QString::number(m_tokens[m_pos - 1].At + 1) +
                   QStringLiteral("-р тэмдэгт).");
        // Anything else lands here. For example, "1*" reports a missing number or bracket at the
        // end of the formula, and "1*)" reports it at the ')'.
        return Where() + QStringLiteral(" тоо эсвэл хаалт дутуу байна.");
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
};

// A reference must be a whole number in 1 ... Max. The check would read anything else somehow (a column
// reference that is no whole number as column 1, one past the end as the last), never as the author meant.
std::optional<QString> CheckReference(FormulaOf Kind, int Number, const QString &Run, int Rows, int Columns)
{
    // Column formulas are bounded by the number of columns, and row formulas by the number of
    // rows.
    const int max = Kind == FormulaOf::Column ? Columns : Rows;
    // Only ASCII digits make a run whole, so an empty run or a run with any other character is
    // refused before it is converted.
    bool whole = !Run.isEmpty();
    for (QChar c : Run)
        whole = whole && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!whole)
        return QStringLiteral("«") + Run +
               (Kind == FormulaOf::Column ? QStringLiteral("» баганын дугаар бүхэл тоо биш байна.")
                                          : QStringLiteral("» мөрийн дугаар бүхэл тоо биш байна."));
    // A run longer than nine digits is set to max + 1, so it is reported as out of range without
    // going through toInt.
    const int value = Run.size() > 9 ? max + 1 : Run.toInt(); // ten digits are beyond any form either way
    // A run of "0" gives 0, which is reported as out of range just like a number above max.
    if (value < 1 || value > max)
        return Run + (Kind == FormulaOf::Column ? QStringLiteral("-р багана") : QStringLiteral("-р мөр")) +
               QStringLiteral(" маягтад байхгүй (маягт ") + QString::number(max) +
               (Kind == FormulaOf::Column ? QStringLiteral(" баганатай).") : QStringLiteral(" мөртэй)."));
    // Only a column formula may not name its own number; a row formula that names its own row
    // passes.
    if (Kind == FormulaOf::Column && value == Number)
        return QStringLiteral("баганын томъёо өөрийн баганыг (") + QString::number(Number) +
               QStringLiteral(") заасан байна.");
    return std::nullopt;
}

} // namespace

std::optional<QString> ValidateFormula(FormulaOf Kind, int Number, const QString &Text, int Rows, int Columns)
{
    // The length limit applies to the whole untrimmed text, before it is cut into pieces.
    if (Text.size() > FormDefinition::MaxFormulaLength)
        return QStringLiteral("томъёо ") + QString::number(FormDefinition::MaxFormulaLength) +
               QStringLiteral(" тэмдэгтээс урт байна.");
    // Cut and trimmed exactly as the check cuts it: empty pieces are skipped there, so they do no harm.
    QString rest = TextTrim(Text);
    QString piece;
    // The loop ends only once SplitFormulaText has used up all of rest; each pass works on the
    // piece it hands back.
    while (!rest.isEmpty()) {
        SplitFormulaText(rest, piece);
        if (piece.isEmpty())
            continue;
        const auto problem = [&](const QString &Why) {
            return QStringLiteral("«") + piece + QStringLiteral("»: ") + Why;
        };
        // The grammar is checked first, so references are checked only in a piece that parses. The
        // first problem in any piece ends the whole check.
        if (auto e = FormulaGrammar(piece).Check())
            return problem(*e);
        std::optional<QString> bad;
        const std::u16string_view text(QStringView(piece).utf16(), std::size_t(piece.size()));
        // Only the first bad reference in the piece is kept; later ones are still scanned but
        // ignored.
        ScanFormulaReferences(text, [&](std::size_t At, std::size_t Size) {
            if (!bad)
                bad = CheckReference(Kind, Number, piece.mid(qsizetype(At), qsizetype(Size)), Rows, Columns);
        });
        if (bad)
            return problem(*bad);
    }
    return std::nullopt;
}

// Unlike ValidateFormula, this goes on after a problem and gathers them all. Number 0 marks a
// problem of the form as a whole, and such a message has no title prefix.
std::vector<FormProblem> ValidateForm(const FormDefinition &Form)
{
    std::vector<FormProblem> problems;
    const auto add = [&](FormulaOf Kind, int Number, const QString &Why) {
        problems.push_back(
            {Kind, Number, (Number > 0 ? TitleName(Kind, Number) + QStringLiteral(": ") : QString()) + Why});
    };
    if (TextTrim(Form.Name).isEmpty())
        add(FormulaOf::Column, 0, QStringLiteral("Тайлангийн нэр хоосон байна."));
    if (Form.Name.size() > FormDefinition::MaxNameLength)
        add(FormulaOf::Column, 0,
            QStringLiteral("Тайлангийн нэр ") + QString::number(FormDefinition::MaxNameLength) +
                QStringLiteral(" тэмдэгтээс урт байна."));
    // A name or title the database would give back changed is refused rather than stored changed.
    if (const QString problem = StoredTextProblem(QStringLiteral("Тайлангийн нэр"), Form.Name); !problem.isEmpty())
        add(FormulaOf::Column, 0, problem);
    if (Form.Key < 0 || Form.Key > FormDefinition::MaxKey)
        add(FormulaOf::Column, 0, QStringLiteral("Тайлангийн түлхүүр 1 ... 999999 байна."));
    if (Form.Group < 0 || Form.Group > FormDefinition::MaxGroup)
        add(FormulaOf::Column, 0, QStringLiteral("Тайлангийн бүлэг 0 ... 999999 байна."));
    // A heading form skips the row and column count checks.
    if (!Form.IsHeading()) {
        if (Form.Rows < 1 || Form.Rows > ReportInfo::MaxRows)
            add(FormulaOf::Row, 0, QStringLiteral("Мөрийн тоо 1 ... 1000 байна."));
        if (Form.Columns < 1 || Form.Columns > ReportInfo::MaxColumns)
            add(FormulaOf::Column, 0, QStringLiteral("Баганын тоо 1 ... 200 байна."));
    }
    // Every title is checked on its own. Its formula is checked against Form.Rows and
    // Form.Columns, not against the size of the title vectors.
    for (const FormulaOf kind : {FormulaOf::Column, FormulaOf::Row}) {
        const auto &titles = kind == FormulaOf::Column ? Form.ColumnTitles : Form.RowTitles;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const int number = int(i) + 1;
            if (titles[i].Text.size() > FormDefinition::MaxTitleLength)
                add(kind, number,
                    QStringLiteral("гарчиг ") + QString::number(FormDefinition::MaxTitleLength) +
                        QStringLiteral(" тэмдэгтээс урт байна."));
            if (const QString problem = StoredTextProblem(QStringLiteral("гарчиг"), titles[i].Text); !problem.isEmpty())
                add(kind, number, problem);
            if (auto e = ValidateFormula(kind, number, titles[i].Formula, Form.Rows, Form.Columns))
                add(kind, number, *e);
        }
    }
    return problems;
}

// ---------------------------------------------------------------------------------------------------------
// Form files

namespace {

// Titles are numbered from 1 by their position, so reading the file back puts each title into the
// same slot.
QJsonArray TitlesToJson(const std::vector<FormTitle> &Titles)
{
    QJsonArray list;
    for (std::size_t i = 0; i < Titles.size(); ++i)
        list.append(QJsonObject{{QStringLiteral("number"), int(i) + 1},
                                {QStringLiteral("title"), Titles[i].Text},
                                {QStringLiteral("formula"), Titles[i].Formula}});
    return list;
}

// Only a JSON number that is whole and lies within ±2147483647 is accepted. For example, 3.0 gives
// 3, while 3.5, "3" and -2147483648 give nothing.
std::optional<int> WholeField(const QJsonObject &Object, const QString &Name)
{
    const QJsonValue v = Object.value(Name);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != double(qint64(d)) || d < -2147483647.0 || d > 2147483647.0)
        return std::nullopt;
    return int(d);
}

// A missing list is accepted and leaves the titles as they are. Form must already be resized to
// its Rows and Columns.
bool TitlesFromJson(const QJsonObject &Root, FormulaOf Kind, FormDefinition &Form, QString &Error)
{
    const QString list = Kind == FormulaOf::Column ? QStringLiteral("column_titles") : QStringLiteral("row_titles");
    const int max = Kind == FormulaOf::Column ? Form.Columns : Form.Rows;
    if (!Root.contains(list))
        return true;
    if (!Root.value(list).isArray()) {
        Error = QStringLiteral("«") + list + QStringLiteral("» жагсаалт биш байна.");
        return false;
    }
    QSet<int> seen;
    const QJsonArray titles = Root.value(list).toArray();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QString where = QStringLiteral("«") + list + QStringLiteral("»-ийн ") + QString::number(i + 1) +
                              QStringLiteral("-р гарчиг: ");
        // toObject gives an empty object for a non-object, and the isObject test below then
        // refuses that entry.
        const QJsonObject t = titles.at(i).toObject();
        const std::optional<int> number = WholeField(t, QStringLiteral("number"));
        if (!titles.at(i).isObject() || !number) {
            Error = where + QStringLiteral("«number» бүхэл тоо байх ёстой.");
            return false;
        }
        if (*number < 1 || *number > max) {
            Error = where + TitleName(Kind, *number) + QStringLiteral(" маягтад байхгүй (маягт ") +
                    QString::number(max) +
                    (Kind == FormulaOf::Column ? QStringLiteral(" баганатай).") : QStringLiteral(" мөртэй)."));
            return false;
        }
        // A duplicate number is refused. Numbers may come in any order, and numbers that are not
        // listed leave their titles untouched.
        if (seen.contains(*number)) {
            Error = where + TitleName(Kind, *number) + QStringLiteral(" хоёр удаа өгөгдсөн байна.");
            return false;
        }
        seen.insert(*number);
        // "title" and "formula" may be left out, and then toString stores an empty string. If
        // either is present, it must be a string.
        for (const char *field : {"title", "formula"})
            if (t.contains(QLatin1String(field)) && !t.value(QLatin1String(field)).isString()) {
                Error = where + QStringLiteral("«") + QLatin1String(field) + QStringLiteral("» текст байх ёстой.");
                return false;
            }
        FormTitle &title = Form.Title(Kind, *number);
        title.Text = t.value(QStringLiteral("title")).toString();
        title.Formula = t.value(QStringLiteral("formula")).toString();
    }
    return true;
}

} // namespace

// QJsonObject keeps its keys sorted, so the written file lists its fields alphabetically and not
// in this order.
QByteArray FormToJson(const FormDefinition &Form)
{
    const QJsonObject root{{QStringLiteral("key"), Form.Key},
                           {QStringLiteral("year"), Form.Year},
                           {QStringLiteral("group"), Form.Group},
                           {QStringLiteral("name"), Form.Name},
                           {QStringLiteral("rows"), Form.Rows},
                           {QStringLiteral("columns"), Form.Columns},
                           {QStringLiteral("column_titles"), TitlesToJson(Form.ColumnTitles)},
                           {QStringLiteral("row_titles"), TitlesToJson(Form.RowTitles)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The checks run in this order: JSON parse, the whole-number fields, the key range, the name, the
// sizes, Resize and then the titles. The first failure sets Error and returns nothing.
std::optional<FormDefinition> FormFromJson(const QByteArray &Json, QString &Error)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(Json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        Error = QStringLiteral("JSON файл уншигдсангүй (") + QString::number(parse.offset) +
                QStringLiteral("-р байт): ") + parse.errorString();
        return std::nullopt;
    }
    if (!doc.isObject()) {
        Error = QStringLiteral("Маягтын файл JSON объект биш байна.");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    FormDefinition form;
    // All five fields are required, and each must pass WholeField.
    for (const auto &[name, target] : {std::pair<const char *, int *>{"key", &form.Key},
                                       {"year", &form.Year},
                                       {"group", &form.Group},
                                       {"rows", &form.Rows},
                                       {"columns", &form.Columns}}) {
        const std::optional<int> v = WholeField(root, QLatin1String(name));
        if (!v) {
            Error = QStringLiteral("«") + QLatin1String(name) + QStringLiteral("» бүхэл тоо байх ёстой.");
            return std::nullopt;
        }
        *target = *v;
    }
    // On reading, the key must be 1 or more, while ValidateForm's own key check accepts 0.
    if (form.Key < 1 || form.Key > FormDefinition::MaxKey) {
        Error = QStringLiteral("«key» 1 ... 999999 байх ёстой (шинэ түлхүүрээр хадгалахдаа --key new өгнө).");
        return std::nullopt;
    }
    if (!root.value(QStringLiteral("name")).isString()) {
        Error = QStringLiteral("«name» текст байх ёстой.");
        return std::nullopt;
    }
    form.Name = root.value(QStringLiteral("name")).toString();
    // Zero rows or columns are allowed here; the size checks in ValidateForm apply only to forms
    // that are not headings.
    if (form.Rows < 0 || form.Rows > ReportInfo::MaxRows || form.Columns < 0 || form.Columns > ReportInfo::MaxColumns) {
        Error = QStringLiteral("Мөрийн тоо 0 ... 1000, баганын тоо 0 ... 200 байх ёстой.");
        return std::nullopt;
    }
    // Resize must come first so that Title's at() finds a slot for every valid number.
    form.Resize(form.Rows, form.Columns);
    // Column titles are read before row titles, and the first error stops the read.
    if (!TitlesFromJson(root, FormulaOf::Column, form, Error) || !TitlesFromJson(root, FormulaOf::Row, form, Error))
        return std::nullopt;
    return form;
}

} // namespace lumir
