/*
 * Tests the server profile TSarvikServer with its connected flag BaseLog, and the user record
 * TSarvikDataUser. The tests show setters that clean their input by trimming and changing case,
 * and that clear the flag only when the cleaned value really differs. Asking for the flag is
 * refused without a database name, and for a service profile without an address. The user tests
 * cover the guest defaults, length rules that silently ignore bad values, and Clear returning to
 * the guest record.
 */
#include "foundation/NolServer.h"
#include "foundation/NolUser.h"

#include <gtest/gtest.h>

using namespace lumir;

namespace {
// A default profile with the flag already set, the starting point for checking what clears it.
TSarvikServer ConnectedServer()
{
    TSarvikServer s;
    s.SetBaseLog(true);
    return s;
}
} // namespace

TEST(TSarvikServer, StartsWithTheBuiltInProfile)
{
    TSarvikServer s;
    EXPECT_EQ(s.Server(), NolEnumBaseServer::VelBaseServerMySQL);
    EXPECT_EQ(s.ServerBase(), QStringLiteral("localhost"));
    EXPECT_EQ(s.ServerHouse(), QStringLiteral("VevIVEV"));
    EXPECT_EQ(s.ServerUser(), QStringLiteral("root"));
    EXPECT_TRUE(s.ServerPass().isEmpty());
    // The handle setting starts out true, so setting it false below is a real change.
    EXPECT_TRUE(s.ServerHandle());
    EXPECT_FALSE(s.BaseLog());
    EXPECT_EQ(BaseServerText(NolEnumBaseServer::VelBaseServerMSSQL), QStringLiteral("Microsoft SQL Server"));
}

TEST(TSarvikServer, WritesCleanAndClearTheConnectedFlagOnlyOnRealChange)
{
    TSarvikServer s = ConnectedServer();
    ASSERT_TRUE(s.BaseLog());
    // The database name is trimmed and lowered before it is compared and stored.
    s.SetServerHouse(QStringLiteral("  VevIVEV "));
    EXPECT_EQ(s.ServerHouse(), QStringLiteral("vevivev"));
    EXPECT_FALSE(s.BaseLog()); // "VevIVEV" became "vevivev": a real change

    s.SetBaseLog(true);
    s.SetServerHouse(QStringLiteral(" VEVIVEV"));
    EXPECT_TRUE(s.BaseLog()); // same cleaned value: nothing changes

    // The password is stored as given, blanks included, and a changed password still clears the
    // flag.
    s.SetServerPass(QStringLiteral("  pw  "));
    EXPECT_EQ(s.ServerPass(), QStringLiteral("  pw  "));
    EXPECT_FALSE(s.BaseLog());

    s.SetBaseLog(true);
    // Setting the server type it already has keeps the flag, while changing the handle clears it.
    s.SetServer(NolEnumBaseServer::VelBaseServerMySQL);
    EXPECT_TRUE(s.BaseLog());
    s.SetServerHandle(false);
    EXPECT_FALSE(s.BaseLog());
}

TEST(TSarvikServer, ConnectedFlagNeedsServerDatabaseAndLogin)
{
    TSarvikServer s;
    // Without a database name the flag cannot be set.
    s.SetServerHouse(QString());
    s.SetBaseLog(true);
    EXPECT_FALSE(s.BaseLog());

    // The service is named by its address alone: it has no database name or login of the client's.
    NolRecsBaseServer service;
    service.rcdServerType = NolEnumBaseServer::VelBaseServerService;
    service.rcdServerName = QStringLiteral("https://lumir.health.mn:8443");
    // A service profile needs only its address to be marked connected.
    s.SetServerInfo(service);
    s.SetBaseLog(true);
    EXPECT_TRUE(s.BaseLog());
    service.rcdServerName.clear();
    s.SetServerInfo(service);
    // The flag is dropped and asked for again, so the refusal comes from the emptied address.
    s.SetBaseLog(false);
    s.SetBaseLog(true);
    EXPECT_FALSE(s.BaseLog());

    TSarvikServer c = ConnectedServer();
    NolRecsBaseServer other = DefaultBaseServer();
    other.rcdServerName = QStringLiteral("elsewhere");
    // Replacing the whole record keeps the flag, unlike the single-field setters above.
    c.SetServerInfo(other);
    EXPECT_TRUE(c.BaseLog()); // a whole-record copy leaves the flag alone
    EXPECT_EQ(c.ServerBase(), QStringLiteral("elsewhere"));
}

TEST(TSarvikDataUser, GuestAndLengthRules)
{
    TSarvikDataUser u;
    EXPECT_EQ(u.UserName(), QStringLiteral("GuestUser"));
    EXPECT_EQ(u.Permission(), QStringLiteral("000000"));
    EXPECT_EQ(u.UserKey(), QStringLiteral("000000000000"));
    EXPECT_FALSE(u.UserLog());
    u.SetUserLog(true);
    EXPECT_TRUE(u.UserLog()); // the guest record is identified

    // Blanks are dropped before the length check: "abc def" leaves six letters and is ignored
    // without touching the flag, while the ten digits below are taken and clear it.
    u.SetUserKey(QStringLiteral("abc def")); // six letters: too short, ignored
    EXPECT_EQ(u.UserKey(), QStringLiteral("000000000000"));
    EXPECT_TRUE(u.UserLog());
    u.SetUserKey(QStringLiteral("  12345 67890 "));
    EXPECT_EQ(u.UserKey(), QStringLiteral("1234567890"));
    EXPECT_FALSE(u.UserLog());

    // The organisation drops blanks and is raised to capitals; of the lengths tried only eight is
    // accepted, and seven and nine are ignored.
    u.SetUserOrg(QStringLiteral("ab cd ef gh"));
    EXPECT_EQ(u.UserOrg(), QStringLiteral("ABCDEFGH"));
    u.SetUserOrg(QStringLiteral("1234567"));
    u.SetUserOrg(QStringLiteral("123456789"));
    EXPECT_EQ(u.UserOrg(), QStringLiteral("ABCDEFGH"));

    // " 0009 " is refused and the old value kept; the six-character "000009" is taken.
    u.SetPermission(QStringLiteral(" 0009 "));
    EXPECT_EQ(u.Permission(), QStringLiteral("000000"));
    u.SetPermission(QStringLiteral("000009"));
    EXPECT_EQ(u.Permission(), QStringLiteral("000009"));

    // The login name is trimmed and lowered, the job gets sentence case and the full name title
    // case.
    u.SetUserName(QStringLiteral("  Bold "));
    u.SetUserJob(QStringLiteral("  ЕРӨНХИЙ ЭМЧ"));
    u.SetUserFullname(QStringLiteral("бат-эрдэнэ болд"));
    EXPECT_EQ(u.UserName(), QStringLiteral("bold"));
    EXPECT_EQ(u.UserJob(), QStringLiteral("Ерөнхий эмч"));
    EXPECT_EQ(u.UserFullname(), QStringLiteral("Бат-Эрдэнэ Болд"));

    u.SetUserLog(true);
    // Clear restores the full guest record and drops the flag that was just set.
    u.Clear();
    EXPECT_EQ(u.UserRecord(), GuestDataUser());
    EXPECT_FALSE(u.UserLog());
}
