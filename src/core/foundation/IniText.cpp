/*
 * Reads ini text into ordered sections of name/value pairs in two styles: Escaped for the settings
 * store's own files, where EscapeIniValue and UnescapeValue undo each other, and AsWritten for the
 * hand-written site file, where ValueAsWritten handles quotes and trailing comments. ReadIniText
 * turns a file's bytes into text by its byte-order mark, ParseIniText splits that text into
 * sections, and IniValue looks a value up. Names are matched through IniNamesEqual, so case never
 * matters.
 */
#include "IniText.h"

#include "NolCore.h"

#include <QFile>

namespace lumir {

namespace {

// Undoes EscapeIniValue: \n and \r become a line feed and a carriage return, and any other escaped
// character stands for itself, so C:\\x reads back as C:\x. A backslash at the very end is kept.
QString UnescapeValue(const QString &v)
{
    QString r;
    r.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] == u'\\' && i + 1 < v.size()) {
            const QChar n = v[++i];
            r += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            r += v[i];
        }
    }
    return r;
}

// A hand-written value: quoted, or up to a " ;" comment, blanks around it dropped.
QString ValueAsWritten(const QString &Raw)
{
    const QString v = Raw.trimmed();
    // Quoted: from the first to the last double quote (at most a comment after it), so that a quoted value
    // may itself hold quotes as well as blanks at its ends and " ;". Up to the first closing quote, a
    // password such as "a"b would have come back as a.
    if (v.startsWith(QLatin1Char('"'))) {
        // A lone opening quote finds itself (close 0) and falls through to the comment scan. So
        // does "x" y, whose text after the quote is no comment, and it is then read with its
        // quotes.
        const qsizetype close = v.lastIndexOf(QLatin1Char('"'));
        const QString rest = v.mid(close + 1).trimmed();
        if (close > 0 && (rest.isEmpty() || rest.startsWith(QLatin1Char(';'))))
            return v.mid(1, close - 1);
    }
    // Starts at 1, and a semicolon counts only after a blank: abc;def stays whole, while abc ;def
    // gives abc.
    for (qsizetype i = 1; i < v.size(); ++i)
        if (v.at(i) == QLatin1Char(';') && v.at(i - 1).isSpace())
            return v.left(i).trimmed();
    return v;
}

} // namespace

bool IniNamesEqual(const QString &A, const QString &B)
{
    return TextUpper(A) == TextUpper(B);
}

QString EscapeIniValue(const QString &v)
{
    QString r;
    r.reserve(v.size());
    for (QChar c : v) {
        switch (c.unicode()) {
        case u'\\': r += QStringLiteral("\\\\"); break;
        case u'\n': r += QStringLiteral("\\n"); break;
        case u'\r': r += QStringLiteral("\\r"); break;
        default: r += c;
        }
    }
    return r;
}

std::vector<IniSectionText> ParseIniText(const QString &Text, IniValueStyle Style)
{
    std::vector<IniSectionText> sections;
    const bool written = Style == IniValueStyle::AsWritten;
    for (QString line : Text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Blanks are the code units up to U+0020, as TextTrim defines them.
        const QString trimmed = TextTrim(line);
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
            (written && trimmed.startsWith(QLatin1Char('#'))))
            continue;
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // The name between the brackets is kept as written, blanks inside included.
            sections.push_back({trimmed.mid(1, trimmed.size() - 2), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no '=' or starting with '=' is dropped, and so is any pair before the first
        // section header.
        if (eq <= 0 || sections.empty())
            continue;
        // Escaped keeps the name untrimmed and the value raw apart from its escapes, as the store
        // writes them. A repeated name is kept as well, and lookups take the first one.
        if (written)
            sections.back().Values.emplace_back(TextTrim(line.left(eq)), ValueAsWritten(line.mid(eq + 1)));
        else
            sections.back().Values.emplace_back(line.left(eq), UnescapeValue(line.mid(eq + 1)));
    }
    return sections;
}

std::optional<QString> ReadIniText(const QString &Path, QStringConverter::Encoding Fallback, QString *Error)
{
    QFile in(Path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (Error)
            *Error = in.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // Only the UTF-16LE and UTF-8 marks are recognised. The mark is dropped from the text.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8).decode(bytes.mid(3));
    return QStringDecoder(Fallback).decode(bytes);
}

std::optional<QString> IniValue(const std::vector<IniSectionText> &Sections, const QString &Section,
                                const QString &Name)
{
    // Every section with the matching name is scanned in file order, so a second [Database] is
    // consulted when the first lacks Name.
    for (const IniSectionText &s : Sections)
        if (IniNamesEqual(s.Name, Section))
            for (const auto &v : s.Values)
                if (IniNamesEqual(v.first, Name))
                    return v.second;
    return std::nullopt;
}

} // namespace lumir
