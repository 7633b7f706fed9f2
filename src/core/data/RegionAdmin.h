#pragma once
// The administrator's changes to the region list (LUMIRREGION: aimags with their soums) and the area/zone
// table (LUMIRAREA). Users and stored reports carry region codes as plain numbers (aimag, soum), so a change
// that would leave one of them on a code that no longer exists, or that then means another place, is refused
// with the units that stand in the way. Each operation wants a logged-in permission-9 user, is one unit of
// work and throws DataError with a Mongolian sentence when refused.

#include "AppDATA.h"
#include "store/StoreTypes.h"

namespace lumir {

// Adds soum Soum (1 ... 99) under aimag Aimag, which must exist, after the aimag's last soum.
void AddSoum(TAppDB &Db, int Aimag, int Soum, const QString &Name);
// The code "add soum" proposes under Aimag: the one after the aimag's highest soum, else the lowest free one,
// passing over codes that a user or a stored report holds (AddSoum would refuse them); 0 when the aimag is
// not listed or every code 1 ... 99 is taken.
int NextFreeSoum(TAppDB &Db, int Aimag);
// Renames an aimag (Soum 0) or a soum; the code keeps its meaning, so nothing stands in the way.
void RenameRegion(TAppDB &Db, int Aimag, int Soum, const QString &Name);
// Gives soum (Aimag, Soum) the code (ToAimag, ToSoum): under another aimag, or another number. Refused while
// a user or a stored report holds either code.
void MoveSoum(TAppDB &Db, int Aimag, int Soum, int ToAimag, int ToSoum);

// Adds the area of an aimag that has none yet.
void AddArea(TAppDB &Db, const AreaRecord &Area);
// Changes the zone, name and number of the area Area.Key (the key stays: it is the aimag's code).
void EditArea(TAppDB &Db, const AreaRecord &Area);

} // namespace lumir
