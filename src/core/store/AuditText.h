#pragma once
// The words an audit row is shown in live with the store's other texts (StoreTexts.h); this header names
// them for the code that includes it by its old name.
#include "StoreTexts.h"
