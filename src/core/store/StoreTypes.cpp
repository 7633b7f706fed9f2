/*
 * Gives the store's plain values their few behaviours: a catalogue entry as report info, a lock's
 * refusal sentence, summed submission counts and audit keys turned into names.
 */
#include "StoreTypes.h"

#include "foundation/NolCore.h"

namespace lumir {

ReportInfo CatalogueEntry::Info() const
{
    ReportInfo info;
    info.SetKey(Key);
    info.SetTitle(Name);
    info.SetRow(Rows);
    info.SetColumn(Columns);
    return info;
}

QString ReportLock::Text() const
{
    // A report confirmed before the time was kept has no date to name.
    if (!When.isValid())
        return QStringLiteral("Тайланг %1 баталгаажуулсан тул өөрчлөх боломжгүй.").arg(ByName);
    return QStringLiteral("Тайланг %1 %2-нд баталгаажуулсан тул өөрчлөх боломжгүй.")
        .arg(ByName, When.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}
SubmissionCounts &SubmissionCounts::operator+=(const SubmissionCounts &Other)
{
    // Adding field by field keeps Missing() of a sum equal to the sum of the parts' Missing().
    Units += Other.Units;
    Correct += Other.Correct;
    Wrong += Other.Wrong;
    Confirmed += Other.Confirmed;
    return *this;
}
QString AuditNames::Person(const QString &Key) const
{
    // The key is looked up as PackUpper gives it; a key with no entry comes back unchanged.
    return People.value(PackUpper(Key), Key);
}

QString AuditNames::Unit(const QString &Key) const
{
    return Units.value(PackUpper(Key), Key);
}

} // namespace lumir
