// Arbitrary text as a database name from the command line. Nothing may crash or hang; a name that is
// refused says why in a message, and a name that is taken, written back and read again names the same
// database.
#include "engine/Dsn.h"

#include <cstdint>
#include <cstdlib>

using namespace lumir;

namespace {
void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

bool SameProfile(const NolRecsBaseServer &A, const NolRecsBaseServer &B)
{
    return A.rcdServerType == B.rcdServerType && A.rcdServerName == B.rcdServerName &&
           A.rcdDataWare == B.rcdDataWare && A.rcdUsername == B.rcdUsername && A.rcdAuth == B.rcdAuth &&
           A.rcdPassword.isEmpty() && B.rcdPassword.isEmpty();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const DsnResult r = ParseDsn(text);
    if (!r.Ok) {
        Require(!r.Error.isEmpty());
        return 0;
    }
    Require(r.Error.isEmpty());
    const QString written = DsnText(r.Profile);
    Require(!written.isEmpty());
    const DsnResult back = ParseDsn(written);
    Require(back.Ok);
    // A name is trimmed as a whole, as a command-line argument is; a file whose path ends in a blank (a folder
    // named " ") cannot be written as a name, so only its reading is checked.
    const QString &server = r.Profile.rcdServerName;
    if (r.Profile.rcdServerType == NolEnumBaseServer::VelBaseServerFile && !server.isEmpty() && server.back().isSpace())
        return 0;
    Require(SameProfile(r.Profile, back.Profile));
    Require(back.NeedsPassword == r.NeedsPassword);
    return 0;
}
