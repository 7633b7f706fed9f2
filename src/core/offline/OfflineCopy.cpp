#include "OfflineCopy.h"

namespace lumir {

} // namespace lumir
