#pragma once
// What a program needs to work through the service (lumir-server) instead of on the database: the store for
// a profile of the service kind, and the program's own state (the captions and status lines, which read the
// logged-in user and the connection from TAppCore) kept as the service's session says. The direct store fills
// that state itself as it logs in; a service store knows only its session, so the program follows it here.

#include "foundation/NolServer.h"
#include "store/ReportStore.h"

#include <memory>

namespace lumir {

class TAppCore;

// Whether Profile names the service rather than a database.
bool IsServiceProfile(const NolRecsBaseServer &Profile);

// The store over the service Profile names: requests over HTTPS, trusting the profile's authority file (else
// LUMIR_CA_FILE). Nothing is sent yet; an address or file that cannot work is said at the first operation.
// Core's connection profile becomes Profile, for the captions (no database account is in it).
std::unique_ptr<ReportStore> MakeServiceStore(TAppCore &Core, const NolRecsBaseServer &Profile);

// The service's address Profile names, as "https://host:port" (the connection dialog takes one without its
// scheme), and the authority's certificate file then in force: the profile's, else LUMIR_CA_FILE (empty: the
// system's trusted authorities). A copy pulled through the service remembers both for its sends.
QString ServiceAddress(const NolRecsBaseServer &Profile);
QString ServiceCaFile(const NolRecsBaseServer &Profile);

// A store over the service at Address trusting CaFile, for a second session beside the program's own (a
// copy's source); IdleSeconds as HttpsTransport takes it.
std::unique_ptr<ReportStore> MakeServiceStore(const QString &Address, const QString &CaFile, int IdleSeconds = 60);

// The sentence for what only a database's own program may do (set up, load the demo, trace statements) when
// asked of the service at Address.
QString ServiceNotDatabaseText(const QString &What, const QString &Address);

// Core's user and connection as Session shows them, as a direct login leaves them: logged in, the user's
// name, key, organisation and rights, the connection counted as open; a session that ended logs the user out
// and leaves the connection as it was.
void FollowServiceSession(TAppCore &Core, const StoreSession &Session);

} // namespace lumir
