#include "PackFile.h"

namespace lumir {

} // namespace lumir
