#pragma once
// The two rules that keep input from changing a statement: every text value put between single quotes
// goes through SqlEscape, and every name that cannot be bound as a parameter (table, column) must pass
// IsSqlIdentifier first.

#include <QString>

namespace lumir {

// The text with every single quote doubled and NUL characters dropped (some clients cut a statement at
// a NUL). Ordinary text comes back unchanged, so statements keep their usual spelling.
QString SqlEscape(const QString &Text);

// Letters, digits and underscores, not starting with a digit; dots may join such parts
// (INFORMATION_SCHEMA.TABLES). At most 128 characters.
bool IsSqlIdentifier(const QString &Name);

// Throws DataError when Name is not an identifier.
void RequireSqlIdentifier(const QString &Name);

} // namespace lumir
