/*
 * Rewrites a canonical statement for the engine in use: the text is split into tokens, and only
 * word tokens are changed. Scan cuts the text so that the token texts, joined again, give back the
 * input exactly. Quoted parts and comments each become one Quoted token and are copied untouched.
 * TranslateStatement walks the tokens once, replacing the catalogue name, the date calls, the name
 * collation and the CREATE TABLE types. For SQL Server, only NationalLiterals runs.
 */
#include "SqlDialect.h"

#include <QList>

namespace lumir {

namespace {

struct Token {
    enum Kind { Word, Space, Quoted, Other } kind;
    QString text;
};

bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII letters, digits and _ $ # @ make words. Any other character, a Cyrillic letter
    // among them, becomes a one-character Other token, so no keyword test can match inside such
    // text.
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'$' ||
           u == u'#' || u == u'@';
}

// Splits a statement into words, blanks, quoted parts (literals, quoted names, comments) and single marks.
QList<Token> Scan(const QString &s)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        qsizetype j = i + 1;
        Token::Kind kind = Token::Other;
        if (IsWordChar(c)) {
            while (j < n && IsWordChar(s.at(j)))
                ++j;
            kind = Token::Word;
        } else if (c.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            kind = Token::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // A part opened by ' or " closes on the same mark, and one opened by '[' closes on
            // ']'. A doubled closer stays inside, so 'it''s' is one token, and a part that is
            // never closed runs to the end of the text.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            while (j < n) {
                if (s.at(j) == close) {
                    if (j + 1 < n && s.at(j + 1) == close) { // doubled: part of the text
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            kind = Token::Quoted;
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            // A '--' comment runs up to the line break but does not include it; the break then
            // starts a Space token.
            j = s.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            kind = Token::Quoted;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            j = s.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            kind = Token::Quoted;
        }
        out.push_back({kind, s.mid(i, j - i)});
        i = j;
    }
    return out;
}

bool Is(const Token &t, const char *Word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
}

bool IsMark(const Token &t, char Mark)
{
    return t.kind == Token::Other && t.text == QLatin1Char(Mark);
}

// The index of the next token after i that is not blank; the token count when there is none.
qsizetype NextSolid(const QList<Token> &t, qsizetype i)
{
    ++i;
    while (i < t.size() && t[i].kind == Token::Space)
        ++i;
    return i;
}

// When t[i] is a function name followed by "()" (blanks allowed), the index of the ")"; else -1.
qsizetype EmptyCallEnd(const QList<Token> &t, qsizetype i)
{
    const qsizetype open = NextSolid(t, i);
    if (open >= t.size() || !IsMark(t[open], '('))
        return -1;
    const qsizetype close = NextSolid(t, open);
    return close < t.size() && IsMark(t[close], ')') ? close : -1;
}

// Every text literal of the statement as national text; one already marked keeps its N.
QString NationalLiterals(const QString &Canonical)
{
    // Text without a single quote holds no literal, so it is returned without scanning.
    if (!Canonical.contains(QLatin1Char('\'')))
        return Canonical;
    const QList<Token> t = Scan(Canonical);
    QString out;
    out.reserve(Canonical.size() + 16);
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        // Every quoted token opened by a single quote gets an N, unless the token right before it
        // is the word N. So "like'x'" becomes "like N'x'", while "N'x'" stays as it is.
        if (k.kind == Token::Quoted && k.text.startsWith(QLatin1Char('\'')) && !(i > 0 && Is(t[i - 1], "N"))) {
            if (i > 0 && t[i - 1].kind == Token::Word)
                out += QLatin1Char(' '); // "like'x'" must not become one word
            out += QLatin1Char('N');
        }
        out += k.text;
    }
    return out;
}

} // namespace

QString TranslateStatement(const EngineDialect &Dialect, const QString &Canonical)
{
    if (Dialect.Engine == SqlEngine::SqlServer)
        return NationalLiterals(Canonical);
    const QList<Token> t = Scan(Canonical);
    const bool mariadb = Dialect.Engine == SqlEngine::MariaDB;

    qsizetype first = 0;
    while (first < t.size() && t[first].kind == Token::Space)
        ++first;
    const qsizetype second = NextSolid(t, first);
    // CREATE TABLE is recognised from the first two non-blank words only. It turns on the type
    // renames and the charset clause.
    const bool createTable = first < t.size() && Is(t[first], "create") && second < t.size() && Is(t[second], "table");

    QString out;
    out.reserve(Canonical.size() + 64);
    for (qsizetype i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        if (k.kind != Token::Word) {
            out += k.text;
            continue;
        }
        if (Is(k, "INFORMATION_SCHEMA")) {
            const qsizetype dot = i + 1;
            const qsizetype name = i + 2;
            // INFORMATION_SCHEMA is replaced only when '.' and TABLES follow it directly, with no
            // blanks between. The replacement is a subquery with a table_name column, and for
            // MariaDB it is limited to the current database.
            if (name < t.size() && IsMark(t[dot], '.') && Is(t[name], "TABLES")) {
                out += mariadb ? QStringLiteral("(select TABLE_NAME as table_name from INFORMATION_SCHEMA.TABLES "
                                                "where TABLE_SCHEMA = database()) as lumir_tables")
                               : QStringLiteral("(select name as table_name from sqlite_master where type = 'table')");
                i = name;
                continue;
            }
        }
        if (mariadb) {
            if (Is(k, "SYSDATETIME") || Is(k, "getdate")) {
                // Only a call with empty brackets is rewritten; a bare name, or a call with
                // arguments, is kept as written. SYSDATETIME becomes NOW(6), which keeps
                // fractional seconds.
                const qsizetype end = EmptyCallEnd(t, i);
                if (end >= 0) {
                    out += Is(k, "SYSDATETIME") ? QStringLiteral("NOW(6)") : QStringLiteral("NOW()");
                    i = end;
                    continue;
                }
            }
            if (Is(k, "collate") && !Dialect.SortCollation.isEmpty()) {
                const qsizetype name = NextSolid(t, i);
                if (name < t.size() && t[name].kind == Token::Word &&
                    t[name].text.compare(CanonicalNameCollation(), Qt::CaseInsensitive) == 0) {
                    // The collate word and the blanks after it are copied as they are. Only the
                    // collation name after them is replaced by SortCollation.
                    for (qsizetype s = i; s < name; ++s)
                        out += t[s].text;
                    out += Dialect.SortCollation;
                    i = name;
                    continue;
                }
            }
            if (createTable) {
                // These renames apply to any bare word in a CREATE TABLE statement. A quoted name
                // is a Quoted token and is left alone.
                if (Is(k, "NVARCHAR")) {
                    out += QStringLiteral("VARCHAR");
                    continue;
                }
                if (Is(k, "NCHAR")) {
                    out += QStringLiteral("CHAR");
                    continue;
                }
                if (Is(k, "FLOAT")) {
                    out += QStringLiteral("DOUBLE");
                    continue;
                }
            }
        }
        out += k.text;
    }
    if (mariadb && createTable) {
        // The table options are added after the whole statement text. A table still gets the
        // utf8mb4 charset when no TableCollation is set.
        out += QStringLiteral(" DEFAULT CHARSET=utf8mb4");
        if (!Dialect.TableCollation.isEmpty())
            out += QStringLiteral(" COLLATE=") + Dialect.TableCollation;
    }
    return out;
}

} // namespace lumir
