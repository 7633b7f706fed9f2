#!/usr/bin/env python3
"""Writes the right CRC-32 into every stored (uncompressed) entry of a zip file, in its local and central
headers. The reader fuzzer skips checksums, so a crashing input it finds usually has wrong ones; mended, the
input reaches the same code in an ordinary build. Usage: fix-zip-crcs.py FILE"""
import struct, sys, zlib

data = bytearray(open(sys.argv[1], "rb").read())
at = 0
while (at := data.find(b"PK\x01\x02", at)) >= 0:
    method, = struct.unpack_from("<H", data, at + 10)
    size, = struct.unpack_from("<I", data, at + 20)
    local, = struct.unpack_from("<I", data, at + 42)
    if method == 0 and data[local:local + 4] == b"PK\x03\x04":
        name_len, extra_len = struct.unpack_from("<HH", data, local + 26)
        start = local + 30 + name_len + extra_len
        crc = zlib.crc32(bytes(data[start:start + size])) & 0xFFFFFFFF
        struct.pack_into("<I", data, at + 16, crc)
        struct.pack_into("<I", data, local + 14, crc)
    at += 4
open(sys.argv[1], "wb").write(bytes(data))
