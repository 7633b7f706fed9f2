/*
 * Writes one sheet of an .xlsx workbook through libxlsxwriter in constant-memory mode, so rows
 * must go out top to bottom. A caller builds an XlsxWriter, calls WriteCaptions once, then for
 * each data row calls NextRow followed by one Text, Number or Empty per column, and ends with
 * Close. The first failure is kept in m_error. Once m_error is set, every later write is skipped.
 * Close then frees the workbook without writing it.
 */
#include "XlsxWriter.h"

#include "foundation/NolCore.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <xlsxwriter.h>

namespace lumir {

void XlsxWriter::Release::operator()(lxw_workbook *Workbook) const
{
    // A workbook given up before Close(): freed without writing anything.
    lxw_workbook_free(Workbook);
}

QString XmlSafeText(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        // A high surrogate followed by a low one is a valid pair, so both units are copied and the
        // loop steps past the second.
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            out += Text[i];
            out += Text[++i];
            continue;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || QChar::isSurrogate(c) || c == 0xFFFE ||
            c == 0xFFFF)
            continue;
        out += Text[i];
    }
    return out;
}

XlsxWriter::XlsxWriter(const QString &Path, const QString &SheetName) : m_path(Path), m_file(Path)
{
    if (!m_file.Ok()) {
        Fail(m_file.Reason());
        return;
    }
    lxw_workbook_options options{};
    // Constant memory writes each row out once a later row is begun, which is why every method
    // here writes rows in ascending order.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_FALSE;
#ifdef Q_OS_WIN
    // The library (built with its wide-path patch) takes UTF-8 names on Windows; its temporary files go to
    // the user's temporary folder, whatever script that folder's name is in.
    const QByteArray file = m_file.Path().toUtf8();
    QByteArray temporaryFolder = QDir::toNativeSeparators(QDir::tempPath()).toUtf8();
    options.tmpdir = temporaryFolder.data();
#else
    const QByteArray file = QFile::encodeName(m_file.Path());
#endif
    m_book.reset(workbook_new_opt(file.constData(), &options));
    if (!m_book) {
        // The library gives no reason here, so the message names only the path.
        Fail(QString());
        return;
    }
    // The name is cut to 31 characters after unsafe characters are removed. An empty result passes
    // null, so the library picks its default sheet name.
    const QByteArray name = XmlSafeText(SheetName).left(31).toUtf8();
    m_sheet = workbook_add_worksheet(m_book.get(), name.isEmpty() ? nullptr : name.constData());
    if (!m_sheet) {
        Fail(QString());
        return;
    }
    m_captionFormat = workbook_add_format(m_book.get());
    format_set_bold(m_captionFormat);
    format_set_text_wrap(m_captionFormat);
    format_set_align(m_captionFormat, LXW_ALIGN_CENTER);
    format_set_align(m_captionFormat, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(m_captionFormat, LXW_BORDER_THIN);
}

XlsxWriter::~XlsxWriter() = default;

void XlsxWriter::Fail(const QString &Detail)
{
    // Only the first failure is kept, so a cascade of later errors cannot hide its cause.
    if (!m_error.isEmpty())
        return;
    m_error = QStringLiteral("Excel файл бичиж чадсангүй: ") + m_path;
    if (!Detail.isEmpty())
        m_error += QStringLiteral(" (") + Detail + QLatin1Char(')');
}

bool XlsxWriter::Check(int Result)
{
    // Records the library's own wording for a failed result and returns whether the writer is
    // still usable.
    if (Result != LXW_NO_ERROR)
        Fail(QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(Result))));
    return Ok();
}

