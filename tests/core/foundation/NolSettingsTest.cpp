/*
 * Tests the settings store TSarvikOption in registry mode and in file mode. Outside Windows,
 * registry mode is kept in an INI file under a folder tree named after the registry key. The
 * fixture gives each test its own temporary home and places the program file under it, so resolved
 * paths can be compared exactly. The tests cover defaults and section naming, path resolution,
 * typed values written and read back in four encodings, erasing keys and sections with an
 * owner-only file, and recovery from an unreadable file.
 */
#include "foundation/NolSettings.h"

#include "TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lumir;

namespace {
// Every test gets its own home: the registry substitute and the special folders live below it.
class SettingsStore : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test when the temporary folder could not be made. Settings are
    // then pointed into it, and the program file is placed under its bin folder so that bare names
    // resolve there.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        test::UseOwnSettings(home.path());
        TSarvikOption::SetProgramFile(home.path() + QStringLiteral("/bin/lumir"));
    }
    // Resetting the program file keeps later tests from resolving names against this test's
    // deleted folder.
    void TearDown() override { TSarvikOption::SetProgramFile(QString()); }

    // An unopenable file reads as an empty array, so the byte checks fail instead of crashing.
    static QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir home;
};
} // namespace

TEST_F(SettingsStore, DefaultsAndSectionNames)
{
    TSarvikOption o;
    EXPECT_EQ(o.OptionName(), QStringLiteral("VevIVEV"));
    EXPECT_EQ(o.Session(), QStringLiteral("SarvikSetting"));
    EXPECT_EQ(o.Config(), NolEnumWinConfig::VelConfigRegistry);
    EXPECT_EQ(o.Encode(), NolEnumWinEncode::VelEncodeUnicode);
    EXPECT_EQ(o.Folder(), QStringLiteral("PTMFLDR"));
    EXPECT_TRUE(o.AutoUpdate());
    // Session names are raised to capitals, and blanks are dropped as the next case shows.
    o.SetSession(QStringLiteral("User"));
    EXPECT_EQ(o.Session(), QStringLiteral("USER"));
    o.SetSession(QStringLiteral("server name"));
    EXPECT_EQ(o.Session(), QStringLiteral("SERVERNAME"));
    // The access bits of one or more kinds combine into the masks given, checked for the full set
    // and for a two-bit set.
    EXPECT_EQ(RegAccessMask(RegAccessBit(NolEnumWinRegAccessKey::VelRegAccessAll)), 0xF003Fu);
    EXPECT_EQ(RegAccessMask(RegAccessBit(NolEnumWinRegAccessKey::VelRegAccessQuery) |
                            RegAccessBit(NolEnumWinRegAccessKey::VelRegAccessValue)),
              0x3u);
}

