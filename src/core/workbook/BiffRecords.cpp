// See BiffRecords.h. The container is the compound file format (header, sector allocation table with its
// extension, directory, the mini stream for small streams); the records are those of BIFF5 and BIFF8.
#include "BiffRecords.h"
#include "LittleEndian.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace lumir {

namespace {

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;

using le::U16;
using le::U32;

// The BOF that begins a substream, in the record types of every BIFF version.
bool IsBof(quint16 Type) { return Type == 0x0809 || Type == 0x0409 || Type == 0x0209 || Type == 0x0009; }

double F64(const char *P)
{
    double d;
    std::memcpy(&d, P, sizeof d);
    return d;
}

QString Damaged() { return QStringLiteral("файл гэмтсэн эсвэл дутуу байна"); }

// Excel 2.x-4.0 wrote the records of BIFF2, BIFF3 and BIFF4 as the whole file, with no compound container,
// beginning with their BOF (0x0009, 0x0209, 0x0409); their cells are laid out otherwise and are not read
// here. Such a file is told apart from a damaged one, so that the unit knows to save it again.
bool IsOldBiffFile(const QByteArray &File)
{
    if (File.size() < 8)
        return false;
    const quint16 type = U16(File.constData()), length = U16(File.constData() + 2);
    return (type == 0x0009 || type == 0x0209 || type == 0x0409) && length >= 4 && length <= 16;
}
QString TooOld()
{
    return QStringLiteral("файл Excel 2.x-4.0-ийн хэт хуучин хэлбэртэй (BIFF2-BIFF4) байна; Excel 97-2003 (.xls) "
                          "эсвэл .xlsx хэлбэрээр хадгалаад дахин оруулна уу");
}

class CompoundFile {
public:
    enum class Read : std::uint8_t { Found, Missing, Damaged };

    explicit CompoundFile(const QByteArray &Data) : m_data(Data) {}

    bool Open()
    {
        if (m_data.size() < 512 || !m_data.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
            return false;
        const char *h = m_data.constData();
        const quint16 shift = U16(h + 0x1E), miniShift = U16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return false;
        m_sector = 1U << shift;
        m_sectors = static_cast<quint32>((m_data.size() - 512 + m_sector - 1) / m_sector);
        // Some programs end the file with the last byte of its last stream, short of the sector's end.
        // Spreadsheet programs read such files, the missing bytes as zeros; a sector wholly past the end
        // still makes its chain damaged.
        if (const qsizetype whole = 512 + static_cast<qsizetype>(m_sectors) * m_sector; whole > m_data.size())
            m_data.append(QByteArray(whole - m_data.size(), '\0'));
        m_cutoff = U32(h + 0x38);
        // The allocation table's sectors: 109 in the header, the rest in a chain of extension sectors.
        std::vector<quint32> fatSectors;
        const quint32 fatCount = U32(h + 0x2C);
        if (fatCount > m_sectors)
            return false;
        for (quint32 i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(h + 0x4C + 4 * i));
        quint32 difat = U32(h + 0x44);
        for (quint32 guard = 0; fatSectors.size() < fatCount; ++guard) {
            const char *s = Sector(difat);
            if (!s || guard > m_sectors)
                return false;
            const quint32 perSector = m_sector / 4 - 1;
            for (quint32 i = 0; i < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(U32(s + 4 * i));
            difat = U32(s + 4 * perSector);
        }
        for (quint32 f : fatSectors) {
            const char *s = Sector(f);
            if (!s)
                return false;
            for (quint32 i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(U32(s + 4 * i));
        }
        QByteArray directory;
        if (!Chain(U32(h + 0x30), m_fat, directory, std::nullopt))
            return false;
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            const char *e = directory.constData() + at;
            Entry entry;
            const quint16 nameBytes = std::min<quint16>(U16(e + 0x40), 64);
            entry.Name = QString::fromUtf16(reinterpret_cast<const char16_t *>(e), std::max(nameBytes / 2 - 1, 0));
            entry.Type = static_cast<quint8>(e[0x42]);
            entry.Start = U32(e + 0x74);
            entry.Size = U32(e + 0x78);
            m_entries.push_back(entry);
        }
        if (m_entries.empty() || m_entries[0].Type != 5)
            return false;
        // Small streams live in the mini stream (the root entry's chain), allocated by the mini table.
        QByteArray miniFat;
        if (U32(h + 0x40) > 0 && !Chain(U32(h + 0x3C), m_fat, miniFat, std::nullopt))
            return false;
        for (qsizetype at = 0; at + 4 <= miniFat.size(); at += 4)
            m_miniFat.push_back(U32(miniFat.constData() + at));
        return Chain(m_entries[0].Start, m_fat, m_mini, m_entries[0].Size);
    }

    bool HasStream(const QString &Name) const
    {
        return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
            return e.Type == 2 && e.Name.compare(Name, Qt::CaseInsensitive) == 0;
        });
    }

