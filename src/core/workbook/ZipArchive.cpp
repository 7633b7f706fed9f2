// See ZipArchive.h. The layout follows the zip file format's end-of-central-directory record, central
// directory headers and local headers; zlib inflates raw deflate streams.
#include "ZipArchive.h"

#include "WorkbookReader.h"
#include "LittleEndian.h"

#include <zlib.h>

#include <QSet>

#include <algorithm>
#include <cstring>

namespace lumir {

namespace {

// Signatures of the zip format's end-of-central-directory record, central directory header and
// local file header, read little-endian.
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 LocalSignature = 0x04034b50;

using le::U16;
using le::U32;

// DamagedEntry shortens the entry name through ShortForMessage before quoting it.
QString Damaged() { return QStringLiteral("zip архив гэмтсэн эсвэл дутуу байна"); }
QString DamagedEntry(const QString &Name)
{
    return QStringLiteral("zip архивын «%1» хэсэг гэмтсэн эсвэл дутуу байна").arg(ShortForMessage(Name));
}
QString TooLarge() { return QStringLiteral("задалсан хэсэг 200 MiB-аас их байна"); }
QString TooCompressed() { return QStringLiteral("шахалтын харьцаа 200:1-ээс их байна"); }

} // namespace

// Keeps its own copy of Data and clears the entry list first, so a failed Open leaves no entries
// from an earlier archive. 22 is the size of the end record without its comment.
bool ZipArchive::Open(const QByteArray &Data, QString &Reason)
{
    m_data = Data;
    m_entries.clear();
    const qint64 size = m_data.size();
    const char *base = m_data.constData();
    const QString notZip = QStringLiteral("zip архив биш эсвэл дутуу байна");
    if (size < 22) {
        Reason = notZip;
        return false;
    }
    // The end record sits at the end, followed by a comment of at most 65535 bytes.
    qint64 end = -1;
    // Scans backwards from the last offset where a 22-byte record fits, at most 65535 bytes
    // further back. It takes the first signature whose declared comment length still fits in Data.
    // For example, with 100 bytes and no comment, offset 78 is tried first.
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at) {
        if (U32(base + at) == EndSignature && at + 22 + U16(base + at + 20) <= size) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        Reason = notZip;
        return false;
    }
    const quint16 disk = U16(base + end + 4), cdDisk = U16(base + end + 6);
    const quint16 count = U16(base + end + 10);
    const quint32 cdSize = U32(base + end + 12), cdOffset = U32(base + end + 16);
    // An all-ones count, size or offset means the real value lives in a zip64 record, and a
    // nonzero disk number means a split archive.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF || disk != 0 || cdDisk != 0) {
        Reason = QStringLiteral("олон хэсэгт эсвэл zip64 архивыг уншихгүй");
        return false;
    }
    if (count > WorkbookLimits::MaxZipEntries) {
        Reason = QStringLiteral("zip архивт 10000-аас олон хэсэг байна");
        return false;
    }
    // The central directory must end before the end record. The sum is taken in 64 bits, so a
    // large offset plus size cannot wrap.
    if (static_cast<qint64>(cdOffset) + cdSize > end) {
        Reason = Damaged();
        return false;
    }
    m_entries.reserve(count);
    // Names are looked up regardless of case, so two entries whose names differ only in case are the same
    // entry twice; which copy counts is up to each reader, and so is what a person saw, so neither is read.
    QSet<QString> names;
    names.reserve(count);
    qint64 at = cdOffset;
    // Each header has 46 fixed bytes followed by its name, extra field and comment. The fixed
    // fields are read only after at + 46 is checked against end, and the name only after next is
    // checked.
    for (int i = 0; i < count; ++i) {
        if (at + 46 > end || U32(base + at) != CentralSignature) {
            Reason = Damaged();
            return false;
        }
        Entry e;
        e.Flags = U16(base + at + 8);
        e.Method = U16(base + at + 10);
        e.Crc = U32(base + at + 16);
        e.Compressed = U32(base + at + 20);
        e.Size = U32(base + at + 24);
        const quint16 nameLength = U16(base + at + 28), extraLength = U16(base + at + 30),
                      commentLength = U16(base + at + 32);
        e.LocalOffset = U32(base + at + 42);
        const qint64 next = at + 46 + nameLength + extraLength + commentLength;
        if (next > end) {
            Reason = Damaged();
            return false;
        }
        e.Name = QString::fromUtf8(base + at + 46, nameLength);
        const QString folded = e.Name.toCaseFolded();
        if (names.contains(folded)) {
            Reason = QStringLiteral("zip архивт «%1» хэсэг давхар байна").arg(ShortForMessage(e.Name));
            return false;
        }
        names.insert(folded);
        m_entries.push_back(std::move(e));
        at = next;
    }
    return true;
}

