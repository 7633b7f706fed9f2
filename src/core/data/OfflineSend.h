#pragma once
// What the server does with a report a unit's copy sends (a push, or one report of a pack a statistics user
// received): stored whole when the server's report is still the version the copy edited from, refused when it
// is confirmed, and otherwise kept apart as a conflict, cell by cell, until a person chooses. Also the copies'
// registered keys and the conflicts' reading and choosing.
//
// The decision is taken inside one unit of work, after the report's status row is read under its lock (as a
// save reads its confirmation), so a save, a confirmation and a send of the same report never interleave.

#include "AppDATA.h"
#include "store/StoreTypes.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace lumir {

// Who a send is made by: the audit row's action (Send, or Receive for a pack) and user (empty: the logged-in
// user), and the conflict's origin ("push" or "pack").
struct SendOrigin {
    AuditAction Action = AuditAction::Send;
    QString AuditUser;
    QString Origin = QStringLiteral("push");
};

// The logged-in unit's send of Form (a form of its working year, its status row made). Values must have the
// form's size. Errors of the database are thrown as DataError; nothing is stored then.
SendResult StoreSend(TAppDB &Db, const ReportInfo &Form, const ReportSend &Send, const SendOrigin &By);

// Registers the logged-in unit's copy and its public key (a pull). Refused (DataError Usage) when the id is not
// a copy's id, the key is not 32 bytes, the id is another unit's, or it was registered with another key.
void RegisterCopy(TAppDB &Db, const QString &CopyId, const QByteArray &PublicKey);
// The copy's unit and public key; false when no such copy is registered.
bool ReadCopyKey(TAppDB &Db, const QString &CopyId, QString &Unit, QByteArray &PublicKey);

// The conflicts the logged-in user may see, newest first: a unit its own, a statistics user those of units of
// its scope, the administrator all.
std::vector<ConflictRecord> ReadConflicts(TAppDB &Db, const ConflictQuery &Query);

// The logged-in unit took the server's values of FormKey: its open conflicts of that report in the working
// year are closed as chosen so. Returns how many.
int TakeServerValues(TAppDB &Db, int FormKey);

} // namespace lumir
