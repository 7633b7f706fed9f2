#pragma once
// The names behind the keys of audit rows. A row keeps keys, which stay right when a user or a unit is
// renamed; a reader wants names. The acting user is named by the person's full name (else the login name),
// a unit by its name as the unit lists show it (else as a user). A key no longer in the user table is
// shown as it is.

#include "Audit.h"
#include "store/StoreTypes.h"

#include <QHash>
#include <QString>
#include <vector>

namespace lumir {

class TAppDB;

// Reads the names of the users and units Rows mention, in one query of the user table.
AuditNames ReadAuditNames(TAppDB &Db, const std::vector<AuditEntry> &Rows);

} // namespace lumir
