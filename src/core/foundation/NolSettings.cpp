/*
 * Keeps program settings as named values in sections behind SettingsBackend: either an in-memory
 * ini file written out whole through QSaveFile, or, on Windows, the registry through QSettings.
 * TSarvikOption opens its backend lazily in OpenStore and reopens it whenever a setter that
 * changes where settings live marks VarRefresh. Reads and writes address the section in
 * VarOptionSection, and every typed value is kept as text. Off Windows, a registry configuration
 * becomes an ini file in the config folder, marked as registry-shaped and written after every
 * change.
 */
#include "NolSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStringConverter>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace lumir {

// ---------------------------------------------------------------------------------------------------------
// Backing stores

class SettingsBackend {
public:
    // One implementation per store. TSarvikOption holds one in VarOptionSave and reaches it only
    // through OpenStore.
    virtual ~SettingsBackend() = default;
    virtual QStringList Sections() const = 0;
    virtual QStringList Names(const QString &Section) const = 0;
    virtual bool Read(const QString &Section, const QString &Name, QString &Value) const = 0;
    virtual void Write(const QString &Section, const QString &Name, const QString &Value) = 0;
    virtual void EraseSection(const QString &Section) = 0;
    virtual void EraseValue(const QString &Section, const QString &Name) = 0;
    // Writes the whole store to disk; the registry needs none.
    virtual void Flush(NolEnumWinEncode) {}
    virtual QString FileName() const { return {}; }
    // True for the registry and for the file that replaces it off Windows. Writes are then flushed
    // at once, and SectionValue sorts the names and shows them as name: value.
    virtual bool RegistryLayout() const = 0;
};

namespace {

QStringConverter::Encoding EncodingOf(NolEnumWinEncode e)
{
    switch (e) {
    case NolEnumWinEncode::VelEncodeUTF8: return QStringConverter::Utf8;
    case NolEnumWinEncode::VelEncodeUnicode: return QStringConverter::Utf16LE;
    case NolEnumWinEncode::VelEncodeDef:
    case NolEnumWinEncode::VelEncodeASCII: return QStringConverter::System;
    }
    return QStringConverter::System;
}

// An ini file held in memory: sections and values keep the order they were first written in.
class IniBackend final : public SettingsBackend {
public:
    IniBackend(QString path, NolEnumWinEncode encode, bool registryLayout)
        : m_path(std::move(path)), m_registryLayout(registryLayout)
    {
        // The file is read once, here. Changes another program makes to it later are not seen
        // until the store is reopened.
        Load(encode);
    }

