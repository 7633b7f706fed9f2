/*
 * Hashes and checks user passwords with libsodium's argon2id string form. Every check path calls
 * VerifyHash exactly once, on either the stored hash or a fixed dummy hash, so a plain-text row, a
 * hash row and an unknown user cost about the same time. Each public entry first runs InitSodium.
 */
#include "PasswordHash.h"

#include "sql/DataError.h"

#include <sodium.h>

namespace lumir {

namespace {

// OpsLimit is the pass count and MemLimit the memory in bytes: 19 × 1024 × 1024, that is 19 MiB.
constexpr unsigned long long OpsLimit = 2;
constexpr size_t MemLimit = size_t(19) * 1024 * 1024;

void InitSodium()
{
    // sodium_init runs once per process; if it failed, every later call throws again without
    // retrying.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DataError(DataError::Kind::Usage, QStringLiteral("Нууц үгийн сан (libsodium) ажиллахгүй байна."));
}

bool VerifyHash(const QByteArray &Hash, const QByteArray &Typed)
{
    // The stored text must end in a NUL for libsodium; QByteArray guarantees one.
    return crypto_pwhash_str_verify(Hash.constData(), Typed.constData(), size_t(Typed.size())) == 0;
}

// A digest of each side compared in constant time: equal lengths, no early exit.
bool SameText(const QByteArray &A, const QByteArray &B)
{
    unsigned char da[crypto_generichash_BYTES];
    unsigned char db[crypto_generichash_BYTES];
    crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char *>(A.constData()), size_t(A.size()), nullptr,
                       0);
    crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char *>(B.constData()), size_t(B.size()), nullptr,
                       0);
    return sodium_memcmp(da, db, sizeof da) == 0;
}

// The hash of a random password nobody knows, made once with HashPassword's parameters.
constexpr char FixedDummyHash[] =
    "$argon2id$v=19$m=19456,t=2,p=1$UqilPIpd6fgB+4EzMAIpyg$rO0W4r9+nkD4OU5RzaOgo32McyApAD1Th4p1z5X1nbk";

const QByteArray &DummyHash()
{
    static const QByteArray hash(FixedDummyHash);
    return hash;
}

} // namespace

QString HashPassword(const QString &Password)
{
    InitSodium();
    const QByteArray typed = Password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, typed.constData(), size_t(typed.size()), OpsLimit, MemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DataError(DataError::Kind::Usage, QStringLiteral("Нууц үгийг нууцлах санах ой хүрэлцсэнгүй."));
    // The string form is ASCII and NUL-terminated inside out, so fromLatin1 reads it up to that
    // NUL.
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &Stored)
{
    return Stored.startsWith(QLatin1String("$argon2id$"));
}

bool PasswordMatches(const QString &Stored, const QString &Typed)
{
    InitSodium();
    const QByteArray typed = Typed.toUtf8();
    if (IsPasswordHash(Stored))
        return VerifyHash(Stored.toLatin1(), typed);
    // An empty stored text never matches. The dummy verification below still runs and its result
    // is discarded, so this branch takes as long as the hash branch.
    const bool same = !Stored.isEmpty() && SameText(Stored.toUtf8(), typed);
    VerifyHash(DummyHash(), typed);
    return same;
}

QString UnknownUserHash()
{
    return QString::fromLatin1(DummyHash());
}

void SpendPasswordCheck(const QString &Typed)
{
    InitSodium();
    VerifyHash(DummyHash(), Typed.toUtf8());
}

} // namespace lumir
