/*
 * Maps audit actions to their stored codes and stored codes to the Mongolian words the lists show,
 * then lays out an audit row as seven cells or one tab-joined line; both lookups search one table
 * in order.
 */
#include "AuditText.h"

#include "foundation/NolCore.h"

namespace lumir {

namespace {

struct ActionName {
    AuditAction Action;
    const char *Code;
    const char16_t *Word;
};

// Six actions only: Send and Receive have no entry, so AuditCode returns an empty string for them
// and AuditWord returns their codes as given.
constexpr ActionName ActionNames[] = {
    {AuditAction::Save, "save", u"хадгалсан"},
    {AuditAction::Import, "import", u"импортолсон"},
    {AuditAction::Confirm, "confirm", u"баталгаажуулсан"},
    {AuditAction::Undo, "undo", u"баталгаажуулалт цуцалсан"},
    {AuditAction::Form, "form", u"маягт өөрчилсөн"},
    {AuditAction::User, "user", u"хэрэглэгч өөрчилсөн"},
};

} // namespace

QString AuditCode(AuditAction Action)
{
    for (const ActionName &a : ActionNames)
        if (a.Action == Action)
            return QString::fromLatin1(a.Code);
    return {};
}

QString AuditWord(const QString &Code)
{
    for (const ActionName &a : ActionNames)
        if (Code == QLatin1String(a.Code))
            return QString::fromUtf16(a.Word);
    return Code;
}

QStringList AuditCells(const AuditEntry &Entry)
{
    return {Entry.When.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            OneLineText(Entry.User),
            OneLineText(AuditWord(Entry.Action)),
            Entry.Form ? QString::number(Entry.Form) : QString(),
            Entry.Year ? QString::number(Entry.Year) : QString(),
            OneLineText(Entry.Unit),
            OneLineText(Entry.Detail)};
}

QString AuditLine(const AuditEntry &Entry)
{
    return AuditCells(Entry).join(QLatin1Char('\t'));
}

} // namespace lumir
