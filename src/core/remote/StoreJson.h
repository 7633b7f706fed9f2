#pragma once
// The values of the seam (StoreTypes.h) as JSON, both ways, for the service and its client store. The writers
// give every field every time; the readers are strict, because the service reads what any program on the
// network may send: a field of the wrong type, a number that is not finite, not whole where a whole one is due or
// outside its range, a list or grid larger than the limits, or a field the value does not have is refused with
// JsonRefusal, whose reason names the field in Mongolian. The service answers such a body with 400 before the
// store is asked anything; the client store reads the service's replies with the same readers.
//
// Field names are those of docs/api.md. Times travel as ISO 8601 text with milliseconds and keep their kind of
// clock (a trailing "Z" for UTC, an offset, or none for the clock of the machine that wrote them); null when
// invalid.

#include "store/ReportStore.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <stdexcept>
#include <vector>

namespace lumir {

// What a reader accepts at most in one value.
struct JsonLimits {
    int MaxGridCells = 1'000'000; // cells of one report grid
    int MaxListItems = 100'000;   // items of one list (units, rows, users ...)
    int MaxTextLength = 100'000;  // characters of one text
    // The largest magnitude of a grid's cell: what entry and import admit (a save's values); the client store
    // reads stored grids with no bound but finiteness, as the database holds them.
    double MaxCellMagnitude = MaxValueMagnitude;
};

// A body or a field that is not what it must be; Reason names the field and says what is wrong, in Mongolian.
class JsonRefusal : public std::runtime_error {
public:
    explicit JsonRefusal(const QString &Reason) : std::runtime_error(Reason.toStdString()), m_reason(Reason) {}
    QString Reason() const { return m_reason; }

private:
    QString m_reason;
};

// Where a reader is (a field path such as "values[3][2]") and the limits it keeps.
struct JsonPlace {
    QString Path;
    JsonLimits Limits;
    JsonPlace At(const QString &Field) const;
    JsonPlace At(qsizetype Index) const;
    [[noreturn]] void Refuse(const QString &What) const;
};

// The body as one JSON object; an empty body reads as an empty object. Refused when it is not JSON or not an
// object.
QJsonObject ParseJsonObject(const QByteArray &Body);
QByteArray JsonBytes(const QJsonObject &Object);

// The fields of one object, read strictly: each field read is checked for its type and range, and Done()
// refuses a field that nobody read (a field the value does not have).
class JsonFields {
public:
    JsonFields(const QJsonValue &Value, const JsonPlace &Place);

    bool Has(const QString &Name) const { return m_object.contains(Name); }
    // A whole number within Min ... Max.
    int Int(const QString &Name, int Min, int Max);
    qint64 Int64(const QString &Name, qint64 Min, qint64 Max);
    // A finite number within -Bound ... Bound.
    double Number(const QString &Name, double Bound);
    bool Bool(const QString &Name);
    // Text of at most MaxLength characters (0: the limits' MaxTextLength).
    QString Text(const QString &Name, int MaxLength = 0);
    QStringList Texts(const QString &Name, int MaxLength = 0);
    QDateTime Time(const QString &Name);
    // An array of at most the limits' MaxListItems items.
    QJsonArray Array(const QString &Name);
    // The field's value as it is, for a reader of its own; a missing field reads as undefined.
    QJsonValue Value(const QString &Name);
    JsonPlace Place(const QString &Name) const { return m_place.At(Name); }
    const JsonPlace &Where() const { return m_place; }
    // Refuses the fields nobody read.
    void Done() const;

private:
    QJsonValue Take(const QString &Name);

