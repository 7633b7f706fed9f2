#pragma once
// The worksheet part of an .xlsx workbook, scanned for its cells. A sheet of the largest form holds some
// 200,000 cells in about 7 MB of XML, and a general XML reader spends most of an import's time on it; the
// cells need only a small part of XML, so this scanner reads exactly that: elements with their attributes
// (namespace prefixes dropped), comments, processing instructions and character data sections. A document
// type declaration is refused before anything after it is read, entity references are never expanded, and
// a part that ends before its root element does is damaged.

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace lumir {

struct SheetXmlCell {
    int Row = 0;    // from 0
    int Column = 0; // from 0
    std::string_view Type;          // the t attribute, empty when there is none
    int Style = -1;                 // the s attribute, -1 when there is none or it is not a number
    std::optional<std::string_view> Value; // the text of <v>; empty when there is none or it is empty
    bool ValueIsPlain = true;       // false when <v> held markup or references, so its text is not the value
    bool InlineText = false;        // the cell has <is>
    std::optional<std::string_view> InlineValue; // the first text of <is> (as written, references unexpanded)
};

// Character data as written in a part, its references (&amp; &#1052; ...) expanded, cut to Max characters.
QString XmlCharacters(std::string_view Text, qsizetype Max);

// Calls OnCell for every cell of the sheet part Xml (UTF-8) in document order. False, with a Mongolian
// reason (no file name, no full stop), when the part is damaged, declares a document type or a cell
// reference is not one.
bool ScanSheetXml(std::string_view Xml, const std::function<void(const SheetXmlCell &)> &OnCell, QString &Reason);

} // namespace lumir
