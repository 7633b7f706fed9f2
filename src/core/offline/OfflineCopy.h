#pragma once
// The unit's own copy: an embedded database of the program's schema that holds what a pull took home (see
// UnitCopy) and is opened like any other (`--database file:FILE.db`): the entry window, the check, the
// import, the export and last year work on it unchanged, and its saves count the copy's own versions in its
// status rows. Beside that it keeps tables of its own:
//   LUMIRCOPY        one row: the copy's id, the service it came from (address and CA file), the unit, the
//                    login name, the working year, the signing key's secret half sealed with the user's
//                    password, the times of the last pull and the last send;
//   LUMIRCOPYREPORT  per form: the server's version the copy's values were edited from, the copy's own
//                    version at the last pull or send (a report whose version moved on since is changed), and
//                    its conflict when the service recorded one;
//   LUMIRCOPYSERVER  the server's values of a report in conflict, cell by cell, so that the unit can compare
//                    and choose without a link.
// A program that opens a copy knows it by LUMIRCOPY (ReadCopyInfo) and offers sending and the conflicts.
//
// Nothing here talks to the network: a push is handed the store of the service (a RemoteReportStore the
// caller logged in), so that the tests can hand it any store.

#include "store/ReportStore.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace lumir {

struct CopyInfo {
    QString CopyId;
    QString Service; // "https://host:port"
    QString CaFile;  // empty: the system's trusted authorities
    QString Unit;    // the unit's key
    QString UserName;
    int Year = 0;
    QDateTime Pulled; // UTC
    QDateTime Sent;   // UTC; invalid before the first send
};

// The copy's facts when File is a copy; nothing when it is a database of another kind. A file that is not
// a database at all, or cannot be read, is a StoreError (Unavailable) in Mongolian.
std::optional<CopyInfo> ReadCopyInfo(const QString &File);

struct PullSummary {
    int Forms = 0;
    int Reports = 0;       // reports taken from the server (stored there)
    QStringList KeptLocal; // forms whose report changed in the copy and was not sent: left as it was
};

// Makes File a copy of the unit logged in to Service (whose address and CA file the copy remembers for its
// sends), or refreshes the copy File already is: everything is taken anew except the reports changed in the
// copy and not yet sent and those in conflict, which stay as they are. Password is the one the user logged in
// with: the copy keeps its hash for logins and seals the signing key with it. All or nothing: a pull that
// fails leaves File as it was (a new file is not left behind). Refused when File is a copy of another unit,
// or a database that is not a copy.
PullSummary PullCopyInto(ReportStore &Service, const QString &ServiceAddress, const QString &CaFile,
                         const QString &Password, const QString &File);

struct ChangedReport {
    int FormKey = 0;
    QString Title;
    int Base = 0;        // the server's version it was edited from
    int CopyVersion = 0; // the copy's own version of it now
    bool InConflict = false;
};

// The reports of the copy changed since its last pull or send, by form.
std::vector<ChangedReport> ChangedReports(const QString &File);

// Sends every changed report of the copy to Service (logged in as the copy's unit), one SendReport each, and
// records each answer in the copy as soon as it comes: Sent moves the report's base to the server's new
// version; Conflict keeps the server's values for the unit to compare; Refused leaves the report changed.
// Line receives each result as it comes. A failure of the link ends the push with a StoreError after the
// results recorded so far; the next push sends the rest (and finds the ones already stored stored).
std::vector<SendResult> PushCopy(const QString &File, ReportStore &Service,
                                 const std::function<void(const SendResult &)> &Line = {});

// The changed reports of the copy as a pack file (see pack/PackFile.h), signed with the copy's key, which
// Password unseals. Refused when nothing changed or the password does not unseal the key.
QByteArray PackCopy(const QString &File, const QString &Password);

// A report of the copy in conflict: the server's values and the copy's side by side.
struct CopyConflict {
    int FormKey = 0;
    QString Title;
    int ServerVersion = 0;
    std::optional<EntryGrid> Server; // none when the server holds no values
    EntryGrid Mine{1, 1};
    std::vector<ConflictCell> Cells; // where they differ
};

std::vector<CopyConflict> CopyConflicts(const QString &File);

// The unit keeps its own values (as they are, or edited afterwards): the report is based on the server's
// version from now on and is sent with the next push, which stores it and closes the service's conflict.
void KeepMine(const QString &File, int FormKey);
// The unit takes the server's values: they replace the copy's, the report is in step, and the service is
// told (TakeServerVersion) now when Service is given, else with the next push. When telling the service
// fails, its error is thrown after the choice was made in the copy, and the next push tells it.
void TakeServer(const QString &File, int FormKey, ReportStore *Service = nullptr);

} // namespace lumir
