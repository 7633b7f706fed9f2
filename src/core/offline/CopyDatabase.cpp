/*
 * Opens a unit's copy file as a data module of its own and reads the copy's tables into plain
 * rows. The constructor checks that the file exists, builds a file DSN from the absolute path,
 * opens it without remembering the connection and probes LUMIRCOPY, so a file that is not a
 * database fails as unreadable. Read and Run carry every statement, and CopyGuarded turns each
 * DataError into a StoreError. Copy() reads LUMIRCOPY's single row and caches it. Reports, Report,
 * ServerValues and Values build on that row's unit and year, and Values first calls ActAsUnit so
 * that stored values are read as the unit.
 */
#include "CopyDatabase.h"

#include "data/StoreErrors.h"
#include "data/StoredReport.h"
#include "engine/Dsn.h"
#include "foundation/NolCore.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sql/DataError.h"
#include "sql/NolBaseQuery.h"
#include "sql/RowStatements.h"
#include "sql/SqlText.h"

#include <QDir>
#include <QFileInfo>

namespace lumir {

namespace {

using namespace columns;

// A null value gives an invalid QDateTime. A value DatabaseDateTime cannot read comes back as it
// was returned, invalid and unconverted.
QDateTime Utc(const QVariant &V)
{
    if (V.isNull())
        return {};
    QDateTime d = DatabaseDateTime(V);
    return d.isValid() ? d.toUTC() : d;
}

} // namespace

// Built on the first call and shared by reference after that. LUMIRCOPYSERVER keeps at most one
// SERVERVALUE per report, row and column, the three columns it names after its fields.
const QList<TableDef> &CopyTables()
{
    static const QList<TableDef> tables = {
        {QStringLiteral("LUMIRCOPY"),
         {Text("COPYID", 64, true), Text("SERVICE", 500), Text("CAFILE", 1000), Text("UNITKEY", 20),
          Text("USERNAME", 100), Int("REPORTYEAR"), Text("PUBKEY", 64), Text("SECRETKEY", 400), Stamp("PULLED"),
          Stamp("SENT")},
         {QStringLiteral("COPYID")},
         {},
         {},
         {}},
        {QStringLiteral("LUMIRCOPYREPORT"),
         {Int("REPORTKEY", true), Int("BASEVERSION"), Int("SYNCED"), Int("CONFLICTKEY"), Int("SERVERVERSION"),
          Int("SERVERHAS"), Stamp("CONFLICTED"), Int("TAKEPENDING"), Text("WHY", 250)},
         {QStringLiteral("REPORTKEY")},
         {},
         {},
         {}},
        {QStringLiteral("LUMIRCOPYSERVER"),
         {Int("REPORTKEY", true),
          Int("ROWNUM", true),
          Int("COLNUM", true),
          {QStringLiteral("SERVERVALUE"), ColumnType::Double, 0, false}},
         {QStringLiteral("REPORTKEY"), QStringLiteral("ROWNUM"), QStringLiteral("COLNUM")},
         {},
         {},
         {}},
    };
    return tables;
}

QString NotACopyText(const QString &File)
{
    return QStringLiteral("%1 файл нэгжийн хуулбар биш өгөгдлийн сан байна.").arg(QDir::toNativeSeparators(File));
}

// Only DataError is reworded. A StoreError or any other exception thrown by Body passes through
// unchanged, which lets bodies throw their own StoreError.
void CopyGuarded(const std::function<void()> &Body)
{
    try {
        Body();
    } catch (const DataError &e) {
        throw AsStoreError(e);
    }
}

CopyDatabase::CopyDatabase(const QString &File, bool ReadOnly)
    // The copy's passwords are the user's, never the database's: nothing goes to a keyring.
    : m_core(std::make_unique<NoVault>()), m_file(QFileInfo(File).absoluteFilePath())
{
    // Checked before any DSN is built, so a missing path or a folder is refused as Unavailable
    // before anything tries to open it.
    if (!QFileInfo(File).isFile())
        throw StoreError(StoreErrorKind::Unavailable,
                         QStringLiteral("Хуулбарын файл олдсонгүй: %1").arg(QDir::toNativeSeparators(File)));
    // m_file is already absolute, so the DSN names the same file whatever the current folder is
    // later.
    const DsnResult dsn = ParseDsn(QStringLiteral("file:") + m_file);
    if (!dsn.Ok)
        throw StoreError(StoreErrorKind::Unavailable, dsn.Error);
    // The data module is given m_core, so its logged-in user is the one ActAsUnit checks later.
    m_db = std::make_unique<TAppDB>(m_core, StartProfile{dsn.Profile, 2021});
    m_db->SetRememberConnection(false);
    m_db->SetReadOnly(ReadOnly);
    // A DataError from opening or from the probe is reworded with the file's name and keeps its
    // details, so callers only ever see Unavailable here.
    try {
        if (!m_db->ServerActive())
            throw StoreError(StoreErrorKind::Unavailable,
                             QStringLiteral("Хуулбарын файлыг нээж чадсангүй: %1").arg(QDir::toNativeSeparators(File)));
        // A file that is not a database opens and fails at its first statement: asked here, so that it fails as
        // one that cannot be read.
        m_db->TableFind(QStringLiteral("LUMIRCOPY"));
    } catch (const DataError &e) {
        throw StoreError(
            StoreErrorKind::Unavailable,
            QStringLiteral("Хуулбарын файлыг уншиж чадсангүй: %1. %2").arg(QDir::toNativeSeparators(File), e.Message()),
            e.Details());
    }
}

CopyDatabase::~CopyDatabase()
{
    // Releases the data module before any other member of the object is destroyed.
    m_db.reset();
}

bool CopyDatabase::IsCopy()
{
    // True when the LUMIRCOPY table exists. An open database without that table is a database but
    // not a copy.
    return CopyGuardedResult([&] { return m_db->TableFind(QStringLiteral("LUMIRCOPY")); });
}

// Each row's values are taken from the query view by name, in the order of Fields. When
// EventSqlRun reports false, the result is no rows rather than an error; a DataError still becomes
// a StoreError.
QList<QVariantList> CopyDatabase::Read(const QString &Text, const QStringList &Fields)
{
    QList<QVariantList> rows;
    CopyGuarded([&] {
        if (!m_db->EventSqlRun(Text, true))
            return;
        Dataset &d = m_db->QueryView();
        for (d.First(); !d.Eof(); d.Next()) {
            QVariantList row;
            for (const QString &f : Fields)
                row << d.Value(f);
            rows << row;
        }
    });
    return rows;
}

void CopyDatabase::Run(const QString &Text, const QVariantList &Binds)
{
    // Values travel as binds beside the text, wrapped in a BoundStatement.
    CopyGuarded([&] { m_db->Write(BoundStatement{Text, Binds}); });
}

CopyRow CopyDatabase::Copy()
{
    // The row is cached after the first successful read. Later calls do not query again, and they
    // do not see changes made to LUMIRCOPY through Run in the meantime.
    if (m_copy)
        return *m_copy;
    // Asked first, so a database without the table is Refused with the not-a-copy sentence instead
    // of failing inside the select.
    if (!IsCopy())
        throw StoreError(StoreErrorKind::Refused, NotACopyText(m_file));
    const QStringList fields = {QStringLiteral("COPYID"),  QStringLiteral("SERVICE"),   QStringLiteral("CAFILE"),
                                QStringLiteral("UNITKEY"), QStringLiteral("USERNAME"),  QStringLiteral("REPORTYEAR"),
                                QStringLiteral("PUBKEY"),  QStringLiteral("SECRETKEY"), QStringLiteral("PULLED"),
                                QStringLiteral("SENT")};
    const QList<QVariantList> rows =
        Read(QStringLiteral("select ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" from LUMIRCOPY"), fields);
    // Zero rows and more than one row both mean the copy is damaged; the count goes into the
    // message.
    if (rows.size() != 1)
        throw StoreError(StoreErrorKind::Server,
                         QStringLiteral("Хуулбарын мэдээлэл гэмтсэн байна (LUMIRCOPY хүснэгтэд %1 мөр): %2")
                             .arg(rows.size())
                             .arg(QDir::toNativeSeparators(m_file)));
    // Indexes follow the order of fields above, from 0 for COPYID to 9 for SENT.
    const QVariantList &r = rows.front();
    CopyRow c;
    c.CopyId = r[0].toString();
    c.Service = r[1].toString();
    c.CaFile = r[2].toString();
    c.Unit = r[3].toString();
    c.UserName = r[4].toString();
    c.Year = r[5].toInt();
    c.PublicKey = r[6].toString();
    c.SealedKey = r[7].toString();
    c.Pulled = Utc(r[8]);
    c.Sent = Utc(r[9]);
    m_copy = c;
    return c;
}

std::vector<CopyReportRow> CopyDatabase::Reports()
{
    const CopyRow copy = Copy();
    const QStringList fields = {
        QStringLiteral("REPORTKEY"),   QStringLiteral("BASEVERSION"),   QStringLiteral("SYNCED"),
        QStringLiteral("CONFLICTKEY"), QStringLiteral("SERVERVERSION"), QStringLiteral("SERVERHAS"),
        QStringLiteral("CONFLICTED"),  QStringLiteral("TAKEPENDING"),   QStringLiteral("WHY"),
        QStringLiteral("REPORTNAME"),  QStringLiteral("REPORTROW"),     QStringLiteral("REPORTCOL"),
        QStringLiteral("REPORTVALID"), QStringLiteral("CONFIRM"),       QStringLiteral("VERSION")};
    // Only status rows of the copy's unit and year are joined, so a report without a LUMIRSTATUS
    // row for that pair drops out of the list. Read takes no binds, so the unit is escaped and
    // pasted as a quoted literal, and the year as a number.
    const QString text =
        QStringLiteral("select R.REPORTKEY as REPORTKEY, R.BASEVERSION as BASEVERSION, R.SYNCED as SYNCED, "
                       "R.CONFLICTKEY as CONFLICTKEY, R.SERVERVERSION as SERVERVERSION, R.SERVERHAS as SERVERHAS, "
                       "R.CONFLICTED as CONFLICTED, R.TAKEPENDING as TAKEPENDING, R.WHY as WHY, "
                       "S.REPORTNAME as REPORTNAME, S.REPORTROW as REPORTROW, S.REPORTCOL as REPORTCOL, "
                       "S.REPORTVALID as REPORTVALID, S.CONFIRM as CONFIRM, S.VERSION as VERSION "
                       "from LUMIRCOPYREPORT R join LUMIRSTATUS S on S.REPORTKEY = R.REPORTKEY and S.USERKEY = '") +
        SqlEscape(copy.Unit) + QStringLiteral("' and S.REPORTYEAR = ") + QString::number(copy.Year) +
        QStringLiteral(" order by R.REPORTKEY");
    std::vector<CopyReportRow> reports;
    for (const QVariantList &r : Read(text, fields)) {
        CopyReportRow c;
        // Indexes follow fields: 0 to 8 come from LUMIRCOPYREPORT and 9 to 14 from LUMIRSTATUS.
        c.FormKey = r[0].toInt();
        c.Base = r[1].toInt();
        c.Synced = r[2].toInt();
        c.ConflictKey = r[3].toInt();
        c.ServerVersion = r[4].toInt();
        c.ServerHas = r[5].toInt() != 0;
        c.Conflicted = Utc(r[6]);
        c.TakePending = r[7].toInt() != 0;
        c.Why = r[8].toString();
        c.Title = r[9].toString();
        c.Rows = r[10].toInt();
        c.Columns = r[11].toInt();
        c.Valid = r[12].toInt();
        // Confirmed only when CONFIRM is exactly 1; any other number counts as not confirmed.
        c.Confirmed = r[13].toInt() == 1;
        c.Version = r[14].toInt();
        reports.push_back(c);
    }
    return reports;
}

std::optional<CopyReportRow> CopyDatabase::Report(int FormKey)
{
    // Each call reads the whole list of reports again and then picks FormKey from it.
    for (const CopyReportRow &r : Reports())
        if (r.FormKey == FormKey)
            return r;
    return std::nullopt;
}

std::optional<EntryGrid> CopyDatabase::ServerValues(const CopyReportRow &Report)
{
    // A conflict recorded without server values gives nothing, not an empty grid.
    if (!Report.ServerHas)
        return std::nullopt;
    // The grid has at least one row and one column; for example, a form with 0 columns gets a
    // 1-column grid.
    EntryGrid grid(std::max(1, Report.Rows), std::max(1, Report.Columns));
    const QStringList fields = {QStringLiteral("ROWNUM"), QStringLiteral("COLNUM"), QStringLiteral("SERVERVALUE")};
    for (const QVariantList &r :
         Read(QStringLiteral("select ROWNUM, COLNUM, SERVERVALUE from LUMIRCOPYSERVER where REPORTKEY = ") +
                  QString::number(Report.FormKey),
              fields)) {
        const int row = r[0].toInt(), column = r[1].toInt();
        // Cells outside the report's current size and null values are skipped, so rows kept for a
        // larger, older form are ignored.
        if (row >= 1 && row <= grid.Rows() && column >= 1 && column <= grid.Columns() && !r[2].isNull())
            grid.SetValue(row, column, r[2].toDouble());
    }
    return grid;
}

void CopyDatabase::ActAsUnit()
{
    const CopyRow copy = Copy();
    // Nothing is done when the module is already logged in as the copy's unit. Otherwise
    // ActionUserActAs switches to the unit's LUMIRUSER row without a password, and false from it
    // means the copy has no such row.
    if (m_core.AppUser().UserLog() && m_core.AppUser().UserKey() == copy.Unit)
        return;
    CopyGuarded([&] {
        if (!m_db->ActionUserActAs(copy.Unit))
            throw StoreError(StoreErrorKind::Server,
                             QStringLiteral("Хуулбарт нэгжийн хэрэглэгчийн мөр алга: %1").arg(copy.Unit));
    });
}

StoredReport CopyDatabase::Values(const CopyReportRow &Report)
{
    // Logs in as the unit first, since the stored values are read as that user. The ReportInfo is
    // built only from the copy's report row.
    ActAsUnit();
    ReportInfo info;
    info.SetKey(Report.FormKey);
    info.SetTitle(Report.Title);
    info.SetRow(Report.Rows);
    info.SetColumn(Report.Columns);
    return CopyGuardedResult([&] {
        // Copy() is cached by now, so this costs no query.
        const std::optional<StoredReport> stored = ReadStoredReport(*m_db, info, Copy().Unit);
        if (!stored)
            throw StoreError(StoreErrorKind::Server,
                             QStringLiteral("Хуулбараас %1 тайланг уншиж чадсангүй.").arg(Report.Title));
        return *stored;
    });
}

} // namespace lumir
