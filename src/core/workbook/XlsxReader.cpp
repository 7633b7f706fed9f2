// Office Open XML (.xlsx) workbooks: a zip archive (ZipArchive) of XML parts, the small ones (workbook,
// relationships, styles) read with QXmlStreamReader, the large sheet part with our own scanner (SheetXml).
// The import needs no text, so shared strings are read only for a preview: a cell's type attribute says it is
// text. A chart sheet (a tab with only a chart) is listed among the sheets but never read as cells.
// Dates are numbers too in this format; they are told apart by the number format their cell style names,
// as a spreadsheet program does when it shows them.
//
// A part that declares a document type is refused before anything in it is expanded: workbooks written by
// spreadsheet programs never have one, and it is the road to entity expansion. The shared texts' part is
// checked for one when the workbook is opened, so a workbook is refused alike whether its texts are read
// (a preview) or not (the import).
#include "BiffRecords.h"
#include "SheetXml.h"
#include "WorkbookReader.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace lumir {

namespace {

// Reads the next token; false at the end of the part, on a parse error or on a document type declaration
// (Refused is then set).
bool NextToken(QXmlStreamReader &Xml, bool &Refused)
{
    if (Xml.atEnd())
        return false;
    const QXmlStreamReader::TokenType token = Xml.readNext();
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
        Refused = true;
        return false;
    }
    return token != QXmlStreamReader::Invalid && token != QXmlStreamReader::EndDocument;
}

class XlsxWorkbook final : public WorkbookReader {
public:
    explicit XlsxWorkbook(QString Path) : m_path(std::move(Path)) {}

