#pragma once
// A report form as the catalogue keeps it: its catalogue row (key, year, group, name, sizes) and the titles
// of its columns and rows with their formulas. The form editor, the form files of lumir-cli and the data
// module all pass this one shape around, and all of them validate it with the same rules, so a form that
// reaches the database is one the entry check can apply without stopping.

#include "EntryCheck.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace lumir {

struct FormTitle {
    QString Text;    // TITLESTR, at most MaxTitleLength characters
    QString Formula; // TITLEFRML: formulas separated by ";", empty for none
};

struct FormDefinition {
    static constexpr int MaxTitleLength = 150;
    static constexpr int MaxNameLength = 200;
    static constexpr int MaxFormulaLength = 4000;
    static constexpr int MaxKey = 999999;
    static constexpr int MaxGroup = 999999;

    int Key = 0;
    int Year = 0;
    int Group = 0;
    QString Name;
    int Rows = 0;
    int Columns = 0;
    // Titles 1 ... Columns and 1 ... Rows, slot 0 for number 1; Resize keeps them in step with the sizes.
    std::vector<FormTitle> ColumnTitles;
    std::vector<FormTitle> RowTitles;

    // A heading of the catalogue: no rows and no columns, never filled in.
    bool IsHeading() const { return Rows == 0 && Columns == 0; }
    // Grows or cuts the title lists to the sizes; titles within both sizes stay.
    void Resize(int NewRows, int NewColumns);
    const FormTitle &Title(FormulaOf Kind, int Number) const;
    FormTitle &Title(FormulaOf Kind, int Number);
};

// What is wrong with one formula text of title Number, as a Mongolian sentence; nothing when the entry check
// can read every formula in it. The text is cut into formulas at ";" and references are found exactly as
// the check does; then each reference must be a whole number naming a row (row formulas) or a column
// (column formulas) of the form, a column formula must not name its own column, only numbers, + - * /,
// brackets and spaces may appear, brackets must pair up, and every operator needs a number or a bracket on
// each side (two references with only spaces between them would silently join into one number); one sign
// may open the formula, a bracket or the factor after * or / ("-1+2", "2*-(3+4)"), never follow + or - ("1++2").
std::optional<QString> ValidateFormula(FormulaOf Kind, int Number, const QString &Text, int Rows, int Columns);

// One thing wrong with a form: where (a title, or the catalogue row when Number is 0) and why.
struct FormProblem {
    FormulaOf Kind = FormulaOf::Column;
    int Number = 0;
    QString Message; // names the title: "2-р багана: ..."
};

// Every problem of the form: name, sizes, title lengths and formulas. Empty when it may be stored.
std::vector<FormProblem> ValidateForm(const FormDefinition &Form);

// "3-р мөр" / "2-р багана": how messages name a title.
QString TitleName(FormulaOf Kind, int Number);

// The form file: a JSON object
//   { "key": 12, "year": 2021, "group": 1, "name": "...", "rows": 3, "columns": 2,
//     "column_titles": [ { "number": 1, "title": "...", "formula": "" }, ... ],
//     "row_titles":    [ { "number": 1, "title": "...", "formula": "2+3" }, ... ] }
// Titles left out of the lists are empty.
QByteArray FormToJson(const FormDefinition &Form);
// Reads a form file; nothing and a Mongolian sentence in Error when it is not one (the sentence names the
// title that is wrong). A file always names its form, so its key is 1 ... MaxKey. The form is not
// validated beyond its shape: run ValidateForm.
std::optional<FormDefinition> FormFromJson(const QByteArray &Json, QString &Error);

} // namespace lumir
