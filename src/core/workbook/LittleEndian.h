#pragma once
// Both workbook formats store their numbers little-endian at any byte offset; these read them from a byte
// that the caller has checked lies far enough inside its buffer.

#include <QtGlobal>

namespace lumir::le {

inline quint16 U16(const char *P)
{
    const auto *b = reinterpret_cast<const unsigned char *>(P);
    return static_cast<quint16>(b[0] | (b[1] << 8));
}

inline quint32 U32(const char *P)
{
    const auto *b = reinterpret_cast<const unsigned char *>(P);
    return static_cast<quint32>(b[0]) | (static_cast<quint32>(b[1]) << 8) | (static_cast<quint32>(b[2]) << 16) |
           (static_cast<quint32>(b[3]) << 24);
}

} // namespace lumir::le
