#pragma once
// The store's error for an error of the data module: every store built over the data module (the SQL store,
// the unit's copy) words what it throws the same way, so that the windows and commands tell a refusal from
// a lost connection whatever store they were given.

#include "sql/DataError.h"
#include "store/StoreError.h"

namespace lumir {

StoreErrorKind StoreKindOf(DataError::Kind Kind);

inline StoreError AsStoreError(const DataError &E)
{
    return StoreError(StoreKindOf(E.ErrorKind()), E.Message(), E.Details());
}

} // namespace lumir
