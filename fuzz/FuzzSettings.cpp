// Arbitrary bytes as the settings file and as the administrator's site file. Nothing may crash, hang or read
// out of bounds. What the settings reader takes in must survive being written out and read again unchanged,
// and the site file may only ever yield a working year the program accepts.
//
// The first byte picks the file's encoding for the settings reader; the rest is the file.
#include "app/AppCore.h"
#include "engine/StartProfile.h"
#include "foundation/NolCore.h"
#include "foundation/NolSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

using namespace lumir;

namespace {
void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

class NoVault final : public PasswordVault {
public:
    bool Store(const QString &, const QString &) override { return false; }
    std::optional<QString> Load(const QString &) override { return std::nullopt; }
    void Remove(const QString &) override {}
};

struct Sandbox {
    Sandbox()
    {
        Require(dir.isValid());
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/.local/share")).toUtf8());
        TSarvikOption::SetProgramFile(dir.path() + QStringLiteral("/bin/lumir"));
        core = std::make_unique<TAppCore>(std::make_unique<NoVault>());
    }
    QString Path(const char *Name) const { return dir.filePath(QString::fromLatin1(Name)); }
    QTemporaryDir dir;
    std::unique_ptr<TAppCore> core;
};

void WriteFile(const QString &Path, const char *Data, std::size_t Size)
{
    QFile f(Path);
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Require(f.write(Data, qint64(Size)) == qint64(Size));
}

using Store = std::map<std::pair<QString, QString>, QString>;

// Every value the store answers with, by section and name as the store itself lists them; every typed
// reader is asked too, for what they do with arbitrary text.
Store ReadAll(TSarvikOption &Option)
{
    Store values;
    QStringList sections;
    Option.SectionItem(sections);
    for (const QString &section : sections) {
        QStringList names;
        Option.SectionName(section, names);
        QStringList lines;
        Option.SectionValue(section, lines);
        Require(lines.size() == names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QString &line = lines[i];
            Require(line.startsWith(names[i] + QLatin1Char('=')));
            values.emplace(std::make_pair(TextUpper(section), TextUpper(names[i])), line.mid(names[i].size() + 1));
        }
        Option.SetSession(section);
        for (const QString &name : names) {
            (void)Option.EventOptionReadInteger(name);
            (void)Option.EventOptionReadFloat(name);
            (void)Option.EventOptionReadBoolean(name);
            (void)Option.EventOptionReadDateTime(name);
            (void)Option.EventOptionReadBinary(name);
        }
    }
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Sandbox box;
    if (Size == 0)
        return 0;
    const auto encode = NolEnumWinEncode(Data[0] % 4);
    const char *text = reinterpret_cast<const char *>(Data + 1);
    const std::size_t size = Size - 1;

    // The settings store: read whole, written out, read again.
    const QString path = box.Path("settings.ini");
    WriteFile(path, text, size);
    Store first;
    {
        TSarvikOption option;
        option.SetConfig(NolEnumWinConfig::VelConfigFile);
        option.SetEncode(encode);
        option.SetOptionName(path);
        first = ReadAll(option);
        // Writing a value makes the store write the whole file back in its own form.
        option.SetSession(QStringLiteral("FuzzExtra"));
        option.EventOptionWriteString(QStringLiteral("Mark"), QStringLiteral("x"));
    }
    {
        TSarvikOption again;
        again.SetConfig(NolEnumWinConfig::VelConfigFile);
        again.SetEncode(encode);
        again.SetOptionName(path);
        Store second = ReadAll(again);
        const auto mark = second.find({QStringLiteral("FUZZEXTRA"), QStringLiteral("MARK")});
        Require(mark != second.end() && mark->second == QStringLiteral("x"));
        second.erase(mark);
        // A file that already had the section keeps what it had there; only whole-text values are compared,
        // since a lone surrogate from a UTF-16 file has no spelling in the narrower encodings.
        for (const auto &[key, value] : first) {
            if (!value.isValidUtf16() || !key.first.isValidUtf16() || !key.second.isValidUtf16())
                continue;
            if (key == std::make_pair(QStringLiteral("FUZZEXTRA"), QStringLiteral("MARK")))
                continue; // the value written over
            const auto found = second.find(key);
            Require(found != second.end());
            Require(found->second == value);
        }
    }

    // The site file, as the program reads it when it starts.
    const QString site = box.Path("site/vardo-lumir.ini");
    QDir().mkpath(QFileInfo(site).absolutePath());
    WriteFile(site, text, size);
    StartSources sources;
    sources.SiteFiles = {site};
    sources.EmbeddedFile = box.Path("data/lumir.db");
    const int year = SiteWorkYear(sources);
    Require(year == 2021 || (year >= 1900 && year <= 9999));
    const StartChoice choice = ChooseStartProfile(*box.core, sources);
    Require(choice.Start.WorkYear == year);
    return 0;
}
