#pragma once
// What the tests need of the platform they run on: whether it is Wine, and workbooks the program wrote,
// read back by another reader: Debian's python3 with openpyxl, through
// tests/tools/read_xlsx.py (the first sheet's rows, merged ranges, frozen pane and column widths as JSON).
//
// A Windows build of the tests runs under Wine, which starts a Linux program but cannot wait for it or read
// its exit status. There the reading back is left to scripts/windows-test.sh, which reads the workbooks the
// Windows build's lumir-cli.exe wrote on the Linux side, and the tests say so when they skip it.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lumir::test {

// Points every place the program keeps settings and files of its user into Home, for this process and the
// processes it starts: the XDG folders and HOME, the roaming and local application-data folders of Windows,
// and (through Qt's test mode) Qt's own folders and the registry key, which then lives under
// HKEY_CURRENT_USER\Software\qttest (TestRegistryKey). A test never reads, changes or deletes the real
// user's settings.
inline void UseOwnSettings(const QString &Home)
{
    qputenv("HOME", Home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (Home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (Home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("APPDATA", (Home + QStringLiteral("/AppData/Roaming")).toUtf8());
    qputenv("LOCALAPPDATA", (Home + QStringLiteral("/AppData/Local")).toUtf8());
#ifdef Q_OS_WIN
    QStandardPaths::setTestModeEnabled(true);
#endif
}

// The registry key of the program's settings while UseOwnSettings is in force (Windows).
inline QString TestRegistryKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\qttest\\Software\\Vardo-Lumir");
}

inline bool UnderWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

inline const char *OtherReaderUnderWine()
{
    return "under Wine a Linux reader cannot be waited for; scripts/windows-test.sh reads the Windows exports back";
}

// The sheet as openpyxl sees it, or nothing with the reader's complaint in Error.
inline std::optional<QJsonObject> ReadWithOpenpyxl(const QString &Path, QString &Error)
{
    QProcess reader;
    reader.start(QStringLiteral(LUMIR_PYTHON), {QStringLiteral(LUMIR_TEST_TOOLS "/read_xlsx.py"), Path});
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        Error = QStringLiteral("openpyxl could not read %1: %2")
                    .arg(Path, QString::fromUtf8(reader.readAllStandardError()));
        return std::nullopt;
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace lumir::test