    // The stream named Name (case does not matter).
    Read Stream(const QString &Name, QByteArray &Out) const
    {
        for (const Entry &e : m_entries) {
            if (e.Type != 2 || e.Name.compare(Name, Qt::CaseInsensitive) != 0)
                continue;
            const bool read = e.Size < m_cutoff ? MiniChain(e.Start, e.Size, Out) : Chain(e.Start, m_fat, Out, e.Size);
            return read ? Read::Found : Read::Damaged;
        }
        return Read::Missing;
    }

private:
    struct Entry {
        QString Name;
        quint8 Type = 0;
        quint32 Start = 0;
        quint32 Size = 0;
    };

    const char *Sector(quint32 Index) const
    {
        if (Index >= m_sectors)
            return nullptr;
        const qint64 at = 512 + static_cast<qint64>(Index) * m_sector;
        return at + m_sector <= m_data.size() ? m_data.constData() + at : nullptr;
    }

    bool Chain(quint32 Start, const std::vector<quint32> &Table, QByteArray &Out,
               std::optional<quint32> Size) const
    {
        Out.clear();
        // A chain that comes back to a sector would repeat its bytes: the stream is damaged, not longer.
        std::vector<bool> seen(m_sectors);
        for (quint32 s = Start; s != EndOfChain; s = Table[s]) {
            if (Size && static_cast<quint64>(Out.size()) >= *Size)
                break;
            const char *p = Sector(s);
            if (!p || s >= Table.size() || seen[s])
                return false;
            seen[s] = true;
            Out.append(p, m_sector);
        }
        if (Size) {
            if (static_cast<quint64>(Out.size()) < *Size)
                return false;
            Out.truncate(static_cast<qsizetype>(*Size));
        }
        return true;
    }

    bool MiniChain(quint32 Start, quint32 Size, QByteArray &Out) const
    {
        Out.clear();
        quint32 s = Start;
        const quint32 count = static_cast<quint32>(m_miniFat.size());
        std::vector<bool> seen(count);
        while (static_cast<quint64>(Out.size()) < Size) {
            if (s == EndOfChain || s == FreeSector || s >= count || seen[s] ||
                static_cast<qint64>(s) * 64 + 64 > m_mini.size())
                return false;
            seen[s] = true;
            Out.append(m_mini.constData() + static_cast<qsizetype>(s) * 64, 64);
            s = m_miniFat[s];
        }
        Out.truncate(static_cast<qsizetype>(Size));
        return true;
    }

    QByteArray m_data;
    quint32 m_sector = 512;
    quint32 m_sectors = 0;
    quint32 m_cutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_mini;
};

// A string of BIFF8 (a 16-bit count, or an 8-bit one for a ShortCount string such as a sheet name, then a
// flags byte) or the byte string of BIFF5 (8-bit count) at P, within End.
QString RecordString(const char *P, const char *End, bool Biff8, bool ShortCount = false)
{
    if (!Biff8) {
        if (P >= End)
            return {};
        const int n = std::min<int>(static_cast<unsigned char>(*P), static_cast<int>(End - P - 1));
        return QString::fromLatin1(P + 1, n);
    }
    const int countBytes = ShortCount ? 1 : 2;
    if (End - P < countBytes + 1)
        return {};
    const int n = ShortCount ? static_cast<unsigned char>(P[0]) : U16(P);
    const bool wide = (static_cast<unsigned char>(P[countBytes]) & 1) != 0;
    const char *s = P + countBytes + 1;
    const qsizetype room = End - s;
    if (wide)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(s), std::min<qsizetype>(n, room / 2));
    return QString::fromLatin1(s, std::min<qsizetype>(n, room));
}

} // namespace