    bool Load(QString &Error)
    {
        Error.clear(); // a part's failure is told by Error, so it starts empty
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return Fail(Error, QStringLiteral("файлыг нээж чадсангүй"));
        m_bytes = file.read(WorkbookLimits::MaxFileBytes + 1);
        if (m_bytes.size() > WorkbookLimits::MaxFileBytes)
            return Fail(Error, QStringLiteral("файл 50 MiB-аас том байна"));
        // A password-protected workbook is an encrypted compound document, not a zip archive.
        if (m_bytes.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
            return Fail(Error, QStringLiteral("файл нууц үгээр хамгаалагдсан эсвэл .xlsx файл биш байна"));
        QString reason;
        if (!m_zip.Open(m_bytes, reason))
            return Fail(Error, reason);
        QString workbook = QStringLiteral("xl/workbook.xml");
        const QHash<QString, QString> root = Relationships(QStringLiteral("_rels/.rels"), QString(), Error);
        if (!Error.isEmpty())
            return false;
        for (auto it = root.cbegin(); it != root.cend(); ++it)
            if (it.key().startsWith(QLatin1String("type:")) && it.key().endsWith(QLatin1String("/officeDocument")))
                workbook = it.value();
        const QString folder = workbook.section(u'/', 0, -2);
        const QHash<QString, QString> links = Relationships(
            (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + workbook.section(u'/', -1) +
                QStringLiteral(".rels"),
            folder, Error);
        if (!Error.isEmpty())
            return false;
        QByteArray xml;
        if (!m_zip.Extract(workbook, xml, reason))
            return Fail(Error, reason);
        QXmlStreamReader r(xml);
        bool refused = false;
        while (NextToken(r, refused)) {
            if (r.isStartElement() && r.name() == QLatin1String("sheet")) {
                if (m_names.size() == WorkbookLimits::MaxSheets)
                    return Fail(Error,
                                QStringLiteral("ажлын номд %1-аас олон хуудас байна").arg(WorkbookLimits::MaxSheets));
                const QXmlStreamAttributes a = r.attributes();
                QString id;
                for (const QXmlStreamAttribute &x : a)
                    if (x.name() == QLatin1String("id"))
                        id = x.value().toString();
                m_names << a.value(QLatin1String("name")).toString();
                m_parts << links.value(id);
                m_charts.push_back(links.value(QStringLiteral("kind:") + id).endsWith(QLatin1String("/chartsheet")));
            }
        }
        if (!Finished(r, refused, workbook, Error))
            return false;
        for (auto it = links.cbegin(); it != links.cend(); ++it)
            if (it.key().startsWith(QLatin1String("type:")) && it.key().endsWith(QLatin1String("/sharedStrings")))
                m_sharedPart = it.value();
        if (!CheckSharedTextsProlog(Error))
            return false;
        for (auto it = links.cbegin(); it != links.cend(); ++it)
            if (it.key().startsWith(QLatin1String("type:")) && it.key().endsWith(QLatin1String("/styles")))
                return LoadStyles(it.value(), Error);
        return true;
    }

    QStringList SheetNames() const override { return m_names; }
    bool IsChartSheet(int Index) const override
    {
        return Index >= 0 && static_cast<std::size_t>(Index) < m_charts.size() &&
               m_charts[static_cast<std::size_t>(Index)];
    }

    bool ReadSheet(int Index, int MaxRows, int MaxColumns, std::vector<SheetCell> &Cells, QString &Error) override
    {
        SheetCellCollector collected(Cells);
        if (Index < 0 || Index >= m_names.size())
            return Fail(Error, QStringLiteral("%1-р хуудас алга").arg(Index + 1));
        if (IsChartSheet(Index))
            return Fail(Error, ChartSheetReason(m_names.at(Index)));
        QByteArray xml;
        QString reason;
        if (m_parts.at(Index).isEmpty() || !m_zip.Extract(m_parts.at(Index), xml, reason))
            return Fail(Error, reason.isEmpty()
                                   ? QStringLiteral("«%1» хуудасны хэсэг алга").arg(ShortForMessage(m_names.at(Index)))
                                   : reason);
        if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF")) // a UTF-16 part, allowed though rare
            xml = QStringDecoder(QStringDecoder::Utf16).decode(xml).operator QString().toUtf8();
        const bool texts = ReadTexts();
        if (texts && !LoadSharedTexts(Error))
            return false;
        const auto take = [&](const SheetXmlCell &c) {
            if (c.Row >= MaxRows || c.Column >= MaxColumns)
                return;
            SheetCell cell{c.Row, c.Column, CellKind::Blank, 0};
            std::optional<std::string_view> value = c.Value;
            if (value) {
                // An empty value (a formula never computed) is no value.
                const std::size_t first = value->find_first_not_of(" \t\r\n");
                const std::size_t last = value->find_last_not_of(" \t\r\n");
                value = first == std::string_view::npos ? std::nullopt
                                                        : std::optional(value->substr(first, last - first + 1));
            }
            const std::string_view type = c.Type;
            if (type == "s" || type == "str" || type == "inlineStr") {
                cell.Kind = (value || c.InlineText) ? CellKind::Text : CellKind::Blank;
                if (texts && type == "s" && value) {
                    int index = -1;
                    std::from_chars(value->data(), value->data() + value->size(), index);
                    cell.Text = m_sharedTexts.value(index);
                } else if (texts && type == "str" && value) {
                    cell.Text = XmlCharacters(*value, WorkbookLimits::MaxTextChars);
                } else if (texts && c.InlineValue) {
                    cell.Text = XmlCharacters(*c.InlineValue, WorkbookLimits::MaxTextChars);
                }
            } else if (type == "b") {
                cell.Kind = value ? CellKind::Boolean : CellKind::Blank;
                if (texts && value)
                    cell.Text = BooleanCellText(*value != "0");
            } else if (type == "e") {
                cell.Kind = value ? CellKind::Error : CellKind::Blank;
                if (texts && value)
                    cell.Text = XmlCharacters(*value, WorkbookLimits::MaxTextChars);
            } else if (type == "d") {
                cell.Kind = value ? CellKind::Date : CellKind::Blank;
            } else if (value) {
                double number = 0;
                const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), number);
                if (!c.ValueIsPlain || ec != std::errc() || end != value->data() + value->size() ||
                    !std::isfinite(number)) {
                    cell.Kind = CellKind::Error;
                } else if (c.Style >= 0 && static_cast<std::size_t>(c.Style) < m_dateStyles.size() &&
                           m_dateStyles[static_cast<std::size_t>(c.Style)]) {
                    cell.Kind = CellKind::Date;
                } else {
                    cell.Kind = CellKind::Number;
                    cell.Number = number;
                }
            }
            collected.Add(cell);
        };
        if (!ScanSheetXml(std::string_view(xml.constData(), static_cast<std::size_t>(xml.size())), take, reason)) {
            Cells.clear(); // a sheet is read whole or not at all
            return Fail(Error, QStringLiteral("«%1» хэсэг: %2").arg(ShortForMessage(m_parts.at(Index)), reason));
        }
        collected.Finish();
        return true;
    }

private:
    bool Fail(QString &Error, const QString &Reason) const
    {
        Error = WorkbookReadFailure(m_path, Reason);
        return false;
    }

    // Whether a small part was read to its end; the failure names the part and, for damage, the line.
    bool Finished(const QXmlStreamReader &Xml, bool Refused, const QString &Part, QString &Error) const
    {
        if (Refused)
            return Fail(
                Error, QStringLiteral("«%1» XML хэсэгт DTD буюу entity тодорхойлолт байна").arg(ShortForMessage(Part)));
        if (Xml.hasError())
            return Fail(Error, QStringLiteral("«%1» XML хэсэг гэмтсэн байна (%2-р мөр)")
                                   .arg(ShortForMessage(Part))
                                   .arg(Xml.lineNumber()));
        return true;
    }

    // The shared texts' part up to its first element: a document type declaration there is refused as in
    // every other part, also when the texts themselves are never read.
    bool CheckSharedTextsProlog(QString &Error) const
    {
        if (m_sharedPart.isEmpty() || !m_zip.Contains(m_sharedPart))
            return true;
        QByteArray xml;
        QString reason;
        if (!m_zip.Extract(m_sharedPart, xml, reason))
            return Fail(Error, reason);
        QXmlStreamReader r(xml);
        bool refused = false;
        while (NextToken(r, refused) && !r.isStartElement())
            continue; // the declarations before the root element
        return Finished(r, refused, m_sharedPart, Error);
    }

