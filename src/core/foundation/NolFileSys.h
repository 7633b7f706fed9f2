#pragma once
// Special folders of the user and the machine, mapped onto the platform's standard folders.

#include <QString>
#include <cstdint>

namespace lumir {

enum class NolEnumWinSysFolder : std::uint8_t {
    VelSysFolderNone = 0,
    VelSysFolderRoaming = 1,
    VelSysFolderLocal = 2,
    VelSysFolderDocument = 3,
    VelSysFolderProgram = 4,
};

// The folder with a trailing separator, or empty when the platform has none of that kind.
QString SpecialFolderPath(NolEnumWinSysFolder Kind);
// SpecialFolderPath + Sub, created with every missing parent, ending with a separator; empty for none.
QString SpecialFolderBase(NolEnumWinSysFolder Kind, const QString &Sub);

} // namespace lumir