bool IsBuiltInDateFormat(int Id)
{
    return (Id >= 14 && Id <= 22) || (Id >= 27 && Id <= 36) || (Id >= 45 && Id <= 47) || (Id >= 50 && Id <= 58);
}

bool IsDateFormatCode(QStringView Code)
{
    bool quoted = false;
    for (qsizetype i = 0; i < Code.size(); ++i) {
        const QChar c = Code[i];
        if (quoted) {
            quoted = c != u'"';
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal (or padding)
        } else if (c == u'[') {
            // Colours and conditions are skipped; [h], [mm], [ss] are elapsed time.
            const qsizetype close = Code.indexOf(u']', i);
            if (close < 0)
                return false;
            const QStringView inner = Code.mid(i + 1, close - i - 1);
            if (!inner.isEmpty() && QStringLiteral("hHmMsS").contains(inner[0]) &&
                std::all_of(inner.begin(), inner.end(), [&](QChar x) { return x.toLower() == inner[0].toLower(); }))
                return true;
            i = close;
        } else if (QStringLiteral("dDmMyYhHsS").contains(c)) {
            return true;
        }
    }
    return false;
}

namespace {

// An RK number: a 30-bit integer or the high 30 bits of a double, perhaps divided by 100.
double RkNumber(quint32 Rk)
{
    double d;
    if (Rk & 0x02) {
        d = static_cast<double>(static_cast<qint32>(Rk) >> 2);
    } else {
        const quint64 bits = static_cast<quint64>(Rk & 0xFFFFFFFCU) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return (Rk & 0x01) ? d / 100 : d;
}

} // namespace

bool BiffWorkbook::Open(const QByteArray &File, QString &Reason)
{
    m_names.clear();
    m_offsets.clear();
    m_charts.clear();
    m_xfDates.clear();
    m_sstParts.clear();
    m_sharedTexts.clear();
    m_sharedTextsRead = false;
    CompoundFile cfb(File);
    if (!cfb.Open()) {
        Reason = IsOldBiffFile(File) ? TooOld() : QStringLiteral("Excel 97-2003 (.xls) файл биш эсвэл гэмтсэн байна");
        return false;
    }
    CompoundFile::Read read = cfb.Stream(QStringLiteral("Workbook"), m_book);
    if (read == CompoundFile::Read::Missing)
        read = cfb.Stream(QStringLiteral("Book"), m_book);
    if (read == CompoundFile::Read::Damaged) {
        Reason = Damaged();
        return false;
    }
    if (read == CompoundFile::Read::Missing) {
        Reason = cfb.HasStream(QStringLiteral("EncryptedPackage"))
                     ? QStringLiteral("файл нууц үгээр хамгаалагдсан байна")
                     : QStringLiteral("файлд Excel ажлын ном алга");
        return false;
    }
    const char *base = m_book.constData();
    const qsizetype size = m_book.size();
    bool biff8 = true;
    QHash<int, bool> dateFormats; // the workbook's own number formats
    std::vector<int> xfFormats;   // the number format of each cell format
    // The workbook globals: formats, cell formats and where each worksheet's records begin.
    qsizetype at = 0;
    bool ended = false;
    bool inSst = false;
    for (bool first = true; at + 4 <= size; first = false) {
        const quint16 type = U16(base + at), length = U16(base + at + 2);
        const char *data = base + at + 4;
        if (at + 4 + length > size)
            break;
        at += 4 + length;
        // The shared texts: the SST record and the CONTINUE records right after it.
        if (type == 0x00FC && m_sstParts.empty())
            m_sstParts.emplace_back(data - base, length);
        else if (type == 0x003C && inSst)
            m_sstParts.emplace_back(data - base, length);
        inSst = !m_sstParts.empty() && (type == 0x00FC || (type == 0x003C && inSst));
        if (first) {
            if (!IsBof(type) || length < 4) {
                Reason = Damaged();
                return false;
            }
            if (type != 0x0809) { // a BIFF2-BIFF4 stream put in a container
                Reason = TooOld();
                return false;
            }
            biff8 = U16(data) >= 0x0600;
            m_biff8 = biff8;
        } else if (type == 0x000A) { // EOF of the globals
            ended = true;
            break;
        } else if (type == 0x002F) { // FILEPASS
            Reason = QStringLiteral("файл нууц үгээр хамгаалагдсан байна");
            return false;
        } else if (type == 0x041E && length >= 3) { // FORMAT
            dateFormats.insert(U16(data), IsDateFormatCode(RecordString(data + 2, data + length, biff8)));
        } else if (type == 0x00E0 && length >= 4) { // XF
            xfFormats.push_back(U16(data + 2));
        } else if (type == 0x0085 && length >= 8) { // BOUNDSHEET: worksheets, and chart sheets to list them
            const auto kind = static_cast<unsigned char>(data[5]);
            if (kind == 0 || kind == 2) {
                if (m_names.size() == WorkbookLimits::MaxSheets) {
                    Reason = QStringLiteral("ажлын номд %1-аас олон хуудас байна").arg(WorkbookLimits::MaxSheets);
                    return false;
                }
                m_names << RecordString(data + 6, data + length, biff8, true);
                m_offsets.push_back(U32(data));
                m_charts.push_back(kind == 2);
            }
        }
    }
    if (!ended) {
        Reason = Damaged();
        return false;
    }
    for (int id : xfFormats)
        m_xfDates.push_back(dateFormats.contains(id) ? dateFormats.value(id) : IsBuiltInDateFormat(id));
    return true;
}

namespace {

// The bytes of a record and its CONTINUE records read as one run. A text's characters that go on in the next
// record start there with a flags byte of their own, which says whether they are one or two bytes wide.
class ContinuedBytes {
public:
    ContinuedBytes(const char *Base, const std::vector<std::pair<qsizetype, qsizetype>> &Parts)
        : m_base(Base), m_parts(Parts)
    {
    }
    bool AtEnd()
    {
        while (m_part < m_parts.size() && m_at >= m_parts[m_part].second) {
            ++m_part;
            m_at = 0;
        }
        return m_part >= m_parts.size();
    }
    bool Byte(quint8 &Value)
    {
        if (AtEnd())
            return false;
        Value = static_cast<quint8>(m_base[m_parts[m_part].first + m_at++]);
        return true;
    }
    bool Word(quint32 &Value, int Bytes)
    {
        Value = 0;
        for (int i = 0; i < Bytes; ++i) {
            quint8 b = 0;
            if (!Byte(b))
                return false;
            Value |= quint32(b) << (8 * i);
        }
        return true;
    }
    bool Skip(quint32 Count)
    {
        for (; Count > 0; --Count) {
            quint8 b;
            if (!Byte(b))
                return false;
        }
        return true;
    }
    // Count characters, Wide or not, keeping the first Keep of them.
    bool Characters(quint32 Count, bool Wide, int Keep, QString &Text)
    {
        while (Count > 0) {
            if (m_part < m_parts.size() && m_at >= m_parts[m_part].second) {
                // The text goes on in the next record, which begins with its own flags byte.
                quint8 flags = 0;
                if (AtEnd() || !Byte(flags))
                    return false;
                Wide = (flags & 1) != 0;
            }
            if (AtEnd())
                return false;
            const qsizetype room = m_parts[m_part].second - m_at;
            const quint32 here = std::min<quint32>(Count, quint32(Wide ? room / 2 : room));
            if (here == 0)
                return false;
            const char *p = m_base + m_parts[m_part].first + m_at;
            const qsizetype keep = std::min<qsizetype>(here, std::max<qsizetype>(0, Keep - Text.size()));
            if (keep > 0)
                Text += Wide ? QString::fromUtf16(reinterpret_cast<const char16_t *>(p), keep)
                             : QString::fromLatin1(p, keep);
            m_at += Wide ? 2 * here : here;
            Count -= here;
        }
        return true;
    }

private:
    const char *m_base;
    const std::vector<std::pair<qsizetype, qsizetype>> &m_parts;
    std::size_t m_part = 0;
    qsizetype m_at = 0;
};

} // namespace

void BiffWorkbook::ReadSharedTexts() const
{
    if (m_sharedTextsRead)
        return;
    m_sharedTextsRead = true;
    ContinuedBytes bytes(m_book.constData(), m_sstParts);
    quint32 total = 0, unique = 0;
    if (!m_biff8 || !bytes.Word(total, 4) || !bytes.Word(unique, 4))
        return;
    // A damaged table ends the texts where it breaks; the cells keep their kind, their texts stay empty.
    for (quint32 i = 0; i < unique && m_sharedTexts.size() < WorkbookLimits::MaxSharedTexts; ++i) {
        quint32 count = 0, runs = 0, extra = 0;
        quint8 flags = 0;
        if (!bytes.Word(count, 2) || !bytes.Byte(flags))
            return;
        if ((flags & 0x08) && !bytes.Word(runs, 2))
            return;
        if ((flags & 0x04) && !bytes.Word(extra, 4))
            return;
        QString text;
        if (!bytes.Characters(count, (flags & 1) != 0, WorkbookLimits::MaxTextChars, text) ||
            !bytes.Skip(4 * runs) || !bytes.Skip(extra))
            return;
        m_sharedTexts << text;
    }
}

bool BiffWorkbook::ReadSheet(int Index, int MaxRows, int MaxColumns, std::vector<SheetCell> &Cells,
                             QString &Reason, bool Texts) const
{
    SheetCellCollector collected(Cells);
    if (Index < 0 || static_cast<std::size_t>(Index) >= m_offsets.size()) {
        Reason = QStringLiteral("%1-р хуудас алга").arg(Index + 1);
        return false;
    }
    if (m_charts[static_cast<std::size_t>(Index)]) {
        Reason = ChartSheetReason(m_names.at(Index));
        return false;
    }
    const char *base = m_book.constData();
    const qsizetype size = m_book.size();
    const auto isDate = [&](quint16 Xf) { return Xf < m_xfDates.size() && m_xfDates[Xf]; };
    const auto number = [&](int Row, int Column, quint16 Xf, double Value) {
        if (Row >= MaxRows || Column >= MaxColumns)
            return;
        if (!std::isfinite(Value))
            collected.Add({Row, Column, CellKind::Error, 0});
        else if (isDate(Xf))
            collected.Add({Row, Column, CellKind::Date, 0});
        else
            collected.Add({Row, Column, CellKind::Number, Value});
    };
    const auto other = [&](int Row, int Column, CellKind Kind, const QString &Text = QString()) {
        if (Row < MaxRows && Column < MaxColumns)
            collected.Add({Row, Column, Kind, 0, Text.left(WorkbookLimits::MaxTextChars)});
    };
    if (Texts)
        ReadSharedTexts();
    const auto inView = [&](const char *Data) { return U16(Data) < MaxRows && U16(Data + 2) < MaxColumns; };
    // A formula whose value is a text stores the text in the STRING record that follows it.
    int textRow = -1, textColumn = -1;
    qsizetype p = m_offsets[static_cast<std::size_t>(Index)];
    // A chart or other object inside the sheet brings its own BOF ... EOF, whose records (a chart's cached
    // series values are NUMBER records) are not cells of the sheet; the sheet goes on after it.
    int depth = 0;
    bool ended = false;
    while (p + 4 <= size) {
        const quint16 type = U16(base + p), length = U16(base + p + 2);
        const char *data = base + p + 4;
        if (p + 4 + length > size)
            break;
        p += 4 + length;
        if (depth == 0) {
            // The place the workbook gives must hold a worksheet's BOF, not another substream's or no BOF.
            if (!IsBof(type) || length < 4 || U16(data + 2) != 0x0010)
                break;
            depth = 1;
            continue;
        }
        if (IsBof(type)) {
            ++depth;
            continue;
        }
        if (type == 0x000A) {
            if (--depth > 0)
                continue;
            ended = true;
            break;
        }
        if (depth > 1)
            continue;
        if (textRow >= 0) {
            other(textRow, textColumn, CellKind::Text,
                  type == 0x0207 && Texts ? RecordString(data, data + length, m_biff8) : QString());
            textRow = textColumn = -1;
        }
        switch (type) {
        case 0x0203: // NUMBER
            if (length >= 14)
                number(U16(data), U16(data + 2), U16(data + 4), F64(data + 6));
            break;
        case 0x027E: // RK
            if (length >= 10)
                number(U16(data), U16(data + 2), U16(data + 4), RkNumber(U32(data + 6)));
            break;
        case 0x00BD: // MULRK: one row, several columns
            if (length >= 6) {
                const int row = U16(data), firstColumn = U16(data + 2);
                const int count = (length - 6) / 6;
                for (int i = 0; i < count; ++i)
                    number(row, firstColumn + i, U16(data + 4 + 6 * i), RkNumber(U32(data + 6 + 6 * i)));
            }
            break;
        case 0x00FD: // LABELSST
            if (length >= 10)
                other(U16(data), U16(data + 2), CellKind::Text,
                      Texts && inView(data) ? m_sharedTexts.value(qsizetype(U32(data + 6))) : QString());
            break;
        case 0x0204: // LABEL
        case 0x00D6: // RSTRING
            if (length >= 6) {
                QString text;
                if (Texts && inView(data) && length >= 8) {
                    // BIFF8 writes a flags byte after the count; the byte strings of BIFF5 have none.
                    if (m_biff8) {
                        text = RecordString(data + 6, data + length, true);
                    } else {
                        const int n = std::min<int>(U16(data + 6), length - 8);
                        text = QString::fromLatin1(data + 8, n);
                    }
                }
                other(U16(data), U16(data + 2), CellKind::Text, text);
            }
            break;
        case 0x0205: // BOOLERR
            if (length >= 8)
                other(U16(data), U16(data + 2), data[7] != 0 ? CellKind::Error : CellKind::Boolean,
                      !Texts             ? QString()
                      : data[7] != 0     ? ErrorCellText(static_cast<unsigned char>(data[6]))
                                         : BooleanCellText(data[6] != 0));
            break;
        case 0x0006: // FORMULA: the value stored with it
        case 0x0206: // the FORMULA of BIFF3 and BIFF4, which some programs still write: the same first 14 bytes
        case 0x0406:
            if (length >= 14) {
                const char *value = data + 6;
                if (U16(value + 6) != 0xFFFF) {
                    number(U16(data), U16(data + 2), U16(data + 4), F64(value));
                } else {
                    switch (static_cast<unsigned char>(value[0])) {
                    case 0: // the text follows in a STRING record
                        textRow = U16(data);
                        textColumn = U16(data + 2);
                        break;
                    case 1:
                        other(U16(data), U16(data + 2), CellKind::Boolean,
                              Texts ? BooleanCellText(value[2] != 0) : QString());
                        break;
                    case 2:
                        other(U16(data), U16(data + 2), CellKind::Error,
                              Texts ? ErrorCellText(static_cast<unsigned char>(value[2])) : QString());
                        break;
                    default: break; // an empty text
                    }
                }
            }
            break;
        default:
            break;
        }
    }
    if (!ended) {
        Cells.clear();
        Reason = Damaged();
        return false;
    }
    if (textRow >= 0)
        other(textRow, textColumn, CellKind::Text);
    collected.Finish();
    return true;
}

} // namespace lumir
