/*
 * Maps the data module's error kinds onto the store's: connection failures become Unavailable,
 * duplicate keys and deadlocks Conflict, statement and conversion errors Server, usage Refused,
 * locks Locked.
 */
#include "StoreErrors.h"

namespace lumir {

StoreErrorKind StoreKindOf(DataError::Kind Kind)
{
    switch (Kind) {
    case DataError::Kind::Connection:
    case DataError::Kind::ConnectionLost: return StoreErrorKind::Unavailable;
    case DataError::Kind::DuplicateKey:
    case DataError::Kind::Deadlock: return StoreErrorKind::Conflict;
    case DataError::Kind::Statement:
    case DataError::Kind::Conversion: return StoreErrorKind::Server;
    case DataError::Kind::Usage: return StoreErrorKind::Refused;
    case DataError::Kind::Locked: return StoreErrorKind::Locked;
    }
    // A kind outside the switch ends as ProgramFault.
    return StoreErrorKind::ProgramFault;
}

} // namespace lumir
