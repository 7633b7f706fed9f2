#pragma once
// Ini text: the settings store keeps its files in it, and the start reads the site file with it.

#include <QString>
#include <QStringConverter>
#include <optional>
#include <utility>
#include <vector>

namespace lumir {

// Ini text as the settings store and the site file are read. Escaped: the store's own files, whose values
// carry \\, \n and \r escapes. AsWritten: files written by hand (the site file): a value is taken as
// written, backslashes, commas and semicolons included; blanks around it are dropped, a value in double
// quotes is what stands between them, and " ;" starts a comment. Lines starting with ";" are comments.
enum class IniValueStyle { Escaped, AsWritten };

struct IniSectionText {
    QString Name;
    std::vector<std::pair<QString, QString>> Values; // in file order
};

std::vector<IniSectionText> ParseIniText(const QString &Text, IniValueStyle Style);
// The text of an ini file: UTF-8 or UTF-16 by its byte-order mark, else Fallback. Nothing when the file
// cannot be read; Error then says why.
std::optional<QString> ReadIniText(const QString &Path, QStringConverter::Encoding Fallback, QString *Error = nullptr);
// The value of Name in Section (both compared without regard to case); nothing when absent.
std::optional<QString> IniValue(const std::vector<IniSectionText> &Sections, const QString &Section,
                                const QString &Name);

// Section and value names are compared without regard to case.
bool IniNamesEqual(const QString &A, const QString &B);
// A value as the store writes it: backslashes, line feeds and carriage returns escaped, so that Escaped
// text reads it back unchanged.
QString EscapeIniValue(const QString &Value);

} // namespace lumir
