/*
 * Provides the quoting of text values and the checks of names that statement builders use before
 * they put text into SQL.
 */
#include "SqlText.h"

#include "DataError.h"

namespace lumir {

QString SqlEscape(const QString &Text)
{
    QString s;
    s.reserve(Text.size() + 2);
    for (const QChar c : Text) {
        // Example: O'Neil becomes O''Neil.
        if (c == QLatin1Char('\''))
            s += QStringLiteral("''");
        else if (c.unicode() != 0)
            s += c;
    }
    return s;
}

bool IsSqlIdentifier(const QString &Name)
{
    if (Name.isEmpty() || Name.size() > 128)
        return false;
    // partStart is true at the start and after each dot, where a letter or underscore must follow.
    // So "A.B1" passes, while "A..B", ".A", "A." and "A.1B" all fail.
    bool partStart = true;
    for (const QChar c : Name) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
        const bool digit = u >= u'0' && u <= u'9';
        if (u == u'.') {
            if (partStart)
                return false;
            partStart = true;
            continue;
        }
        if (partStart ? !letter : !(letter || digit))
            return false;
        partStart = false;
    }
    return !partStart;
}

void RequireSqlIdentifier(const QString &Name)
{
    if (!IsSqlIdentifier(Name))
        throw DataError(DataError::Kind::Usage,
                        QStringLiteral("Хүснэгт эсвэл баганын нэр буруу байна: ") + Name.left(64));
}

} // namespace lumir
