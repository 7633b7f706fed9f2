// Form validation and form files: what the editor and lumir-cli refuse before anything reaches the database.
#include "report/FormDefinition.h"

#include <gtest/gtest.h>

using namespace lumir;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {
QString U(const char16_t *s)
{
    return QString::fromUtf16(s);
}

struct FormulaCase {
    FormulaOf Kind;
    int Number;
    const char *Formula;
    const char16_t *Reason; // a piece of the expected message; nullptr: accepted
};
} // namespace

TEST(FormValidation, FormulasAreCheckedAsTheEntryCheckReadsThem)
{
    // A form of 5 rows and 4 columns.
    const FormulaCase cases[] = {
        {FormulaOf::Column, 4, "1+2+3", nullptr},
        {FormulaOf::Column, 4, " 1 + 2 ", nullptr},    // spaces fall away
        {FormulaOf::Column, 4, "1+2;3", nullptr},      // two formulas
        {FormulaOf::Column, 4, "1+2;;3;", nullptr},    // empty pieces are skipped by the check
        {FormulaOf::Column, 4, "", nullptr},           // no formula at all
        {FormulaOf::Column, 4, "-(1+2)*3/2", nullptr}, // signs and brackets
        {FormulaOf::Row, 1, "2-3*-(4+5)", nullptr},
        {FormulaOf::Row, 1, "1+2", nullptr}, // a row may name itself; only columns may not
        {FormulaOf::Column, 4, "1+5", u"5-р багана маягтад байхгүй (маягт 4 баганатай)"},
        {FormulaOf::Column, 4, "0+1", u"0-р багана маягтад байхгүй"},
        {FormulaOf::Row, 1, "2+6", u"6-р мөр маягтад байхгүй (маягт 5 мөртэй)"},
        {FormulaOf::Row, 1, "99999999999", u"мөр маягтад байхгүй"},
        {FormulaOf::Column, 3, "1+3", u"өөрийн баганыг (3)"},
        {FormulaOf::Column, 4, "1;2+4", u"«2+4»: баганын томъёо өөрийн баганыг (4)"},
        {FormulaOf::Row, 1, "1.5+2", u"«1.5» мөрийн дугаар бүхэл тоо биш"},
        {FormulaOf::Row, 1, "2E3", u"«2E3» мөрийн дугаар бүхэл тоо биш"},
        {FormulaOf::Column, 4, "1+.", u"«.» баганын дугаар бүхэл тоо биш"},
        {FormulaOf::Column, 4, "(1+2", u"хаалт тэнцүү биш: 1-р тэмдэгтийн хаалт хаагдаагүй"},
        {FormulaOf::Column, 4, "1+2)", u"хаалт тэнцүү биш: 4-р тэмдэгтэд хаах хаалт илүү"},
        {FormulaOf::Column, 4, ")1+2(", u"1-р тэмдэгтэд тоо эсвэл хаалт дутуу"},
        {FormulaOf::Column, 4, "1+()", u"хоосон хаалт байна (3-р тэмдэгт)"},
        {FormulaOf::Column, 4, "1 2", u"3-р тэмдэгтэд үйлдлийн тэмдэг (+ - * /) дутуу"},
        {FormulaOf::Column, 4, "2(3)", u"үйлдлийн тэмдэг (+ - * /) дутуу"},
        {FormulaOf::Column, 4, "1+", u"томъёоны төгсгөлд тоо эсвэл хаалт дутуу"},
        {FormulaOf::Column, 4, "2**3", u"3-р тэмдэгтэд тоо эсвэл хаалт дутуу"},
        {FormulaOf::Column, 4, "1+2+3++1", u"7-р тэмдэгтэд хоёр үйлдлийн тэмдэг зэрэгцсэн"},
        {FormulaOf::Column, 4, "1-+2", u"3-р тэмдэгтэд хоёр үйлдлийн тэмдэг зэрэгцсэн"},
        {FormulaOf::Column, 4, "1*--2", u"4-р тэмдэгтэд хоёр үйлдлийн тэмдэг зэрэгцсэн"},
        {FormulaOf::Column, 4, "--1", u"2-р тэмдэгтэд хоёр үйлдлийн тэмдэг зэрэгцсэн"},
        {FormulaOf::Column, 4, "(+1)*-2", nullptr},
        {FormulaOf::Column, 4, "1+2^2", u"«^» тэмдэгт томъёонд орохгүй (4-р тэмдэгт)"},
        {FormulaOf::Column, 4, "1+e", u"«e» тэмдэгт"},
        {FormulaOf::Column, 4, "1+\t2", u"тэмдэгт томъёонд орохгүй"},
        {FormulaOf::Column, 4, "1;   ;2", u"«   »: томъёо зөвхөн хоосон зайтай"},
    };
    for (const FormulaCase &c : cases) {
        SCOPED_TRACE(c.Formula);
        const std::optional<QString> why = ValidateFormula(c.Kind, c.Number, QString::fromUtf8(c.Formula), 5, 4);
        if (!c.Reason) {
            EXPECT_EQ(why, std::nullopt);
            continue;
        }
        ASSERT_TRUE(why.has_value());
        EXPECT_TRUE(why->contains(U(c.Reason))) << why->toStdString();
    }
}