    QJsonObject m_object;
    JsonPlace m_place;
    QStringList m_read;
};

// ----- Writers -----

QJsonValue ToJson(const QDateTime &Time);
QJsonArray ToJson(const QStringList &Texts);
QJsonObject ToJson(const StoreSession &Session);
QJsonObject ToJson(const LoginOutcome &Outcome);
QJsonObject ToJson(const ReportInfo &Info);
QJsonObject ToJson(const UnitForm &Form);
QJsonObject ToJson(const CatalogueEntry &Entry);
QJsonObject ToJson(const YearCopyResult &Result);
QJsonObject ToJson(const FormTitleRow &Title);
QJsonObject ToJson(const FormDefinition &Form);
QJsonObject ToJson(const FormulaTitle &Title);
// A grid as {"rows", "columns", "cells": [[value or null, ...], ...]}, one array per row.
QJsonObject ToJson(const EntryGrid &Grid);
QJsonObject ToJson(const StoredReport &Report);
QJsonObject ToJson(const ReportStore::SaveFormulas &Formulas);
QJsonObject ToJson(const SaveOutcome &Outcome);
QJsonObject ToJson(const ReportLock &Lock);
QJsonObject ToJson(const ApprovalResult &Result);
QJsonObject ToJson(const ApprovalBatch &Batch);
QJsonObject ToJson(const ScopeUnit &Unit);
QJsonObject ToJson(const ReportScope &Scope);
QJsonObject ToJson(const SumRow &Row);
QJsonObject ToJson(const AreaRowSum &Sum);
QJsonObject ToJson(const RegionEntry &Region);
QJsonObject ToJson(const AreaRecord &Area);
QJsonObject ToJson(const SubmissionCounts &Counts);
QJsonObject ToJson(const FormSubmission &Submission);
QJsonObject ToJson(const RegionSubmission &Submission);
QJsonObject ToJson(const OpenUnit &Unit);
QJsonObject ToJson(const NewUser &User);
QJsonObject ToJson(const UserRecord &User);
QJsonObject ToJson(const UserFilter &Filter);
QJsonObject ToJson(const AuditEntry &Entry);
QJsonObject ToJson(const AuditQuery &Query);
QJsonObject ToJson(const AuditNames &Names);
QJsonObject ToJson(const UserChange &Change);
QJsonObject ToJson(const RegionChange &Change);
QJsonObject ToJson(const CopyReport &Report);
QJsonObject ToJson(const UnitCopy &Copy);
QJsonObject ToJson(const CopyRegistration &Copy);
QJsonObject ToJson(const ReportSend &Send);
QJsonObject ToJson(const SendResult &Result);
QJsonObject ToJson(const ConflictCell &Cell);
QJsonObject ToJson(const ConflictRecord &Conflict);
QJsonObject ToJson(const ConflictQuery &Query);
QString ToJson(SaveLines Lines);
QString ToJson(AuditAction Action);
QString ToJson(SendState State);
QString ToJson(ConflictChoice Choice);

template <typename T> QJsonArray ToJsonArray(const T &Items)
{
    QJsonArray out;
    for (const auto &item : Items)
        out.append(ToJson(item));
    return out;
}

// The stored value rows as StreamRows gives them: [key, row, aimag, soum, value 1 ... value Columns], a null
// field as null. Each row is read out of its StreamRow while it is valid.
QJsonArray StreamRowToJson(const StreamRow &Row, int Columns);

// ----- Readers -----
// Each throws JsonRefusal for a value that is not one.

template <typename T> T FromJson(const QJsonValue &Value, const JsonPlace &Place);

// The items of an array, each read by FromJson<T>; refused beyond the limits' MaxListItems.
template <typename T> std::vector<T> ListFromJson(const QJsonValue &Value, const JsonPlace &Place)
{
    if (!Value.isArray())
        Place.Refuse(QStringLiteral("жагсаалт байх ёстой"));
    const QJsonArray items = Value.toArray();
    if (items.size() > Place.Limits.MaxListItems)
        Place.Refuse(QStringLiteral("%1-аас олон зүйлтэй байж болохгүй").arg(Place.Limits.MaxListItems));
    std::vector<T> out;
    out.reserve(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        out.push_back(FromJson<T>(items.at(i), Place.At(i)));
    return out;
}

template <> QDateTime FromJson<QDateTime>(const QJsonValue &, const JsonPlace &);
template <> StoreSession FromJson<StoreSession>(const QJsonValue &, const JsonPlace &);
template <> LoginOutcome FromJson<LoginOutcome>(const QJsonValue &, const JsonPlace &);
template <> ReportInfo FromJson<ReportInfo>(const QJsonValue &, const JsonPlace &);
template <> UnitForm FromJson<UnitForm>(const QJsonValue &, const JsonPlace &);
template <> CatalogueEntry FromJson<CatalogueEntry>(const QJsonValue &, const JsonPlace &);
template <> YearCopyResult FromJson<YearCopyResult>(const QJsonValue &, const JsonPlace &);
template <> FormTitleRow FromJson<FormTitleRow>(const QJsonValue &, const JsonPlace &);
template <> FormDefinition FromJson<FormDefinition>(const QJsonValue &, const JsonPlace &);
template <> FormulaTitle FromJson<FormulaTitle>(const QJsonValue &, const JsonPlace &);
// Values finite and within MaxValueMagnitude; at most the limits' MaxGridCells cells and ReportInfo's sizes.
template <> EntryGrid FromJson<EntryGrid>(const QJsonValue &, const JsonPlace &);
template <> StoredReport FromJson<StoredReport>(const QJsonValue &, const JsonPlace &);
template <> ReportStore::SaveFormulas FromJson<ReportStore::SaveFormulas>(const QJsonValue &, const JsonPlace &);
template <> SaveOutcome FromJson<SaveOutcome>(const QJsonValue &, const JsonPlace &);
template <> ReportLock FromJson<ReportLock>(const QJsonValue &, const JsonPlace &);
template <> ApprovalResult FromJson<ApprovalResult>(const QJsonValue &, const JsonPlace &);
template <> ApprovalBatch FromJson<ApprovalBatch>(const QJsonValue &, const JsonPlace &);
template <> ScopeUnit FromJson<ScopeUnit>(const QJsonValue &, const JsonPlace &);
template <> ReportScope FromJson<ReportScope>(const QJsonValue &, const JsonPlace &);
template <> SumRow FromJson<SumRow>(const QJsonValue &, const JsonPlace &);
template <> AreaRowSum FromJson<AreaRowSum>(const QJsonValue &, const JsonPlace &);
template <> RegionEntry FromJson<RegionEntry>(const QJsonValue &, const JsonPlace &);
template <> AreaRecord FromJson<AreaRecord>(const QJsonValue &, const JsonPlace &);
template <> SubmissionCounts FromJson<SubmissionCounts>(const QJsonValue &, const JsonPlace &);
template <> FormSubmission FromJson<FormSubmission>(const QJsonValue &, const JsonPlace &);
template <> RegionSubmission FromJson<RegionSubmission>(const QJsonValue &, const JsonPlace &);
template <> OpenUnit FromJson<OpenUnit>(const QJsonValue &, const JsonPlace &);
template <> NewUser FromJson<NewUser>(const QJsonValue &, const JsonPlace &);
template <> UserRecord FromJson<UserRecord>(const QJsonValue &, const JsonPlace &);
template <> UserFilter FromJson<UserFilter>(const QJsonValue &, const JsonPlace &);
template <> AuditEntry FromJson<AuditEntry>(const QJsonValue &, const JsonPlace &);
template <> AuditQuery FromJson<AuditQuery>(const QJsonValue &, const JsonPlace &);
template <> AuditNames FromJson<AuditNames>(const QJsonValue &, const JsonPlace &);
template <> UserChange FromJson<UserChange>(const QJsonValue &, const JsonPlace &);
template <> RegionChange FromJson<RegionChange>(const QJsonValue &, const JsonPlace &);
// The unit's copy. A copy's id is 16 to 64 of A-Z a-z 0-9 _ -; a public key is the standard base64 of exactly
// 32 bytes, written as it is written (no other spelling of the same bytes); versions are 0 or more; a
// conflict's cells are at most MaxGridCells and each within a
// form's rows and columns.
template <> CopyReport FromJson<CopyReport>(const QJsonValue &, const JsonPlace &);
template <> UnitCopy FromJson<UnitCopy>(const QJsonValue &, const JsonPlace &);
template <> CopyRegistration FromJson<CopyRegistration>(const QJsonValue &, const JsonPlace &);
template <> ReportSend FromJson<ReportSend>(const QJsonValue &, const JsonPlace &);
template <> SendResult FromJson<SendResult>(const QJsonValue &, const JsonPlace &);
template <> ConflictCell FromJson<ConflictCell>(const QJsonValue &, const JsonPlace &);
template <> ConflictRecord FromJson<ConflictRecord>(const QJsonValue &, const JsonPlace &);
template <> ConflictQuery FromJson<ConflictQuery>(const QJsonValue &, const JsonPlace &);
template <> SaveLines FromJson<SaveLines>(const QJsonValue &, const JsonPlace &);
template <> AuditAction FromJson<AuditAction>(const QJsonValue &, const JsonPlace &);
template <> SendState FromJson<SendState>(const QJsonValue &, const JsonPlace &);
template <> ConflictChoice FromJson<ConflictChoice>(const QJsonValue &, const JsonPlace &);
template <> QString FromJson<QString>(const QJsonValue &, const JsonPlace &);

// Whether Id has the shape of a copy's id (16 to 64 of A-Z a-z 0-9 _ -).
bool CopyIdValid(const QString &Id);

// One stored value row as StreamRowToJson wrote it, for a StreamRow over it.
struct StreamedRow {
    std::vector<bool> Null;
    std::vector<double> Numbers;   // 0 for text and null fields
    std::vector<QByteArray> Texts; // UTF-8; a number's shortest text for number fields
};
template <> StreamedRow FromJson<StreamedRow>(const QJsonValue &, const JsonPlace &);

} // namespace lumir
