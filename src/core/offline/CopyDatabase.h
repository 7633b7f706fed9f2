#pragma once
// The copy's file as the offline operations see it: a data module of its own on the SQLite file, logged in
// as nobody until asked, and the copy's own tables (LUMIRCOPY, LUMIRCOPYREPORT, LUMIRCOPYSERVER, see
// OfflineCopy.h) read and written with bound values. Every fault of the database comes out as a StoreError,
// so the callers above the seam see one kind of error whatever store they talk to.

#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "store/StoreError.h"
#include "store/StoreTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumir {

struct TableDef;

// The copy's own tables, beside the program's fixed ones.
const QList<TableDef> &CopyTables();

// LUMIRCOPY's one row.
struct CopyRow {
    QString CopyId;
    QString Service;
    QString CaFile;
    QString Unit;
    QString UserName;
    int Year = 0;
    QString PublicKey; // base64 of the 32-byte public half
    QString SealedKey; // base64 of salt, nonce and the sealed secret half
    QDateTime Pulled;
    QDateTime Sent;
};

// LUMIRCOPYREPORT's row of a form, with what the status row says of the copy's report.
struct CopyReportRow {
    int FormKey = 0;
    QString Title;
    int Rows = 0;
    int Columns = 0;
    int Base = 0;    // the server's version the copy's values were edited from
    int Synced = 0;  // the copy's version at the last pull or send
    int Version = 0; // the copy's version now (LUMIRSTATUS.VERSION)
    int Valid = 0;
    bool Confirmed = false;
    int ConflictKey = 0; // the service's conflict; 0 when there is none
    int ServerVersion = 0;
    bool ServerHas = false; // the server held values when the conflict was recorded
    QDateTime Conflicted;
    bool TakePending = false; // the unit took the server's values; the service is still to be told
    QString Why;              // the last refusal or conflict, as the service worded it

    bool Changed() const { return Version != Synced; }
    bool InConflict() const { return ConflictKey != 0; }
};

class CopyDatabase {
public:
    // Opens File, which must exist (a pull makes its new file with PendingFile first). Unreadable: a
    // StoreError (Unavailable).
    explicit CopyDatabase(const QString &File, bool ReadOnly = false);
    ~CopyDatabase();
    CopyDatabase(const CopyDatabase &) = delete;
    CopyDatabase &operator=(const CopyDatabase &) = delete;

    TAppDB &Db() { return *m_db; }
    TAppCore &Core() { return m_core; }
    QString File() const { return m_file; }

    bool IsCopy();
    // LUMIRCOPY's row; a database that is not a copy is refused.
    CopyRow Copy();
    // The copy's reports of its year, by form key.
    std::vector<CopyReportRow> Reports();
    std::optional<CopyReportRow> Report(int FormKey);
    // The server's values kept of a report in conflict.
    std::optional<EntryGrid> ServerValues(const CopyReportRow &Report);
    // The copy's own values of a report (empty cells empty) and the row titles stored with them.
    StoredReport Values(const CopyReportRow &Report);

    // Logs the data module in as the copy's unit (no password: the copy is the unit's own file).
    void ActAsUnit();

    // Statements on the copy's file.
    QList<QVariantList> Read(const QString &Text, const QStringList &Fields);
    void Run(const QString &Text, const QVariantList &Binds = {});

private:
    TAppCore m_core;
    std::unique_ptr<TAppDB> m_db;
    QString m_file;
    std::optional<CopyRow> m_copy;
};

// Runs Body and words a fault of the database as the store's error.
void CopyGuarded(const std::function<void()> &Body);
template <typename Body> auto CopyGuardedResult(Body &&Run) -> decltype(Run())
{
    std::optional<decltype(Run())> result;
    CopyGuarded([&] { result.emplace(Run()); });
    return std::move(*result);
}

// The sentence for a file that is a database but not a unit's copy.
QString NotACopyText(const QString &File);

} // namespace lumir