bool XlsxWriter::WriteCaptions(const std::vector<Column> &Columns, int FrozenColumns)
{
    // Captions are written only once. A second call, or a call after a failure, changes nothing.
    if (!Ok() || m_row >= 0)
        return Ok();
    const int n = int(Columns.size());
    for (int c = 0; c < n && Ok(); ++c)
        if (Columns[c].Width > 0)
            Check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), Columns[c].Width, nullptr));
    // Rows go out in order (constant memory): first the bands, a band spanning the run of adjacent
    // columns that name it, and the captions of columns without a band; then the lower captions.
    for (int c = 0; c < n && Ok();) {
        const QString &band = Columns[c].Band;
        int last = c;
        // Gathers the run of adjacent columns that share a non-empty band. With bands "", "X",
        // "X", "", columns 1 and 2 merge under "X" in row 0, and columns 0 and 3 show their own
        // captions.
        while (!band.isEmpty() && last + 1 < n && Columns[last + 1].Band == band)
            ++last;
        const QByteArray text = XmlSafeText(band.isEmpty() ? Columns[c].Caption : band).toUtf8();
        if (last > c)
            Check(worksheet_merge_range(m_sheet, 0, lxw_col_t(c), 0, lxw_col_t(last), text.constData(),
                                        m_captionFormat));
        else
            Check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), text.constData(), m_captionFormat));
        c = last + 1;
    }
    // Row 1 holds the captions under a band, and a formatted blank where a column has none.
    for (int c = 0; c < n && Ok(); ++c) {
        if (Columns[c].Band.isEmpty()) {
            Check(worksheet_write_blank(m_sheet, 1, lxw_col_t(c), m_captionFormat));
            continue;
        }
        const QByteArray text = XmlSafeText(Columns[c].Caption).toUtf8();
        Check(worksheet_write_string(m_sheet, 1, lxw_col_t(c), text.constData(), m_captionFormat));
    }
    // A column without a band has its caption over both rows. The range is only recorded here: its cells
    // were written above, and the library ignores writes into rows it has already flushed.
    for (int c = 0; c < n && Ok(); ++c)
        if (Columns[c].Band.isEmpty()) {
            const QByteArray text = XmlSafeText(Columns[c].Caption).toUtf8();
            Check(worksheet_merge_range(m_sheet, 0, lxw_col_t(c), 1, lxw_col_t(c), text.constData(),
                                        m_captionFormat));
        }
    // Row 2 holds each column's number, or a formatted blank when the number is not positive.
    for (int c = 0; c < n && Ok(); ++c) {
        if (Columns[c].Number > 0)
            Check(worksheet_write_number(m_sheet, 2, lxw_col_t(c), Columns[c].Number, m_captionFormat));
        else
            Check(worksheet_write_blank(m_sheet, 2, lxw_col_t(c), m_captionFormat));
    }
    if (Ok())
        worksheet_freeze_panes(m_sheet, CaptionRows, lxw_col_t(qMax(0, FrozenColumns)));
    // NextRow raises m_row first, so the first data row lands at CaptionRows, just under the
    // frozen captions.
    m_row = CaptionRows - 1;
    return Ok();
}

void XlsxWriter::NextRow()
{
    ++m_row;
    m_column = 0;
}

void XlsxWriter::Text(const QString &Value)
{
    // An empty text writes nothing, but the column still advances so later values keep their
    // places.
    if (Ok() && !Value.isEmpty()) {
        const QByteArray text = XmlSafeText(Value).toUtf8();
        Check(worksheet_write_string(m_sheet, lxw_row_t(qMax(m_row, 0)), lxw_col_t(m_column), text.constData(),
                                     nullptr));
    }
    ++m_column;
}

void XlsxWriter::Number(double Value)
{
    // NaN and infinities cannot be stored as numbers, so they fail the whole workbook rather than
    // being written.
    if (Ok() && !std::isfinite(Value))
        Fail(QStringLiteral("тоо хэт их эсвэл тодорхойгүй"));
    if (Ok())
        Check(worksheet_write_number(m_sheet, lxw_row_t(qMax(m_row, 0)), lxw_col_t(m_column), Value, nullptr));
    ++m_column;
}

void XlsxWriter::Empty() { ++m_column; }

bool XlsxWriter::Close()
{
    if (!m_book)
        return Ok();
    // A failed workbook is freed through Release, so no partial file is written and m_file is
    // never committed.
    if (!Ok()) {
        m_book.reset();
        return false;
    }
    // workbook_close frees the workbook whether it succeeds or not, so ownership is given up
    // first. m_file is committed only after a successful close.
    const lxw_error result = workbook_close(m_book.release());
    if (result != LXW_NO_ERROR)
        Fail(QString::fromUtf8(lxw_strerror(result)));
    else if (!m_file.Commit())
        Fail(m_file.Reason());
    return Ok();
}

QString WorkbookFileName(const QString &Name)
{
    const QString trimmed = TextTrim(Name);
    if (trimmed.isEmpty())
        return {};
    // The extension test ignores case: "Report.XLSX" is kept as given, and "Report" becomes
    // "Report.xlsx".
    if (trimmed.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return trimmed;
    return trimmed + QStringLiteral(".xlsx");
}

// Turns a title into a file name. For example, " a/b. " becomes "a_b.xlsx", and a title of dots
// alone becomes an empty name.
QString SuggestedWorkbookName(const QString &Title)
{
    QString name;
    name.reserve(Title.size());
    for (const QChar c : Title) {
        if (c.isSpace())
            name += QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c))
            name += QLatin1Char('_');
        else
            name += c;
    }
    // A name ending in a dot or a blank is not kept as given everywhere; one of dots alone means a folder.
    while (!name.isEmpty() && (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char('.')))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('.')))
        name.chop(1);
    return WorkbookFileName(name);
}

} // namespace lumir