TEST(FormValidation, EveryProblemOfAFormNamesItsTitle)
{
    FormDefinition form;
    form.Key = 7;
    form.Name = QStringLiteral("   ");
    form.Resize(2, 3);
    form.Title(FormulaOf::Column, 3).Formula = QStringLiteral("1+2");
    form.Title(FormulaOf::Column, 2).Text = QString(151, QLatin1Char('x'));
    form.Title(FormulaOf::Row, 2).Formula = QStringLiteral("1+3");
    form.Title(FormulaOf::Row, 1).Text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    std::vector<QString> messages;
    for (const FormProblem &p : ValidateForm(form))
        messages.push_back(p.Message);
    const std::vector<QString> expected = {
        U(u"Тайлангийн нэр хоосон байна."),
        U(u"2-р багана: гарчиг 150 тэмдэгтээс урт байна."),
        U(u"1-р мөр: гарчиг хадгалах боломжгүй тэмдэгт (NUL, U+FEFF, U+FFFE, U+FFFF) агуулж болохгүй."),
        U(u"2-р мөр: «1+3»: 3-р мөр маягтад байхгүй (маягт 2 мөртэй)."),
    };
    EXPECT_EQ(messages, expected);

    form.Name = U(u"Эмнэлгийн ор");
    form.Title(FormulaOf::Column, 2).Text = QString(150, QLatin1Char('x'));
    form.Title(FormulaOf::Row, 2).Formula.clear();
    form.Title(FormulaOf::Row, 1).Text.clear();
    EXPECT_TRUE(ValidateForm(form).empty());
    for (const char16_t c : {u'\0', u'\uFEFF', u'\uFFFE', u'\uFFFF'}) {
        form.Name = QChar(c) + U(u"Эмнэлгийн ор");
        ASSERT_EQ(ValidateForm(form).size(), 1u);
        EXPECT_EQ(ValidateForm(form).front().Message,
                  U(u"Тайлангийн нэр хадгалах боломжгүй тэмдэгт (NUL, U+FEFF, U+FFFE, U+FFFF) агуулж болохгүй."));
    }

    FormDefinition heading;
    heading.Name = U(u"Бүлэг");
    EXPECT_TRUE(heading.IsHeading());
    EXPECT_TRUE(ValidateForm(heading).empty());
    heading.Rows = 3; // a form needs both sizes
    EXPECT_EQ(ValidateForm(heading).size(), 1u);
}

