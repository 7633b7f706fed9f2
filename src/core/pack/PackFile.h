#pragma once
// A pack: the reports a unit's copy changed, written as one signed file for a unit without any link (an
// e-mail attachment, a USB stick to the aimag). The copy signs it with the secret half of the key it
// registered at its pull (Ed25519, libsodium); whoever receives it checks the signature against the public
// half the server keeps for that copy, so a file altered after it was packed, or made by anything but that
// copy, is refused whole.
//
// The file is JSON: {"format": "lumir-pack", "version": 1, "copy": ID, "payload": BASE64, "signature":
// BASE64}; the signature covers the payload's bytes exactly as they stand, so that no reader has to
// rebuild them. The payload is JSON of Pack below (grids as docs/api.md writes them).

#include "store/StoreTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace lumir {

struct Pack {
    QString CopyId;
    QString Unit;     // the unit's key
    QString UserName; // the login name that packed it
    int Year = 0;     // the working year of its reports
    QDateTime Packed; // by the packing machine's clock, UTC
    std::vector<ReportSend> Reports;
};

// The largest pack file a reader takes.
inline constexpr qint64 MaxPackBytes = 30 * 1024 * 1024; // within the service's body limit (32 MiB)

// The pack's file signed with SecretKey (crypto_sign's 64-byte secret key).
QByteArray WritePack(const Pack &Contents, const QByteArray &SecretKey);

// The copy a pack file says it comes from, before its signature is checked (so that the reader can find
// the copy's public key); nothing when the file is not a pack at all.
std::optional<QString> PackCopyId(const QByteArray &File);

// The pack in File when its signature holds under PublicKey (32 bytes); else nothing and Why receives the
// Mongolian sentence (not a pack, another version, altered after it was packed, malformed inside).
std::optional<Pack> ReadPack(const QByteArray &File, const QByteArray &PublicKey, QString *Why);

// A fresh signing key pair: the public half (32 bytes) and the secret half (64 bytes).
struct PackKeys {
    QByteArray Public;
    QByteArray Secret;
};
PackKeys NewPackKeys();

} // namespace lumir
