// Excel 97-2003 (.xls) workbooks, read through FreeXL. FreeXL parses the whole workbook when it opens it and
// answers cells by row and column afterwards; it already tells date-formatted numbers apart (as date texts)
// and gives a formula cell the value the file stored with it.
#include "WorkbookReader.h"

#include <QFile>

#include <algorithm>

#include <freexl.h>

namespace lumir {

namespace {

QString FreeXlReason(int Code)
{
    switch (Code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("файл олдсонгүй");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("санах ой хүрэлцсэнгүй");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("Excel 97-2003 (.xls) файл биш байна");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("файлд Excel ажлын ном алга");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("файл ноцтой гэмтсэн байна");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("файлын үсгийн кодыг танисангүй");
    default:
        return QStringLiteral("файл гэмтсэн эсвэл дутуу байна (FreeXL %1)").arg(Code);
    }
}

class XlsWorkbook final : public WorkbookReader {
public:
    XlsWorkbook(QString Path, const void *Handle) : m_path(std::move(Path)), m_handle(Handle) {}
    ~XlsWorkbook() override { freexl_close(m_handle); }
    XlsWorkbook(const XlsWorkbook &) = delete;
    XlsWorkbook &operator=(const XlsWorkbook &) = delete;

    bool LoadNames(QString &Error)
    {
        unsigned int count = 0;
        if (const int rc = freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count); rc != FREEXL_OK) {
            Error = WorkbookReadFailure(m_path, FreeXlReason(rc));
            return false;
        }
        for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
            const char *name = nullptr;
            if (const int rc = freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name);
                rc != FREEXL_OK) {
                Error = WorkbookReadFailure(m_path, FreeXlReason(rc));
                return false;
            }
            m_names << QString::fromUtf8(name ? name : "");
        }
        return true;
    }

    QStringList SheetNames() const override { return m_names; }

    bool ReadSheet(int Index, int MaxRows, int MaxColumns, std::vector<SheetCell> &Cells, QString &Error) override
    {
        Cells.clear();
        if (Index < 0 || Index >= m_names.size()) {
            Error = WorkbookReadFailure(m_path, QStringLiteral("%1-р хуудас алга").arg(Index + 1));
            return false;
        }
        unsigned int rows = 0;
        unsigned short columns = 0;
        int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(Index));
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
        if (rc != FREEXL_OK) {
            Error = WorkbookReadFailure(m_path, FreeXlReason(rc));
            return false;
        }
        const unsigned int lastRow = std::min<unsigned int>(rows, static_cast<unsigned int>(std::max(MaxRows, 0)));
        const unsigned int lastColumn =
            std::min<unsigned int>(columns, static_cast<unsigned int>(std::max(MaxColumns, 0)));
        for (unsigned int r = 0; r < lastRow; ++r) {
            for (unsigned int c = 0; c < lastColumn; ++c) {
                FreeXL_CellValue value{};
                rc = freexl_get_cell_value(m_handle, r, static_cast<unsigned short>(c), &value);
                if (rc != FREEXL_OK) {
                    Cells.clear();
                    Error = WorkbookReadFailure(m_path, FreeXlReason(rc));
                    return false;
                }
                SheetCell cell{static_cast<int>(r), static_cast<int>(c), CellKind::Blank, 0};
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.Kind = CellKind::Number;
                    cell.Number = value.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.Kind = CellKind::Number;
                    cell.Number = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.Kind = CellKind::Text;
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.Kind = CellKind::Date;
                    break;
                default:
                    continue; // blank: nothing to hand on
                }
                Cells.push_back(cell);
            }
        }
        return true;
    }

private:
    QString m_path;
    const void *m_handle;
    QStringList m_names;
};

} // namespace

std::unique_ptr<WorkbookReader> OpenXlsWorkbook(const QString &Path, QString &Error)
{
    if (!CheckWorkbookFile(Path, Error))
        return nullptr;
    const void *handle = nullptr;
    const QByteArray name = QFile::encodeName(Path);
    const int rc = freexl_open(name.constData(), &handle);
    if (rc != FREEXL_OK) {
        freexl_close(handle); // FreeXL wants its handle closed after a failed open too
        Error = WorkbookReadFailure(Path, FreeXlReason(rc));
        return nullptr;
    }
    auto book = std::make_unique<XlsWorkbook>(Path, handle);
    unsigned int password = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
        Error = WorkbookReadFailure(Path, QStringLiteral("файл нууц үгээр хамгаалагдсан байна"));
        return nullptr;
    }
    if (!book->LoadNames(Error))
        return nullptr;
    return book;
}

} // namespace lumir