// A linear case-insensitive search. Open refuses names that differ only in case, so at most one
// entry matches.
const ZipArchive::Entry *ZipArchive::Find(const QString &Name) const
{
    for (const Entry &e : m_entries)
        if (e.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool ZipArchive::Contains(const QString &Name) const { return Find(Name) != nullptr; }

// Checks come cheapest first, before any byte is inflated: presence, the encryption bit (bit 0 of
// the flags), the declared size against both limits, and then the local header.
bool ZipArchive::Extract(const QString &Name, QByteArray &Out, QString &Reason) const
{
    Out.clear();
    const Entry *e = Find(Name);
    if (!e) {
        Reason = QStringLiteral("zip архивт «%1» хэсэг алга").arg(ShortForMessage(Name));
        return false;
    }
    if (e->Flags & 0x1) {
        Reason = QStringLiteral("файл нууц үгээр хамгаалагдсан байна");
        return false;
    }
    if (e->Size > static_cast<quint64>(WorkbookLimits::MaxEntryBytes)) {
        Reason = TooLarge();
        return false;
    }
    // With Compressed 0, any nonzero declared Size is refused here.
    if (e->Size > e->Compressed * WorkbookLimits::MaxRatio) {
        Reason = TooCompressed();
        return false;
    }
    const qint64 size = m_data.size();
    const char *base = m_data.constData();
    const qint64 local = static_cast<qint64>(e->LocalOffset);
    if (local + 30 > size || U32(base + local) != LocalSignature) {
        Reason = DamagedEntry(Name);
        return false;
    }
    // The data follows the local header's 30 fixed bytes plus its own name and extra lengths,
    // which may differ from those in the central directory.
    const qint64 start = local + 30 + U16(base + local + 26) + U16(base + local + 28);
    // size - start is computed only once start <= size, so the unsigned comparison never sees a
    // negative.
    if (start > size || static_cast<quint64>(size - start) < e->Compressed) {
        Reason = DamagedEntry(Name);
        return false;
    }
    const char *in = base + start;
    // Method 0 is stored: the bytes are copied as they are, and both sizes must agree.
    if (e->Method == 0) {
        if (e->Compressed != e->Size) {
            Reason = DamagedEntry(Name);
            return false;
        }
        Out = QByteArray(in, static_cast<qsizetype>(e->Size));
    } else if (e->Method == 8) {
        // The header's size is only a claim: the inflated bytes are counted against both limits as they come.
        const quint64 limit = std::min<quint64>(static_cast<quint64>(WorkbookLimits::MaxEntryBytes),
                                                std::max<quint64>(e->Compressed, 1) * WorkbookLimits::MaxRatio);
        // Negative window bits make zlib read raw deflate without a zlib header, as zip stores it.
        // The cap above is the smaller of the byte limit and Compressed times the ratio, with
        // Compressed taken as at least 1.
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            Reason = DamagedEntry(Name);
            return false;
        }
        // The buffer starts at the claimed size, at least 4096 bytes and never above the cap, then
        // doubles as it fills. For example, a claim of 1000 with a cap of 10000 grows 4096, then
        // 8192, then 10000.
        Out.resize(static_cast<qsizetype>(std::min<quint64>(std::max<quint64>(e->Size, 4096), limit)));
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
        z.avail_in = static_cast<uInt>(e->Compressed);
        quint64 produced = 0;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            // The buffer grows only when full. Once it is full at the cap, the entry is refused,
            // naming the byte limit when produced reached it and the ratio otherwise.
            if (produced == static_cast<quint64>(Out.size())) {
                if (produced >= limit) {
                    inflateEnd(&z);
                    Out.clear();
                    Reason = produced >= static_cast<quint64>(WorkbookLimits::MaxEntryBytes) ? TooLarge()
                                                                                             : TooCompressed();
                    return false;
                }
                Out.resize(static_cast<qsizetype>(std::min<quint64>(produced * 2, limit)));
            }
            z.next_out = reinterpret_cast<Bytef *>(Out.data() + produced);
            z.avail_out = static_cast<uInt>(static_cast<quint64>(Out.size()) - produced);
            const uInt before = z.avail_out;
            rc = inflate(&z, Z_NO_FLUSH);
            // Counts what this call wrote from the drop in avail_out.
            produced += before - z.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END) {
                inflateEnd(&z);
                Out.clear();
                Reason = DamagedEntry(Name);
                return false;
            }
            if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) { // the stream ends before its end mark
                inflateEnd(&z);
                Out.clear();
                Reason = DamagedEntry(Name);
                return false;
            }
        }
        inflateEnd(&z);
        // Cuts the buffer to what was inflated, which must equal the size the central directory
        // declares.
        Out.resize(static_cast<qsizetype>(produced));
        if (produced != e->Size) {
            Out.clear();
            Reason = DamagedEntry(Name);
            return false;
        }
    } else {
        // Any method other than stored (0) or deflate (8) is refused.
        Reason = QStringLiteral("zip архивын шахалтын арга (%1) танигдсангүй").arg(e->Method);
        return false;
    }
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION // a fuzzer cannot mend checksums; it would never pass one
    // The checksum is taken over the extracted bytes for both methods and compared with the
    // central directory's value.
    if (crc32(0, reinterpret_cast<const Bytef *>(Out.constData()), static_cast<uInt>(Out.size())) != e->Crc) {
        Out.clear();
        Reason = DamagedEntry(Name);
        return false;
    }
#endif
    return true;
}

} // namespace lumir
