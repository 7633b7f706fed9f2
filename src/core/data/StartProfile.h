#pragma once
// Which database the program starts with, and the working year.

#include "foundation/NolServer.h"

#include <QString>

namespace lumir {

struct StartProfile {
    NolRecsBaseServer Profile;
    int WorkYear = 2021;
};

} // namespace lumir
