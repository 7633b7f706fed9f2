#pragma once
// The few zip operations an .xlsx read needs: list the entries of an archive held in memory and inflate one
// of them. Written for workbooks that come from outside: every offset and size is checked against the
// archive before it is used, and the limits of WorkbookLimits hold for the count of entries, the size of one
// inflated entry and its compression ratio, whatever the headers claim (the inflated bytes are counted).
//
// The archive is walked through its central directory; only stored and deflated entries are read, which is
// what spreadsheet programs write. Zip64 archives, encrypted entries and two entries of the same name (which
// readers resolve differently) are refused.

#include <QByteArray>
#include <QString>

#include <vector>

namespace lumir {

class ZipArchive {
public:
    // Reads the central directory of Data (which must outlive the archive). False, with a Mongolian reason
    // (no file name, no full stop), when Data is not a zip archive that can be read within the limits.
    bool Open(const QByteArray &Data, QString &Reason);
    bool Contains(const QString &Name) const;
    // The inflated bytes of entry Name. False, with a reason, when there is no such entry, it is damaged
    // or it breaks a limit.
    bool Extract(const QString &Name, QByteArray &Out, QString &Reason) const;

private:
    struct Entry {
        QString Name;
        quint16 Method = 0;
        quint16 Flags = 0;
        quint32 Crc = 0;
        quint64 Compressed = 0;
        quint64 Size = 0;
        quint64 LocalOffset = 0;
    };
    const Entry *Find(const QString &Name) const;

    QByteArray m_data;
    std::vector<Entry> m_entries;
};

} // namespace lumir