    QStringList Sections() const override
    {
        QStringList r;
        for (const auto &s : m_sections)
            r << s.Name;
        return r;
    }
    QStringList Names(const QString &Section) const override
    {
        QStringList r;
        if (const auto *s = Find(Section))
            for (const auto &v : s->Values)
                r << v.first;
        return r;
    }
    bool Read(const QString &Section, const QString &Name, QString &Value) const override
    {
        if (const auto *s = Find(Section))
            for (const auto &v : s->Values)
                if (IniNamesEqual(v.first, Name)) {
                    Value = v.second;
                    return true;
                }
        return false;
    }
    void Write(const QString &Section, const QString &Name, const QString &Value) override
    {
        // An existing value is replaced where it stands. A new one goes to the end of its section,
        // and a missing section is added at the end, so file order follows the order of first
        // writing.
        auto *s = Find(Section);
        if (!s) {
            m_sections.push_back({Section, {}});
            s = &m_sections.back();
        }
        for (auto &v : s->Values)
            if (IniNamesEqual(v.first, Name)) {
                v.second = Value;
                return;
            }
        s->Values.emplace_back(Name, Value);
    }
    void EraseSection(const QString &Section) override
    {
        // Every matching section goes, repeats included.
        std::erase_if(m_sections, [&](const IniSectionText &s) { return IniNamesEqual(s.Name, Section); });
    }
    void EraseValue(const QString &Section, const QString &Name) override
    {
        if (auto *s = Find(Section))
            std::erase_if(s->Values, [&](const auto &v) { return IniNamesEqual(v.first, Name); });
    }
    void Flush(NolEnumWinEncode encode) override
    {
        // A file that existed but could not be read is never written, so its contents are not
        // replaced by defaults.
        if (m_unreadable)
            return;
        QString text;
        for (const auto &s : m_sections) {
            text += QLatin1Char('[') + s.Name + QStringLiteral("]\n");
            for (const auto &v : s.Values)
                text += v.first + QLatin1Char('=') + EscapeIniValue(v.second) + QLatin1Char('\n');
            text += QLatin1Char('\n');
        }
        QByteArray bytes;
        // Only UTF-16 gets a byte-order mark, written by hand here, since the encoder is given no
        // flag to write one. UTF-8 and the system encoding go without a mark and are read back
        // through the same fallback encoding.
        if (encode == NolEnumWinEncode::VelEncodeUnicode)
            bytes = QByteArray("\xFF\xFE", 2);
        QStringEncoder encoder(EncodingOf(encode));
        bytes += QByteArray(encoder.encode(text));

        const QFileInfo info(m_path);
        QDir().mkpath(info.absolutePath());
        // Written to a file of its own beside the target and put in its place in one step (a rename on POSIX,
        // MoveFileEx on Windows): a failed write never leaves half a file, and two copies of the program
        // saving at the same moment never meet in one temporary file. The file is readable by the owner only,
        // since it says where the database is.
        QSaveFile out(m_path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            throw std::runtime_error(QStringLiteral("Cannot write the settings file %1: %2")
                                         .arg(m_path, out.errorString())
                                         .toStdString());
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!out.commit())
            throw std::runtime_error(QStringLiteral("Cannot replace the settings file %1: %2")
                                         .arg(m_path, out.errorString())
                                         .toStdString());
    }
    QString FileName() const override { return m_path; }
    bool RegistryLayout() const override { return m_registryLayout; }

private:
    // The first section whose name matches, regardless of case.
    IniSectionText *Find(const QString &name)
    {
        for (auto &s : m_sections)
            if (IniNamesEqual(s.Name, name))
                return &s;
        return nullptr;
    }
    // The const lookup reuses the other one, and nothing is changed through it.
    const IniSectionText *Find(const QString &name) const { return const_cast<IniBackend *>(this)->Find(name); }

    void Load(NolEnumWinEncode encode)
    {
        // A missing file is no error: the store starts empty, and the first Flush creates it.
        if (!QFile::exists(m_path))
            return;
        QString error;
        const std::optional<QString> text = ReadIniText(m_path, EncodingOf(encode), &error);
        if (!text) {
            // Settings are a convenience: without them the program starts with its defaults. What could not
            // be read is never written over, and the user is told once per file and run.
            m_unreadable = true;
            // Shared by every store in the process, so each path is warned about once per run.
            static QSet<QString> warned;
            if (!warned.contains(m_path)) {
                warned.insert(m_path);
                qWarning().noquote() << QStringLiteral("Тохиргооны файлыг уншиж чадсангүй, анхны тохиргоогоор "
                                                       "үргэлжлүүлнэ: %1 (%2)")
                                            .arg(m_path, error);
            }
            return;
        }
        // Escaped style, so values come back exactly as Flush wrote them before escaping.
        m_sections = ParseIniText(*text, IniValueStyle::Escaped);
    }

