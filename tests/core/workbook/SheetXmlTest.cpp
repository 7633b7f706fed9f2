// The worksheet scanner on the XML shapes spreadsheet programs write and on broken or hostile parts.
#include "workbook/SheetXml.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumir;

namespace {

// Each cell as "A1 t=… s=… v=…" (v! when the value is not plain text), joined by "; ".
std::string Scan(std::string_view Xml, QString &Reason)
{
    // Collects every cell the scanner hands back, in the order it hands them, so a case's expected
    // string also fixes that order.
    std::string out;
    // The callback runs once per cell. The scanner's result says whether the part was accepted; on
    // refusal it fills Reason.
    const bool ok = ScanSheetXml(
        Xml,
        [&](const SheetXmlCell &c) {
            if (!out.empty())
                out += "; ";
            // Column and Row count from zero, so Column 1 and Row 1 print as "B2". One letter per
            // column is enough for these cases.
            out += char('A' + c.Column) + std::to_string(c.Row + 1);
            if (!c.Type.empty())
                out += " t=" + std::string(c.Type);
            // A negative Style stands for a cell with no s attribute, so nothing is printed for
            // it.
            if (c.Style >= 0)
                out += " s=" + std::to_string(c.Style);
            // When ValueIsPlain is false the text printed is raw, and "v!=" marks it. For example,
            // "&#49;" comes back unexpanded.
            if (c.Value)
                out += (c.ValueIsPlain ? " v=" : " v!=") + std::string(*c.Value);
            if (c.InlineText)
                out += " is";
        },
        Reason);
    // Cells gathered before a refusal are dropped, so a case expects either all its cells or just
    // "refused".
    return ok ? out : "refused";
}

} // namespace

TEST(SheetXml, CellsOfTheShapesProgramsWrite)
{
    // Each case pairs a part with the cell line it must give. A refused part also names a fragment
    // of the reason.
    const struct {
        const char *Name;
        std::string_view Xml;
        std::string Cells;
        const char16_t *Reason; // part of the reason when refused
    } cases[] = {
        {"plain", R"(<?xml version="1.0"?><worksheet xmlns="m"><sheetData><row r="2"><c r="B2" s="3"><v>12.5</v></c>)"
                  R"(<c r="C2" t="s"><v>0</v></c><c r="D2"><f>B2*2</f><v>25</v></c></row></sheetData></worksheet>)",
         "B2 s=3 v=12.5; C2 t=s v=0; D2 v=25", nullptr},
        {"prefixes and single quotes", R"(<x:worksheet xmlns:x='m'><x:sheetData><x:row r='1'><x:c r='A1' t='b'><x:v>1</x:v></x:c>)"
                                       R"(</x:row></x:sheetData></x:worksheet>)",
         "A1 t=b v=1", nullptr},
        {"no references: places follow", R"(<worksheet><sheetData><row r="3"><c><v>1</v></c><c/><c><v>3</v></c></row>)"
                                         R"(<row><c><v>4</v></c></row></sheetData></worksheet>)",
         "A3 v=1; B3; C3 v=3; A4 v=4", nullptr},
        {"inline text, comment, CDATA", R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a&lt;b</t></is></c>)"
                                        R"(<!-- <c r="Z9"><v>9</v></c> --><c r="B1"><v><![CDATA[7]]></v></c></row></sheetData></worksheet>)",
         "A1 t=inlineStr is; B1 v=7", nullptr},
        {"a reference in a value is not a number", R"(<worksheet><sheetData><row><c r="A1"><v>&#49;</v></c></row></sheetData></worksheet>)",
         "A1 v!=&#49;", nullptr},
        {"document type", R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaa">]><worksheet/>)", "refused", u"DTD"},
        {"cut short", R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)", "refused", u"гэмтсэн"},
        {"cut inside a tag", R"(<worksheet><sheetData><row r="1"><c r="A1)", "refused", u"гэмтсэн"},
        {"bad reference", R"(<worksheet><sheetData><row><c r="1A"><v>1</v></c></row></sheetData></worksheet>)", "refused",
         u"«1A» нүдний хаяг буруу"},
        {"an attribute without a value", R"(<worksheet><sheetData><row><c r><v>1</v></c></row></sheetData></worksheet>)",
         "refused", u"гэмтсэн"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QString reason;
        // The whole joined line is compared, so a missing, extra or reordered cell fails the case.
        EXPECT_EQ(Scan(c.Xml, reason), c.Cells);
        // Reason is checked only for refused cases; accepted cases carry nullptr.
        if (c.Reason) {
            EXPECT_TRUE(reason.contains(QString::fromUtf16(c.Reason))) << reason.toStdString();
        }
    }
}
