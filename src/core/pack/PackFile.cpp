/*
 * Writes and reads pack files, which carry a copy's reports in a signed wrapper. WritePack
 * serializes the payload compactly, signs those exact bytes with libsodium's detached signature,
 * and wraps payload and signature as base64 in an outer JSON object beside the format, version and
 * copy id. ReadPack undoes this in strict order: size, format, version, exact outer keys, base64,
 * signature, and only then the payload's own fields. SodiumReady must succeed before any libsodium
 * call, so each public function that signs, verifies or makes keys checks it first.
 */
#include "PackFile.h"

#include "remote/StoreJson.h"
#include "store/StoreError.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <sodium.h>

namespace lumir {

namespace {

QString S(const char *Latin1)
{
    return QString::fromLatin1(Latin1);
}

// Outer requires this name and ReadPack this version; a file of any other version is refused
// rather than guessed at.
const char FormatName[] = "lumir-pack";
constexpr int FormatVersion = 1;

// The static local runs sodium_init once, even across threads; a failed start is cached and never
// retried.
bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Base64 as the file writes it; anything else (stray letters, a cut-off group) is no base64 at all.
std::optional<QByteArray> FromBase64(const QString &Text)
{
    // Without the abort option Qt would skip bad characters and return partial bytes; with it any
    // flaw yields nothing.
    auto decoded = QByteArray::fromBase64Encoding(Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// These keys must stay in step with PayloadFromJson, which refuses any key it does not read.
QJsonObject PayloadJson(const Pack &Contents)
{
    QJsonArray reports;
    for (const ReportSend &send : Contents.Reports)
        reports.append(lumir::ToJson(send));
    return {{S("copy"), Contents.CopyId},
            {S("unit"), Contents.Unit},
            {S("user"), Contents.UserName},
            {S("year"), Contents.Year},
            {S("packed"), lumir::ToJson(Contents.Packed)},
            {S("reports"), reports}};
}

// The payload read strictly: every field there, of its type, nothing more.
Pack PayloadFromJson(const QJsonObject &Object)
{
    const JsonPlace place;
    JsonFields f(Object, place);
    Pack p;
    p.CopyId = f.Text(S("copy"), 64);
    p.Unit = f.Text(S("unit"), 64);
    p.UserName = f.Text(S("user"), 256);
    p.Year = f.Int(S("year"), 1900, 9999);
    p.Packed = f.Time(S("packed"));
    const JsonPlace reportsAt = f.Place(S("reports"));
    const QJsonArray reports = f.Array(S("reports"));
    for (qsizetype i = 0; i < reports.size(); ++i) {
        p.Reports.push_back(FromJson<ReportSend>(reports.at(i), reportsAt.At(i)));
        // Each report must belong to the pack's own copy; a stray one is refused at its index in
        // the array.
        if (p.Reports.back().CopyId != p.CopyId)
            reportsAt.At(i).Refuse(QStringLiteral("өөр хуулбарынх байна"));
    }
    f.Done();
    return p;
}

// The outer object of a pack file; nothing when the bytes are not one.
std::optional<QJsonObject> Outer(const QByteArray &File)
{
    // Checked before parsing so that an oversized file is never parsed.
    if (File.size() > MaxPackBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(File, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject outer = document.object();
    // A missing or non-string format reads as an empty string and so fails the match.
    if (outer.value(S("format")).toString() != QLatin1StringView(FormatName))
        return std::nullopt;
    return outer;
}

void Say(QString *Why, const QString &Text)
{
    if (Why)
        *Why = Text;
}

} // namespace

// The key must be exactly crypto_sign_SECRETKEYBYTES long, as NewPackKeys makes it. Because the
// signed bytes travel as base64, reindenting the outer JSON cannot disturb verification.
QByteArray WritePack(const Pack &Contents, const QByteArray &SecretKey)
{
    if (!SodiumReady())
        throw StoreError(StoreErrorKind::ProgramFault, QStringLiteral("Шифрлэлтийн сан ачаалагдсангүй."));
    if (SecretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw StoreError(StoreErrorKind::ProgramFault, QStringLiteral("Багцын нууц түлхүүр буруу урттай байна."));
    const QByteArray payload = QJsonDocument(PayloadJson(Contents)).toJson(QJsonDocument::Compact);
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(payload.constData()),
                         static_cast<unsigned long long>(payload.size()),
                         reinterpret_cast<const unsigned char *>(SecretKey.constData()));
    // The copy id is repeated outside the signed payload so PackCopyId can read it before any key
    // is known.
    const QJsonObject outer{{S("format"), S(FormatName)},
                            {S("version"), FormatVersion},
                            {S("copy"), Contents.CopyId},
                            {S("payload"), QString::fromLatin1(payload.toBase64())},
                            {S("signature"), QString::fromLatin1(signature.toBase64())}};
    return QJsonDocument(outer).toJson(QJsonDocument::Indented);
}

// The id returned here is unverified; it serves to pick the copy whose public key ReadPack then
// needs.
std::optional<QString> PackCopyId(const QByteArray &File)
{
    const auto outer = Outer(File);
    if (!outer)
        return std::nullopt;
    const QJsonValue copy = outer->value(S("copy"));
    if (!copy.isString() || !CopyIdValid(copy.toString()))
        return std::nullopt;
    return copy.toString();
}

std::optional<Pack> ReadPack(const QByteArray &File, const QByteArray &PublicKey, QString *Why)
{
    // Repeated from Outer to give the user a specific reason; the shift turns bytes into
    // megabytes, e.g. 8388608 >> 20 = 8.
    if (File.size() > MaxPackBytes) {
        Say(Why, QStringLiteral("Багцын файл хэт том байна: %1 МБ-аас ихгүй байх ёстой.").arg(MaxPackBytes >> 20));
        return std::nullopt;
    }
    const auto outer = Outer(File);
    if (!outer) {
        Say(Why, QStringLiteral("Энэ файл багц биш байна."));
        return std::nullopt;
    }
    const QJsonValue version = outer->value(S("version"));
    // JSON numbers are doubles, so 1 or 1.0 passes while the string "1" or the number 2 is
    // refused, the latter reported by its value.
    if (!version.isDouble() || version.toDouble() != FormatVersion) {
        Say(Why, QStringLiteral("Багцын хувилбар %1-г энэ програм уншиж чадахгүй (зөвхөн %2).")
                     .arg(version.isDouble() ? QString::number(version.toDouble()) : S("?"))
                     .arg(FormatVersion));
        return std::nullopt;
    }
    // Any outer key beyond these five refuses the file, naming the key.
    const QStringList known{S("format"), S("version"), S("copy"), S("payload"), S("signature")};
    for (const QString &key : outer->keys())
        if (!known.contains(key)) {
            Say(Why, QStringLiteral("Багцад «%1» гэсэн илүү талбар байна.").arg(key));
            return std::nullopt;
        }
    const QJsonValue copy = outer->value(S("copy"));
    const auto payload = FromBase64(outer->value(S("payload")).toString());
    const auto signature = FromBase64(outer->value(S("signature")).toString());
    // The string checks matter because a non-string payload converts to an empty string, which
    // decodes as valid empty base64.
    if (!copy.isString() || !CopyIdValid(copy.toString()) || !outer->value(S("payload")).isString() ||
        !outer->value(S("signature")).isString() || !payload || !signature) {
        Say(Why, QStringLiteral("Багцын файл гэмтсэн байна: хуулбар, агуулга эсвэл гарын үсэг уншигдсангүй."));
        return std::nullopt;
    }
    if (!SodiumReady())
        throw StoreError(StoreErrorKind::ProgramFault, QStringLiteral("Шифрлэлтийн сан ачаалагдсангүй."));
    // The signature's length is checked before verifying, because verification reads exactly
    // crypto_sign_BYTES bytes from it.
    if (PublicKey.size() != crypto_sign_PUBLICKEYBYTES || signature->size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature->constData()),
                                    reinterpret_cast<const unsigned char *>(payload->constData()),
                                    static_cast<unsigned long long>(payload->size()),
                                    reinterpret_cast<const unsigned char *>(PublicKey.constData())) != 0) {
        Say(Why, QStringLiteral("Багцын гарын үсэг таарахгүй байна: файлыг савласны дараа өөрчилсөн, эсвэл өөр "
                                "хуулбар үүсгэсэн байна."));
        return std::nullopt;
    }
    // Signed by the copy's key, so what follows is the copy's own writing; still read strictly, as a newer or
    // faulty program may have written it.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Say(Why, QStringLiteral("Багцын агуулга гэмтсэн байна: JSON объект биш."));
        return std::nullopt;
    }
    try {
        Pack pack = PayloadFromJson(document.object());
        // The outer id is unsigned; matching it to the signed payload's id keeps PackCopyId honest
        // for every pack ReadPack accepts.
        if (pack.CopyId != copy.toString()) {
            Say(Why, QStringLiteral("Багцын агуулга өөр хуулбарынх байна."));
            return std::nullopt;
        }
        return pack;
    } catch (const JsonRefusal &refusal) {
        Say(Why, QStringLiteral("Багцын агуулга гэмтсэн байна: %1").arg(refusal.Reason()));
        return std::nullopt;
    }
}

// Each call makes a fresh pair; the secret half is what WritePack takes, the public half what
// ReadPack verifies against.
PackKeys NewPackKeys()
{
    if (!SodiumReady())
        throw StoreError(StoreErrorKind::ProgramFault, QStringLiteral("Шифрлэлтийн сан ачаалагдсангүй."));
    PackKeys keys;
    keys.Public = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    keys.Secret = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(keys.Public.data()),
                        reinterpret_cast<unsigned char *>(keys.Secret.data()));
    return keys;
}

} // namespace lumir
