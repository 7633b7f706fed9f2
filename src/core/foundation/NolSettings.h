#pragma once
// Program settings: named values grouped in sections, kept in the registry (on Windows; elsewhere a file
// per root and key path that keeps the registry's layout) or in an ini file. The backing store opens
// lazily, on the first operation after any location setting changed; in file mode every change is
// written to disk at once when AutoUpdate is on.

#include "IniText.h"
#include "NolCore.h"
#include "NolFileSys.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringConverter>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumir {

enum class NolEnumWinConfig : std::uint8_t { VelConfigFile = 0, VelConfigRegistry = 1 };

enum class NolEnumWinRegKey : std::uint8_t {
    VelRegKeyRoot = 0,
    VelRegKeyCurrent = 1,
    VelRegKeyMachine = 2,
    VelRegKeyUsers = 3,
    VelRegKeyData = 4,
    VelRegKeyConfig = 5,
    VelRegKeyDynData = 6,
};

enum class NolEnumWinRegAccessKey : std::uint8_t {
    VelRegAccessQuery = 0,
    VelRegAccessValue,
    VelRegAccessCreateSubKey,
    VelRegAccessEnumSubKeys,
    VelRegAccessNotify,
    VelRegAccessCreateLink,
    VelRegAccessRead,
    VelRegAccessWrite,
    VelRegAccessExecute,
    VelRegAccessAll,
};

// A set of access keys, one bit per member in member order.
using NolEnumRegAccess = std::uint16_t;
constexpr NolEnumRegAccess RegAccessBit(NolEnumWinRegAccessKey k) { return NolEnumRegAccess(1u << unsigned(k)); }
std::uint32_t RegAccessMask(NolEnumRegAccess Access);
QString RegKeyRootName(NolEnumWinRegKey Key);

// Where registry mode keeps a key on platforms without a registry.
QString RegistrySubstituteFile(NolEnumWinRegKey Root, const QString &KeyPath);

class SettingsBackend;

class TSarvikOption {
public:
    TSarvikOption();
    ~TSarvikOption();
    TSarvikOption(const TSarvikOption &) = delete;
    TSarvikOption &operator=(const TSarvikOption &) = delete;

    QString OptionName() const { return VarOptionName; }
    void SetOptionName(const QString &Value);
    QString Session() const { return VarOptionSection; }
    void SetSession(const QString &Value);
    NolEnumWinConfig Config() const { return VarOption; }
    void SetConfig(NolEnumWinConfig Value);
    NolEnumWinEncode Encode() const { return VarOptionEncode; }
    void SetEncode(NolEnumWinEncode Value);
    QString Folder() const { return VarOptionFolder; }
    void SetFolder(const QString &Value);
    NolEnumWinSysFolder FolderSpecial() const { return VarOptionFolderSys; }
    void SetFolderSpecial(NolEnumWinSysFolder Value);
    NolEnumWinRegKey RegKey() const { return VarOptionRegKey; }
    void SetRegKey(NolEnumWinRegKey Value);
    NolEnumRegAccess RegAccess() const { return VarOptionRegAccess; }
    void SetRegAccess(NolEnumRegAccess Value);
    bool AutoUpdate() const { return VarChange; }
    void SetAutoUpdate(bool Value) { VarChange = Value; }

    // Opens the backing store if a location setting changed since it was last opened.
    void OpenStore();
    // The file that backs the store (ini file, or the registry substitute); empty on the real registry.
    QString StoreFile();

    bool LookSection(const QString &Section);
    bool LookItem(const QString &ValueName);
    void SectionName(const QString &Section, QStringList &Items);
    void SectionItem(QStringList &Value);
    void SectionValue(const QString &Section, QStringList &SecValues);
    void SectionErase(const QString &Section);
    void SectionKeyErase(const QString &Section, const QString &ValueName);

    int EventOptionReadInteger(const QString &ValueName);
    double EventOptionReadFloat(const QString &ValueName);
    bool EventOptionReadBoolean(const QString &ValueName);
    QDateTime EventOptionReadDate(const QString &ValueName);
    QDateTime EventOptionReadTime(const QString &ValueName);
    QDateTime EventOptionReadDateTime(const QString &ValueName);
    QString EventOptionReadString(const QString &ValueName);
    int EventOptionReadBinary(const QString &ValueName);

    void EventOptionWriteInteger(const QString &ValueName, int Value);
    void EventOptionWriteFloat(const QString &ValueName, double Value);
    void EventOptionWriteBoolean(const QString &ValueName, bool Value);
    void EventOptionWriteDate(const QString &ValueName, const QDateTime &Value);
    void EventOptionWriteTime(const QString &ValueName, const QDateTime &Value);
    void EventOptionWriteDateTime(const QString &ValueName, const QDateTime &Value);
    void EventOptionWriteString(const QString &ValueName, const QString &Value);
    void EventOptionWriteBinary(const QString &ValueName, const QByteArray &Value);

    // Indexed-property style access, keyed by value name.
    int DataInt(const QString &Name) { return EventOptionReadInteger(Name); }
    void SetDataInt(const QString &Name, int Value) { EventOptionWriteInteger(Name, Value); }
    double DataFloat(const QString &Name) { return EventOptionReadFloat(Name); }
    void SetDataFloat(const QString &Name, double Value) { EventOptionWriteFloat(Name, Value); }
    bool DataBool(const QString &Name) { return EventOptionReadBoolean(Name); }
    void SetDataBool(const QString &Name, bool Value) { EventOptionWriteBoolean(Name, Value); }
    QDateTime DataDate(const QString &Name) { return EventOptionReadDate(Name); }
    void SetDataDate(const QString &Name, const QDateTime &Value) { EventOptionWriteDate(Name, Value); }
    QDateTime DataTime(const QString &Name) { return EventOptionReadTime(Name); }
    void SetDataTime(const QString &Name, const QDateTime &Value) { EventOptionWriteTime(Name, Value); }
    QDateTime DataDateTime(const QString &Name) { return EventOptionReadDateTime(Name); }
    void SetDataDateTime(const QString &Name, const QDateTime &Value) { EventOptionWriteDateTime(Name, Value); }
    QString DataStr(const QString &Name) { return EventOptionReadString(Name); }
    void SetDataStr(const QString &Name, const QString &Value) { EventOptionWriteString(Name, Value); }
    int DataBin(const QString &Name) { return EventOptionReadBinary(Name); }
    void SetDataStream(const QString &Name, const QByteArray &Value) { EventOptionWriteBinary(Name, Value); }

    // The program's own name, used where a location is not given (tests set it).
    static void SetProgramFile(const QString &Path);
    static QString ProgramFile();

private:
    void FlushStore();
    void WriteText(const QString &ValueName, const QString &Text);
    bool ReadText(const QString &ValueName, QString &Text);

    QString VarOptionName;
    QString VarOptionSection;
    NolEnumWinConfig VarOption;
    NolEnumWinEncode VarOptionEncode;
    QString VarOptionFolder;
    NolEnumWinSysFolder VarOptionFolderSys;
    std::unique_ptr<SettingsBackend> VarOptionSave;
    NolEnumWinRegKey VarOptionRegKey;
    NolEnumRegAccess VarOptionRegAccess;
    bool VarRefresh;
    bool VarChange;
};

} // namespace lumir
