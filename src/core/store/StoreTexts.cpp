/*
 * Words the password rule, the refusals and notices shared by every store, and the audit trail's
 * codes and display. NewPasswordProblem checks a candidate password against the limits declared in
 * the header and returns the first broken rule followed by the whole rule text. The audit
 * functions map actions to stored codes through one table and lay out a row as tab-separated
 * cells. FormChangeMarkedText embeds FormChangedText, so the notice and the list's mark use the
 * same words.
 */
#include "StoreTexts.h"

#include "foundation/NolCore.h"

namespace lumir {

namespace {

struct ActionName {
    AuditAction Action;
    const char *Code;
    const char16_t *Word;
};

// Eight actions, each with its stored code and shown word; AuditCode and AuditWord both scan it
// front to back, so the first matching entry wins.
constexpr ActionName ActionNames[] = {
    {AuditAction::Save, "save", u"хадгалсан"},
    {AuditAction::Import, "import", u"импортолсон"},
    {AuditAction::Confirm, "confirm", u"баталгаажуулсан"},
    {AuditAction::Undo, "undo", u"баталгаажуулалт цуцалсан"},
    {AuditAction::Form, "form", u"маягт өөрчилсөн"},
    {AuditAction::User, "user", u"хэрэглэгч өөрчилсөн"},
    {AuditAction::Send, "send", u"хуулбараас илгээсэн"},
    {AuditAction::Receive, "receive", u"багцаас хүлээн авсан"},
};

} // namespace

QString PasswordRuleText()
{
    return QStringLiteral("Нууц үг дор хаяж %1 тэмдэгт, зөвхөн хоосон зайнаас бүрдээгүй, NUL тэмдэгтгүй, %2 "
                          "байтаас богино байна.")
        .arg(PasswordMinCharacters)
        .arg(PasswordMaxBytes);
}

QString NewPasswordProblem(const QString &Password)
{
    // Characters as a person counts them: a Cyrillic letter is one, whatever its bytes.
    const bool tooShort = Password.toUcs4().size() < PasswordMinCharacters;
    // trimmed() strips whitespace at both ends, so a password of only spaces or tabs becomes empty
    // and counts as blank.
    const bool blank = Password.trimmed().isEmpty();
    const bool nul = Password.contains(QChar(u'\0'));
    // The byte limit counts UTF-8: a Cyrillic letter takes two bytes, so 600 Cyrillic letters
    // (1200 bytes) are too long while 600 Latin letters are not.
    const bool tooLong = Password.toUtf8().size() > PasswordMaxBytes;
    if (!tooShort && !blank && !nul && !tooLong)
        return {};
    // Only one reason is named, in this order of priority: a password of seven spaces is reported
    // as too short, not as blank.
    const QString what = tooShort ? QStringLiteral("Нууц үг хэт богино байна. ")
                         : blank ? QStringLiteral("Нууц үг зөвхөн хоосон зайнаас бүрдэж болохгүй. ")
                         : nul ? QStringLiteral("Нууц үгт NUL тэмдэгт байна. ")
                               : QStringLiteral("Нууц үг хэт урт байна. ");
    return what + PasswordRuleText();
}

QString AdministratorOnlyText()
{
    return QStringLiteral("Хэрэглэгчдийг зөвхөн 9-р эрхтэй хэрэглэгч удирдана.");
}

QString MustChangePasswordText()
{
    return QStringLiteral("Администратор таны нууц үгийг шинэчилсэн: эхлээд программд нэвтэрч нууц үгээ солино уу. "
                          "Администратор бол \"lumir-cli user passwd НЭР --user НЭР\" командаар өөрийн нууц үгээ "
                          "солино.");
}

QString LoginWaitText(int Seconds)
{
    return QStringLiteral("Энэ нэрээр олон удаа буруу нэвтэрсэн тул %1 секундийн дараа дахин оролдоно уу.")
        .arg(Seconds);
}

QString FormChangedText()
{
    return QStringLiteral("маягт өөрчлөгдсөн");
}

QString FormChangeMarkedText(int Marked)
{
    return QStringLiteral("Баталгаажсан %1 тайлан өөрчлөгдсөн маягтын томьёонд таарахгүй болов; тэдгээрийг «%2» гэж "
                          "тэмдэглэв. Статистикч баталгаажуулалтыг цуцалбал нэгж засна.")
        .arg(Marked)
        .arg(FormChangedText());
}

QString ApprovalBatchText(const ApprovalBatch &Batch, bool Undo)
{
    // With Done 3 and two refusals this reads "Баталгаажуулав: 3, татгалзав: 2"; with none refused
    // the refusal count is left out.
    return (Undo ? QStringLiteral("Цуцлав: ") : QStringLiteral("Баталгаажуулав: ")) + QString::number(Batch.Done) +
           (Batch.Refused.isEmpty() ? QString()
                                    : QStringLiteral(", татгалзав: ") + QString::number(Batch.Refused.size()));
}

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

QString DisabledUserText()
{
    return QStringLiteral("Энэ хэрэглэгчийн эрхийг администратор хаасан тул нэвтрэх боломжгүй. Администратортаа "
                          "хандана уу.");
}

QString OutOfScopeText(const QString &Unit)
{
    // Only the first 64 characters of the unit are quoted, so an overlong name cannot swell the
    // sentence.
    return QStringLiteral("%1 нэгжийн тайлан таны хариуцах нэгжүүдэд байхгүй.").arg(Unit.left(64));
}

} // namespace lumir