    QString m_path;
    bool m_registryLayout;
    bool m_unreadable = false;
    std::vector<IniSectionText> m_sections;
};

#ifdef Q_OS_WIN
// The real registry: one subkey per section under the key path.
class RegistryBackend final : public SettingsBackend {
public:
    // A path that begins with a root key name such as HKEY_CURRENT_USER makes QSettings open that
    // registry key.
    explicit RegistryBackend(const QString &rootAndPath) : m_settings(rootAndPath, QSettings::NativeFormat) {}
    QStringList Sections() const override { return m_settings.childGroups(); }
    QStringList Names(const QString &Section) const override
    {
        // beginGroup changes the object's current group, hence the const_cast. endGroup restores
        // it before returning.
        auto &s = const_cast<QSettings &>(m_settings);
        s.beginGroup(Section);
        QStringList r = s.childKeys();
        s.endGroup();
        return r;
    }
    bool Read(const QString &Section, const QString &Name, QString &Value) const override
    {
        const QString key = Section + QLatin1Char('/') + Name;
        if (!m_settings.contains(key))
            return false;
        // The value is handed back as text, whatever type the registry holds.
        Value = m_settings.value(key).toString();
        return true;
    }
    void Write(const QString &Section, const QString &Name, const QString &Value) override
    {
        m_settings.setValue(Section + QLatin1Char('/') + Name, Value);
        // Synced after each write, since this store has no whole-store flush.
        m_settings.sync();
    }
    // Removing a group name drops the whole subkey with all its values.
    void EraseSection(const QString &Section) override { m_settings.remove(Section); }
    void EraseValue(const QString &Section, const QString &Name) override
    {
        m_settings.remove(Section + QLatin1Char('/') + Name);
    }
    bool RegistryLayout() const override { return true; }

private:
    QSettings m_settings;
};
#endif

QString &ProgramFileOverride()
{
    // One override for the whole process, read by every TSarvikOption.
    static QString path;
    return path;
}

QString ChangeExtension(const QString &path, const QString &ext)
{
    // Replaces only the last suffix and keeps the directory part as given: /opt/x/lumir.bin
    // becomes /opt/x/lumir.ini, a.b.c becomes a.b.ini, and lumir becomes lumir.ini.
    const QFileInfo info(path);
    const QString dir = path.left(path.size() - info.fileName().size());
    return dir + info.completeBaseName() + ext;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

std::uint32_t RegAccessMask(NolEnumRegAccess Access)
{
    static constexpr std::uint32_t masks[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010,
                                              0x0020, 0x20019, 0x20006, 0x20019, 0xF003F};
    std::uint32_t mask = 0;
    // Bit i of Access selects entry i of the table, and the selected entries are or-ed together:
    // bits 0 and 2 give 0x0001 | 0x0004 = 0x0005. Bits from 10 up select nothing.
    for (unsigned i = 0; i < std::size(masks); ++i)
        if (Access & (1u << i))
            mask |= masks[i];
    return mask;
}

QString RegKeyRootName(NolEnumWinRegKey Key)
{
    // Used both as the start of a QSettings registry path and as a folder name for the substitute
    // files.
    switch (Key) {
    case NolEnumWinRegKey::VelRegKeyRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case NolEnumWinRegKey::VelRegKeyCurrent: return QStringLiteral("HKEY_CURRENT_USER");
    case NolEnumWinRegKey::VelRegKeyMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case NolEnumWinRegKey::VelRegKeyUsers: return QStringLiteral("HKEY_USERS");
    case NolEnumWinRegKey::VelRegKeyData: return QStringLiteral("HKEY_PERFORMANCE_DATA");
    case NolEnumWinRegKey::VelRegKeyConfig: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case NolEnumWinRegKey::VelRegKeyDynData: return QStringLiteral("HKEY_DYN_DATA");
    }
    return {};
}

QString RegistrySubstituteFile(NolEnumWinRegKey Root, const QString &KeyPath)
{
    QStringList parts;
    // Either separator splits the key, and empty, . and .. parts are dropped, so no part climbs
    // out of the substitute folder. For example (Current, \Software\Temp\lumir) gives
    // <config>/vardo-lumir-registry/HKEY_CURRENT_USER/Software/Temp/lumir.ini, and a key with no
    // parts becomes default.ini.
    for (const QString &p : QString(KeyPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
        if (!p.isEmpty() && p != QStringLiteral(".") && p != QStringLiteral(".."))
            parts << p;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/vardo-lumir-registry/") + RegKeyRootName(Root) + QLatin1Char('/') +
           (parts.isEmpty() ? QStringLiteral("default") : parts.join(QLatin1Char('/'))) + QStringLiteral(".ini");
}

// Takes effect for stores opened afterwards; an empty path brings back the application's own.
void TSarvikOption::SetProgramFile(const QString &Path) { ProgramFileOverride() = Path; }

QString TSarvikOption::ProgramFile()
{
    // In order: the override, then the running application's path, else lumir in the current
    // folder when no application object exists.
    if (!ProgramFileOverride().isEmpty())
        return ProgramFileOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QDir::currentPath() + QStringLiteral("/lumir");
}

// VarRefresh starts true, so the first read or write opens the store. VarChange starts true, so
// each change is written at once.
TSarvikOption::TSarvikOption()
    : VarOptionName(QStringLiteral("VevIVEV")), VarOptionSection(QStringLiteral("SarvikSetting")),
      VarOption(NolEnumWinConfig::VelConfigRegistry), VarOptionEncode(NolEnumWinEncode::VelEncodeUnicode),
      VarOptionFolder(QStringLiteral("PTMFLDR")), VarOptionFolderSys(NolEnumWinSysFolder::VelSysFolderNone),
      VarOptionRegKey(NolEnumWinRegKey::VelRegKeyCurrent),
      VarOptionRegAccess(RegAccessBit(NolEnumWinRegAccessKey::VelRegAccessAll)), VarRefresh(true), VarChange(true)
{
}

TSarvikOption::~TSarvikOption()
{
    // A destructor must not throw: a last write that fails is lost, as every earlier one was already
    // written when it was made.
    try {
        // Only a file configuration is flushed here. The registry and its substitute file are
        // written as each change is made.
        if (VarOptionSave && VarOption == NolEnumWinConfig::VelConfigFile && VarChange)
            VarOptionSave->Flush(VarOptionEncode);
    } catch (...) {
    }
}

void TSarvikOption::SetOptionName(const QString &Value)
{
    // Trimmed first, so a name that differs only in blanks opens no new store.
    const QString v = TextTrim(Value);
    if (v == VarOptionName)
        return;
    VarOptionName = v;
    VarRefresh = true;
}

void TSarvikOption::SetSession(const QString &Value)
{
    // Compared before packing, so "Sarvik Setting" is stored as SARVIKSETTING each time it is set.
    // The store is not reopened, since the section does not choose it. Ini lookups ignore case, so
    // the default SarvikSetting and SARVIKSETTING name the same section there.
    if (Value == VarOptionSection)
        return;
    VarOptionSection = PackUpper(Value);
}

void TSarvikOption::SetConfig(NolEnumWinConfig Value)
{
    if (Value == VarOption)
        return;
    VarOption = Value;
    VarRefresh = true;
}

void TSarvikOption::SetEncode(NolEnumWinEncode Value)
{
    if (Value == VarOptionEncode)
        return;
    VarOptionEncode = Value;
    VarRefresh = true;
}

void TSarvikOption::SetFolder(const QString &Value)
{
    const QString v = TextTrim(Value);
    if (v == VarOptionFolder)
        return;
    VarOptionFolder = v;
    VarRefresh = true;
}

void TSarvikOption::SetFolderSpecial(NolEnumWinSysFolder Value)
{
    if (Value == VarOptionFolderSys)
        return;
    VarOptionFolderSys = Value;
    VarRefresh = true;
}

void TSarvikOption::SetRegKey(NolEnumWinRegKey Value)
{
    if (Value == VarOptionRegKey)
        return;
    VarOptionRegKey = Value;
    VarRefresh = true;
}

void TSarvikOption::SetRegAccess(NolEnumRegAccess Value)
{
    if (Value == VarOptionRegAccess)
        return;
    VarOptionRegAccess = Value;
    VarRefresh = true;
}

void TSarvikOption::OpenStore()
{
    // Every setter that changes where settings live sets VarRefresh; otherwise the open store is
    // reused.
    if (!VarRefresh)
        return;
    VarOptionSave.reset();
    QString p = VarOptionName;
    if (VarOption == NolEnumWinConfig::VelConfigRegistry) {
        if (p.isEmpty()) {
            QString title = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
            if (title.isEmpty())
                title = QFileInfo(ProgramFile()).completeBaseName();
            p = QStringLiteral("\\Software\\Temp\\") + title;
        }
#ifdef Q_OS_WIN
        // In Qt's test mode the key moves under Software\qttest of its root, as Qt's own folders move to qttest
        // ones: a test never reads, writes or deletes the user's real settings.
        const QString testKey = QStandardPaths::isTestModeEnabled() ? QStringLiteral("\\Software\\qttest") : QString();
        VarOptionSave = std::make_unique<RegistryBackend>(RegKeyRootName(VarOptionRegKey) + testKey + p);
#else
        VarOptionSave = std::make_unique<IniBackend>(RegistrySubstituteFile(VarOptionRegKey, p),
                                                     NolEnumWinEncode::VelEncodeUTF8, true);
#endif
    } else {
        // The program file gives the default name and folder of a file store.
        const QFileInfo program(ProgramFile());
        if (VarOptionFolderSys != NolEnumWinSysFolder::VelSysFolderNone) {
            // With a special folder, any directory part of the name becomes a subfolder created
            // under it, and the file name (the program's when none is given) takes the .ini
            // suffix. So cfg/lumir.conf under the local data folder gives <data>/cfg/lumir.ini.
            const QFileInfo given(p);
            const QString dirPart = p.contains(QLatin1Char('/')) || p.contains(QLatin1Char('\\'))
                                        ? QDir::fromNativeSeparators(p).section(QLatin1Char('/'), 0, -2)
                                        : QString();
            const QString base = SpecialFolderBase(VarOptionFolderSys, dirPart);
            if (!base.isEmpty()) {
                const QString name = p.isEmpty() ? program.fileName() : given.fileName();
                p = ChangeExtension(base + name, QStringLiteral(".ini"));
            }
        }
        // Without a usable special folder, an empty name gives the program's path with .ini, and a
        // bare name such as settings gives settings.ini beside the program. A name with a
        // separator is used as it is, suffix included.
        if (p.isEmpty())
            p = ChangeExtension(program.absoluteFilePath(), QStringLiteral(".ini"));
        else if (!p.contains(QLatin1Char('/')) && !p.contains(QLatin1Char('\\')))
            p = ChangeExtension(program.absolutePath() + QLatin1Char('/') + p, QStringLiteral(".ini"));
        VarOptionSave = std::make_unique<IniBackend>(p, VarOptionEncode, false);
    }
    // The resolved path or key replaces the name, so setting that same name again later keeps the
    // store open.
    VarOptionName = p;
    VarRefresh = false;
}

QString TSarvikOption::StoreFile()
{
    OpenStore();
    // Empty for the registry, which names no file.
    return VarOptionSave->FileName();
}

void TSarvikOption::FlushStore()
{
    // A file configuration uses its chosen encoding, and the substitute file always uses UTF-8,
    // the encoding it was opened with. The real registry's Flush does nothing.
    if (VarOption == NolEnumWinConfig::VelConfigFile || VarOptionSave->RegistryLayout())
        VarOptionSave->Flush(VarOption == NolEnumWinConfig::VelConfigFile ? VarOptionEncode
                                                                           : NolEnumWinEncode::VelEncodeUTF8);
}

bool TSarvikOption::LookSection(const QString &Section)
{
    OpenStore();
    // A section counts as present only when it holds at least one value.
    return !VarOptionSave->Names(Section).isEmpty();
}

bool TSarvikOption::LookItem(const QString &ValueName)
{
    OpenStore();
    QString unused;
    // Looks in the current section, VarOptionSection, alone.
    return VarOptionSave->Read(VarOptionSection, ValueName, unused);
}

void TSarvikOption::SectionName(const QString &Section, QStringList &Items)
{
    OpenStore();
    // For the registry these are the subkey's value names, as QSettings lists them.
    Items = VarOptionSave->Names(Section);
}

void TSarvikOption::SectionItem(QStringList &Value)
{
    OpenStore();
    // Every section name; an ini store keeps them in file order.
    Value = VarOptionSave->Sections();
}

void TSarvikOption::SectionValue(const QString &Section, QStringList &SecValues)
{
    OpenStore();
    SecValues.clear();
    QStringList names = VarOptionSave->Names(Section);
    // Registry-shaped stores list the names sorted and as name: value; file stores keep file order
    // and name=value.
    if (VarOptionSave->RegistryLayout())
        names.sort();
    for (const QString &name : names) {
        QString value;
        VarOptionSave->Read(Section, name, value);
        SecValues << (VarOptionSave->RegistryLayout() ? name + QStringLiteral(": ") + value
                                                      : name + QLatin1Char('=') + value);
    }
}

void TSarvikOption::SectionErase(const QString &Section)
{
    OpenStore();
    VarOptionSave->EraseSection(Section);
    // With VarChange off, the erasure is not written out here.
    if (VarChange)
        FlushStore();
}

void TSarvikOption::SectionKeyErase(const QString &Section, const QString &ValueName)
{
    OpenStore();
    VarOptionSave->EraseValue(Section, ValueName);
    if (VarChange)
        FlushStore();
}

void TSarvikOption::WriteText(const QString &ValueName, const QString &Text)
{
    OpenStore();
    // Goes to the current section, where the backend replaces any existing value in place.
    VarOptionSave->Write(VarOptionSection, ValueName, Text);
    // The registry substitute is a file too: it is written at once, as the registry would be.
    if (VarChange || VarOptionSave->RegistryLayout())
        FlushStore();
}

bool TSarvikOption::ReadText(const QString &ValueName, QString &Text)
{
    OpenStore();
    // False, with Text untouched, when the value is absent.
    return VarOptionSave->Read(VarOptionSection, ValueName, Text);
}

namespace {
const QDateTime &DefaultDate()
{
    // 2000-01-01 00:00 stands for a date that is missing or cannot be parsed.
    static const QDateTime d(QDate(2000, 1, 1), QTime(0, 0));
    return d;
}
// ISO 8601 with milliseconds, the form DateFromText reads back.
QString DateText(const QDateTime &v) { return v.toString(Qt::ISODateWithMs); }
QDateTime DateFromText(const QString &t)
{
    const QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    return d.isValid() ? d : DefaultDate();
}
} // namespace

int TSarvikOption::EventOptionReadInteger(const QString &ValueName)
{
    QString t;
    // A missing value, or one that is not a whole number, gives 0: " 42 " gives 42, and 4x gives
    // 0.
    if (!ReadText(ValueName, t))
        return 0;
    bool ok = false;
    const int v = TextTrim(t).toInt(&ok);
    return ok ? v : 0;
}

double TSarvikOption::EventOptionReadFloat(const QString &ValueName)
{
    QString t;
    // As for integers: a missing or unparsable value gives 0.0.
    if (!ReadText(ValueName, t))
        return 0.0;
    bool ok = false;
    const double v = TextTrim(t).toDouble(&ok);
    return ok ? v : 0.0;
}

bool TSarvikOption::EventOptionReadBoolean(const QString &ValueName)
{
    QString t;
    if (!ReadText(ValueName, t))
        return false;
    // A number is true when nonzero, so 2 gives true. Any other text is true only when it reads
    // true, in any case, after trimming, so yes gives false.
    t = TrimLower(t);
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v != 0 : t == QStringLiteral("true");
}

QDateTime TSarvikOption::EventOptionReadDate(const QString &ValueName)
{
    QString t;
    return ReadText(ValueName, t) ? DateFromText(t) : DefaultDate();
}
// Time and date-and-time share the date's text form and its default.
QDateTime TSarvikOption::EventOptionReadTime(const QString &ValueName) { return EventOptionReadDate(ValueName); }
QDateTime TSarvikOption::EventOptionReadDateTime(const QString &ValueName) { return EventOptionReadDate(ValueName); }

QString TSarvikOption::EventOptionReadString(const QString &ValueName)
{
    QString t;
    // An absent value and an empty one both give the empty text.
    return ReadText(ValueName, t) ? t : QString();
}

int TSarvikOption::EventOptionReadBinary(const QString &ValueName)
{
    QString t;
    if (!ReadText(ValueName, t))
        return 0;
    // Returns the number of bytes the hex text decodes to, not the bytes themselves: 0A0B gives 2.
    return int(QByteArray::fromHex(t.toLatin1()).size());
}

void TSarvikOption::EventOptionWriteInteger(const QString &ValueName, int Value)
{
    // Plain decimal, which EventOptionReadInteger reads back.
    WriteText(ValueName, QString::number(Value));
}
void TSarvikOption::EventOptionWriteFloat(const QString &ValueName, double Value)
{
    // 'g' with 17 significant digits, enough for any double to read back as the same value.
    WriteText(ValueName, QString::number(Value, 'g', 17));
}
void TSarvikOption::EventOptionWriteBoolean(const QString &ValueName, bool Value)
{
    // 1 or 0, which EventOptionReadBoolean reads back.
    WriteText(ValueName, Value ? QStringLiteral("1") : QStringLiteral("0"));
}
void TSarvikOption::EventOptionWriteDate(const QString &ValueName, const QDateTime &Value)
{
    WriteText(ValueName, DateText(Value));
}
void TSarvikOption::EventOptionWriteTime(const QString &ValueName, const QDateTime &Value)
{
    WriteText(ValueName, DateText(Value));
}
void TSarvikOption::EventOptionWriteDateTime(const QString &ValueName, const QDateTime &Value)
{
    WriteText(ValueName, DateText(Value));
}
void TSarvikOption::EventOptionWriteString(const QString &ValueName, const QString &Value)
{
    WriteText(ValueName, Value);
}
void TSarvikOption::EventOptionWriteBinary(const QString &ValueName, const QByteArray &Value)
{
    // Upper-case hex with two digits per byte, so the bytes 0x0A 0xFF give 0AFF.
    WriteText(ValueName, QString::fromLatin1(Value.toHex().toUpper()));
}

} // namespace lumir