// Names that would look like other names in a list, and groups outside the catalogue's range, are refused.
TEST(FormValidation, HiddenCharactersAndGroupsOutOfRangeAreRefused)
{
    const QString nameHidden = U(u"Тайлангийн нэр харагдахгүй тэмдэгт");
    const QString titleHidden = U(u"1-р мөр: гарчиг харагдахгүй тэмдэгт");
    const struct {
        const char *What;
        QString Name;
        QString RowTitle;
        int Group;
        QString Problem; // empty: accepted
    } cases[] = {
        {"right-to-left override", U(u"Ор\u202Eтөсөв"), QString(), 1, nameHidden},
        {"isolate", U(u"\u2067Ор"), QString(), 1, nameHidden},
        {"zero-width space", U(u"Ор​"), QString(), 1, nameHidden},
        {"zero-width joiner in a title", U(u"Ор"), U(u"Эм‍ч"), 1, titleHidden},
        {"control character in a title", U(u"Ор"), U(u"Эмч"), 1, titleHidden},
        {"group below the range", U(u"Ор"), QString(), -1, U(u"Тайлангийн бүлэг 0 ... 999999")},
        {"group above the range", U(u"Ор"), QString(), 1000000, U(u"Тайлангийн бүлэг 0 ... 999999")},
        {"plain Cyrillic, a band and the largest group", U(u"Ор, «тусгай»"), U(u"Нийт|Эрэгтэй"), 999999, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        FormDefinition form;
        form.Key = 7;
        form.Group = c.Group;
        form.Name = c.Name;
        form.Resize(2, 2);
        form.Title(FormulaOf::Row, 1).Text = c.RowTitle;
        const std::vector<FormProblem> problems = ValidateForm(form);
        if (c.Problem.isEmpty()) {
            EXPECT_TRUE(problems.empty()) << problems.front().Message.toStdString();
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_TRUE(problems.front().Message.startsWith(c.Problem)) << problems.front().Message.toStdString();
    }
}

TEST(FormFile, RoundTripKeepsEveryField)
{
    FormDefinition form;
    form.Key = 12;
    form.Year = 2022;
    form.Group = 3;
    form.Name = U(u"А. Эмч, \"ажилтан\"");
    form.Resize(2, 2);
    form.Title(FormulaOf::Column, 1) = {U(u"Нийт|Эрэгтэй"), QString()};
    form.Title(FormulaOf::Column, 2) = {U(u"Эмэгтэй"), QStringLiteral("1")};
    form.Title(FormulaOf::Row, 2) = {U(u"Үүнээс"), QStringLiteral("1;1")};
    QString error;
    const std::optional<FormDefinition> back = FormFromJson(FormToJson(form), error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->Key, 12);
    EXPECT_EQ(back->Year, 2022);
    EXPECT_EQ(back->Group, 3);
    EXPECT_EQ(back->Name, form.Name);
    ASSERT_EQ(back->Rows, 2);
    ASSERT_EQ(back->Columns, 2);
    for (const FormulaOf kind : {FormulaOf::Column, FormulaOf::Row})
        for (int n = 1; n <= 2; ++n) {
            EXPECT_EQ(back->Title(kind, n).Text, form.Title(kind, n).Text);
            EXPECT_EQ(back->Title(kind, n).Formula, form.Title(kind, n).Formula);
        }
}

TEST(FormFile, ABadFileSaysWhatIsWrong)
{
    const char *head = R"({"key": 1, "year": 2021, "group": 0, "name": "x", "rows": 2, "columns": 3)";
    const struct {
        std::string Json;
        const char16_t *Reason;
    } cases[] = {
        {"{", u"JSON файл уншигдсангүй"},
        {"[1]", u"JSON объект биш"},
        {R"({"key": "1", "year": 2021, "group": 0, "name": "x", "rows": 2, "columns": 3})", u"«key» бүхэл тоо"},
        {R"({"key": 1.5, "year": 2021, "group": 0, "name": "x", "rows": 2, "columns": 3})", u"«key» бүхэл тоо"},
        {R"({"key": 1, "year": 2021, "group": 0, "name": 5, "rows": 2, "columns": 3})", u"«name» текст"},
        {R"({"key": 1, "year": 2021, "group": 0, "name": "x", "rows": 2, "columns": 201})", u"баганын тоо 0 ... 200"},
        {std::string(head) + R"(, "row_titles": {}})", u"«row_titles» жагсаалт биш"},
        {std::string(head) + R"(, "row_titles": [{"number": 3}]})",
         u"«row_titles»-ийн 1-р гарчиг: 3-р мөр маягтад байхгүй (маягт 2 мөртэй)."},
        {std::string(head) + R"(, "column_titles": [{"number": 1}, {"number": 1}]})",
         u"«column_titles»-ийн 2-р гарчиг: 1-р багана хоёр удаа"},
        {std::string(head) + R"(, "column_titles": [{"number": 2, "formula": 5}]})",
         u"«column_titles»-ийн 1-р гарчиг: «formula» текст"},
        {std::string(head) + R"(, "column_titles": ["a"]})", u"«number» бүхэл тоо"},
        // A file names its form; a new key is asked for on the command line, never by a 0 in the file.
        {R"({"key": 0, "year": 2021, "group": 0, "name": "x", "rows": 2, "columns": 3})", u"«key» 1 ... 999999"},
        {R"({"key": 1000000, "year": 2021, "group": 0, "name": "x", "rows": 2, "columns": 3})", u"«key» 1 ... 999999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Json);
        QString error;
        EXPECT_FALSE(FormFromJson(QByteArray::fromStdString(c.Json), error));
        EXPECT_TRUE(error.contains(U(c.Reason))) << error.toStdString();
    }
}