#ifndef Q_OS_WIN // the registry's stand-in file; Windows has the registry itself (AppCoreTest reads it there)
TEST_F(SettingsStore, RegistryModeKeepsTheKeyLayoutAndResolvesTheName)
{
    TSarvikOption o;
    o.SetOptionName(QStringLiteral("\\Software\\Vardo-Lumir"));
    o.SetSession(QStringLiteral("Server"));
    // The key path keeps its spelling in OptionName, while its backslashes become folders under
    // HKEY_CURRENT_USER in the store file, ending in .ini.
    o.EventOptionWriteString(QStringLiteral("Server name"), QStringLiteral("db.example"));
    o.EventOptionWriteBoolean(QStringLiteral("Security"), true);
    EXPECT_EQ(o.OptionName(), QStringLiteral("\\Software\\Vardo-Lumir"));
    EXPECT_EQ(o.StoreFile(), home.path() + QStringLiteral("/.config/vardo-lumir-registry/HKEY_CURRENT_USER/Software/Vardo-Lumir.ini"));
    EXPECT_TRUE(o.EventOptionReadBoolean(QStringLiteral("Security")));
    // Section lookup ignores case: "server" finds the stored "SERVER".
    EXPECT_TRUE(o.LookSection(QStringLiteral("server")));
    EXPECT_TRUE(o.LookItem(QStringLiteral("Server name")));
    EXPECT_FALSE(o.LookItem(QStringLiteral("Missing")));

    QStringList lines;
    // Registry mode lists values as "name: value" in name order, with the boolean stored as 1;
    // file mode below uses "name=value".
    o.SectionValue(QStringLiteral("SERVER"), lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Security: 1"), QStringLiteral("Server name: db.example")}));

    // A second store on the same key sees the values: they were written at once.
    TSarvikOption again;
    again.SetOptionName(QStringLiteral("\\Software\\Vardo-Lumir"));
    again.SetSession(QStringLiteral("Server"));
    EXPECT_EQ(again.EventOptionReadString(QStringLiteral("Server name")), QStringLiteral("db.example"));
    QStringList sections;
    again.SectionItem(sections);
    EXPECT_EQ(sections, QStringList{QStringLiteral("SERVER")});

    TSarvikOption temp;
    // An empty option name falls back to a Temp key once the store is used.
    temp.SetOptionName(QString());
    temp.SectionItem(sections);
    EXPECT_EQ(temp.OptionName(), QStringLiteral("\\Software\\Temp\\lumir"));
}

#endif

TEST_F(SettingsStore, FileModeResolvesPaths)
{
    TSarvikOption bare;
    bare.SetConfig(NolEnumWinConfig::VelConfigFile);
    // A bare name gets .ini and lands in the program's folder, a full path is kept as given, and
    // an empty name takes the program name.
    bare.SetOptionName(QStringLiteral("settings"));
    bare.EventOptionWriteString(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(bare.OptionName(), home.path() + QStringLiteral("/bin/settings.ini"));
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/bin/settings.ini")));

    TSarvikOption full;
    full.SetConfig(NolEnumWinConfig::VelConfigFile);
    full.SetOptionName(home.path() + QStringLiteral("/conf/lumir.cfg"));
    full.EventOptionWriteString(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(full.OptionName(), home.path() + QStringLiteral("/conf/lumir.cfg"));

    TSarvikOption empty;
    empty.SetConfig(NolEnumWinConfig::VelConfigFile);
    empty.SetOptionName(QString());
    empty.EventOptionWriteString(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(empty.OptionName(), home.path() + QStringLiteral("/bin/lumir.ini"));

    TSarvikOption special;
    special.SetConfig(NolEnumWinConfig::VelConfigFile);
    special.SetFolderSpecial(NolEnumWinSysFolder::VelSysFolderRoaming);
    // Under a special folder the relative path is kept, but its extension is replaced by .ini.
    special.SetOptionName(QStringLiteral("Lumir/prefs.txt"));
    special.EventOptionWriteString(QStringLiteral("a"), QStringLiteral("b"));
#ifdef Q_OS_WIN // the test's own roaming folder (UseOwnSettings), never the user's
    EXPECT_EQ(special.OptionName(), home.path() + QStringLiteral("/AppData/Roaming/Lumir/prefs.ini"));
#else
    EXPECT_EQ(special.OptionName(), home.path() + QStringLiteral("/.config/Lumir/prefs.ini"));
#endif
}

TEST_F(SettingsStore, FileEncodingsRoundTrip)
{
    const QString text = QStringLiteral("Өвөрхангай аймаг");
    for (auto enc : {NolEnumWinEncode::VelEncodeUTF8, NolEnumWinEncode::VelEncodeUnicode,
                     NolEnumWinEncode::VelEncodeDef, NolEnumWinEncode::VelEncodeASCII}) {
        // Each encoding writes its own file, named after the encoding's enum value.
        const QString path = home.path() + QStringLiteral("/enc%1.ini").arg(int(enc));
        {
            TSarvikOption o;
            o.SetConfig(NolEnumWinConfig::VelConfigFile);
            o.SetEncode(enc);
            o.SetOptionName(path);
            o.SetSession(QStringLiteral("Main"));
            o.EventOptionWriteString(QStringLiteral("Name"), text);
            o.EventOptionWriteInteger(QStringLiteral("Count"), -42);
            o.EventOptionWriteFloat(QStringLiteral("Ratio"), 0.1);
            o.EventOptionWriteDateTime(QStringLiteral("When"), QDateTime(QDate(2021, 5, 3), QTime(10, 20, 30)));
            o.EventOptionWriteBinary(QStringLiteral("Blob"), QByteArray("\x01\x02\x03", 3));
            o.EventOptionWriteString(QStringLiteral("Lines"), QStringLiteral("a\nb\\c"));
        }
        const QByteArray bytes = ReadAll(path);
        if (enc == NolEnumWinEncode::VelEncodeUnicode) {
            // Unicode mode starts the file with the UTF-16 little-endian byte order mark, and
            // UTF-8 mode stores the text as its raw UTF-8 bytes.
            EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
        }
        if (enc == NolEnumWinEncode::VelEncodeUTF8) {
            EXPECT_TRUE(bytes.contains(text.toUtf8()));
        }

        TSarvikOption r;
        r.SetConfig(NolEnumWinConfig::VelConfigFile);
        r.SetEncode(enc);
        r.SetOptionName(path);
        // "MAIN" reaches the section written as "Main" because session names are upper-cased.
        r.SetSession(QStringLiteral("MAIN"));
        EXPECT_EQ(r.EventOptionReadInteger(QStringLiteral("Count")), -42);
        // Compared exactly, so the float must be written with enough digits to read back the same
        // double.
        EXPECT_EQ(r.EventOptionReadFloat(QStringLiteral("Ratio")), 0.1);
        EXPECT_EQ(r.EventOptionReadDateTime(QStringLiteral("When")), QDateTime(QDate(2021, 5, 3), QTime(10, 20, 30)));
        // The binary read gives 3 for the three bytes written.
        EXPECT_EQ(r.EventOptionReadBinary(QStringLiteral("Blob")), 3);
        // A line feed and a backslash survive the round trip inside one value.
        EXPECT_EQ(r.EventOptionReadString(QStringLiteral("Lines")), QStringLiteral("a\nb\\c"));
        // The system code page of this machine is UTF-8; elsewhere the default encoding may not hold Cyrillic.
        if (enc != NolEnumWinEncode::VelEncodeDef && enc != NolEnumWinEncode::VelEncodeASCII) {
            EXPECT_EQ(r.EventOptionReadString(QStringLiteral("Name")), text);
        }
        // Absent values give the defaults.
        EXPECT_EQ(r.EventOptionReadInteger(QStringLiteral("Nope")), 0);
        EXPECT_FALSE(r.EventOptionReadBoolean(QStringLiteral("Nope")));
        // An absent date reads as midnight at the start of the year 2000.
        EXPECT_EQ(r.EventOptionReadDate(QStringLiteral("Nope")), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        EXPECT_TRUE(r.EventOptionReadString(QStringLiteral("Nope")).isEmpty());
    }
}

TEST_F(SettingsStore, EraseAndOwnerOnlyFile)
{
    TSarvikOption o;
    o.SetConfig(NolEnumWinConfig::VelConfigFile);
    o.SetOptionName(home.path() + QStringLiteral("/x.ini"));
    o.SetSession(QStringLiteral("A"));
    o.EventOptionWriteString(QStringLiteral("k1"), QStringLiteral("v1"));
    o.EventOptionWriteString(QStringLiteral("k2"), QStringLiteral("v2"));
    o.SetSession(QStringLiteral("B"));
    o.EventOptionWriteString(QStringLiteral("k"), QStringLiteral("v"));
    QStringList names;
    // SectionName lists only the key names of a section, in the order shown.
    o.SectionName(QStringLiteral("A"), names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("k1"), QStringLiteral("k2")}));
    o.SectionKeyErase(QStringLiteral("A"), QStringLiteral("k1"));
    o.SectionValue(QStringLiteral("A"), names);
    // In file mode SectionValue gives "key=value", and the erased key is gone.
    EXPECT_EQ(names, QStringList{QStringLiteral("k2=v2")});
    o.SectionErase(QStringLiteral("B"));
    o.SectionItem(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("A")});
#ifndef Q_OS_WIN // Windows keeps access in ACLs, not in these bits
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(home.path() + QStringLiteral("/x.ini")).constData(), &st), 0);
    // The settings file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    // No side files such as temporary or backup copies remain after writing.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("x.ini.*")}, QDir::Files), QStringList());
}
// A settings file that cannot be read (here a folder stands in its place) does not stop the program: the
// store warns once and goes on with the defaults, and it never writes over what it could not read.
TEST_F(SettingsStore, AnUnreadableFileWarnsOnceAndGivesTheDefaults)
{
    const QString path = home.path() + QStringLiteral("/locked.ini");
    // A folder at the file's path makes the settings file unreadable.
    ASSERT_TRUE(QDir().mkpath(path));
    // Static because the handler must be a captureless lambda to convert to a function pointer, so
    // it cannot capture a local.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &Text) { warnings << Text; });
    // Two separate store objects on the same path still yield a single warning in total.
    for (int run = 0; run < 2; ++run) {
        TSarvikOption o;
        o.SetConfig(NolEnumWinConfig::VelConfigFile);
        o.SetOptionName(path);
        o.SetSession(QStringLiteral("Server"));
        EXPECT_NO_THROW({
            EXPECT_EQ(o.EventOptionReadString(QStringLiteral("Server name")), QString());
            EXPECT_EQ(o.EventOptionReadInteger(QStringLiteral("Kind")), 0);
            EXPECT_FALSE(o.LookSection(QStringLiteral("Server")));
            o.EventOptionWriteString(QStringLiteral("Server name"), QStringLiteral("db"));
        });
    }
    // The old handler is restored before the ASSERT, which would otherwise return early and leave
    // this one installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.first().contains(path));
    EXPECT_TRUE(QFileInfo(path).isDir());
}