    // The relationships of a part: "Id" -> target part, "type:Type" -> target part and "kind:Id" -> Type. A
    // missing relationships part is no error (nothing is linked).
    QHash<QString, QString> Relationships(const QString &Part, const QString &Folder, QString &Error) const
    {
        QHash<QString, QString> links;
        if (!m_zip.Contains(Part))
            return links;
        QByteArray xml;
        QString reason;
        if (!m_zip.Extract(Part, xml, reason)) {
            Fail(Error, reason);
            return links;
        }
        QXmlStreamReader r(xml);
        bool refused = false;
        int count = 0;
        while (NextToken(r, refused)) {
            if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
                if (++count > WorkbookLimits::MaxRelationships) {
                    Fail(Error, QStringLiteral("«%1» хэсэгт %2-аас олон холбоос байна")
                                    .arg(ShortForMessage(Part))
                                    .arg(WorkbookLimits::MaxRelationships));
                    return {};
                }
                const QXmlStreamAttributes a = r.attributes();
                QString target = a.value(QLatin1String("Target")).toString();
                target = target.startsWith(u'/') ? target.mid(1)
                                                 : QDir::cleanPath((Folder.isEmpty() ? QString() : Folder + u'/') + target);
                links.insert(a.value(QLatin1String("Id")).toString(), target);
                links.insert(QStringLiteral("type:") + a.value(QLatin1String("Type")).toString(), target);
                links.insert(QStringLiteral("kind:") + a.value(QLatin1String("Id")).toString(),
                             a.value(QLatin1String("Type")).toString());
            }
        }
        Finished(r, refused, Part, Error);
        return links;
    }

    // The workbook's shared texts, each cut to what a preview shows, read the first time a sheet is read
    // with its texts. A workbook without them is no error.
    bool LoadSharedTexts(QString &Error)
    {
        if (m_sharedRead || m_sharedPart.isEmpty() || !m_zip.Contains(m_sharedPart))
            return true;
        m_sharedRead = true;
        QByteArray xml;
        QString reason;
        if (!m_zip.Extract(m_sharedPart, xml, reason))
            return Fail(Error, reason);
        QXmlStreamReader r(xml);
        bool refused = false, inPhonetic = false, inText = false;
        QString text;
        while (NextToken(r, refused) && m_sharedTexts.size() < WorkbookLimits::MaxSharedTexts) {
            if (r.isStartElement()) {
                if (r.name() == QLatin1String("si"))
                    text.clear();
                else if (r.name() == QLatin1String("rPh"))
                    inPhonetic = true;
                else if (r.name() == QLatin1String("t"))
                    inText = !inPhonetic;
            } else if (r.isCharacters() && inText && text.size() < WorkbookLimits::MaxTextChars) {
                text += r.text().left(WorkbookLimits::MaxTextChars - text.size());
            } else if (r.isEndElement()) {
                if (r.name() == QLatin1String("si"))
                    m_sharedTexts << text;
                else if (r.name() == QLatin1String("rPh"))
                    inPhonetic = false;
                else if (r.name() == QLatin1String("t"))
                    inText = false;
            }
        }
        if (m_sharedTexts.size() >= WorkbookLimits::MaxSharedTexts)
            return true;
        return Finished(r, refused, m_sharedPart, Error);
    }

    bool LoadStyles(const QString &Part, QString &Error)
    {
        QByteArray xml;
        QString reason;
        if (!m_zip.Contains(Part))
            return true;
        if (!m_zip.Extract(Part, xml, reason))
            return Fail(Error, reason);
        QHash<int, bool> customDate;
        QXmlStreamReader r(xml);
        bool refused = false, inCellXfs = false;
        while (NextToken(r, refused)) {
            if (r.isEndElement() && r.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (!r.isStartElement())
                continue;
            const QXmlStreamAttributes a = r.attributes();
            if (r.name() == QLatin1String("numFmt")) {
                customDate.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                  IsDateFormatCode(a.value(QLatin1String("formatCode"))));
            } else if (r.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && r.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                m_dateStyles.push_back(customDate.contains(id) ? customDate.value(id) : IsBuiltInDateFormat(id));
            }
        }
        return Finished(r, refused, Part, Error);
    }

    QString m_path;
    QByteArray m_bytes;
    ZipArchive m_zip;
    QStringList m_names;
    QStringList m_parts;             // the zip entry of each sheet
    std::vector<bool> m_charts;      // by sheet: a chart sheet
    std::vector<bool> m_dateStyles;  // by cell style index: the style's number format shows dates
    QString m_sharedPart;            // the shared texts' zip entry, if the workbook has one
    QStringList m_sharedTexts;
    bool m_sharedRead = false;
};

} // namespace

std::unique_ptr<WorkbookReader> OpenXlsxWorkbook(const QString &Path, QString &Error)
{
    if (!CheckWorkbookFile(Path, Error))
        return nullptr;
    auto book = std::make_unique<XlsxWorkbook>(Path);
    if (!book->Load(Error))
        return nullptr;
    return book;
}

} // namespace lumir
