#!/usr/bin/python3
"""Derives the .xls fixtures that no spreadsheet program writes on purpose from ones that LibreOffice and xlwt
wrote (make-workbooks.sh runs this after it has made them; run it from this folder):

  chart-cache.xls          chart-lo.xls with the chart's cached series values (NUMBER records inside the
                           chart's BOF ... EOF, where other programs keep them) and the sheet's last table row
                           moved after the chart
  short-sector.xls         kinds-lo.xls's workbook stream as the last stream of a file that ends with the
                           stream's last byte, short of the sector's end
  loop-chain.xls           kinds-lo.xls whose workbook stream chain comes back to an earlier sector
  bad-offset-globals.xls   kinds-xlwt.xls whose first sheet's offset points at the workbook globals' BOF
  bad-offset-chart.xls     chart-lo.xls whose sheet offset points at the chart's BOF
  old-formula.xls          kinds-lo.xls with the formulas of E5 and E6 in the FORMULA records of BIFF3 (0x0206)
                           and BIFF4 (0x0406)
  chart-tab.xls            kinds-xlwt.xls whose first sheet is listed as a chart sheet (BOUNDSHEET type 2),
                           as a workbook whose first tab is a chart lists it
  biff3.xls, biff4.xls     a worksheet as Excel 3.0 and 4.0 saved one: the records alone, with no container

The container is written here too: a header, one allocation table sector, one directory sector with the root
and the workbook stream, then the stream.
"""
import struct

SECTOR = 512
END_OF_CHAIN, FREE, FAT_SECTOR = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD


def workbook_stream(path):
    """The Workbook stream of a compound file (from the big or the mini stream)."""
    data = open(path, "rb").read()
    sector = lambda i: data[SECTOR * (i + 1): SECTOR * (i + 2)]
    nfat, dir_start, cutoff, minifat_start = (struct.unpack_from("<I", data, at)[0] for at in (0x2C, 0x30, 0x38, 0x3C))
    fat = []
    for i in range(nfat):
        fat += struct.unpack("<128I", sector(struct.unpack_from("<I", data, 0x4C + 4 * i)[0]))

    def chain(start):
        while start < 0xFFFFFFFA:
            yield start
            start = fat[start]

    directory = b"".join(sector(s) for s in chain(dir_start))
    entries = {}
    for at in range(0, len(directory), 128):
        e = directory[at: at + 128]
        name = e[: max(struct.unpack_from("<H", e, 0x40)[0] - 2, 0)].decode("utf-16-le")
        entries[name] = struct.unpack_from("<II", e, 0x74)
    start, size = entries["Workbook"]
    if size >= cutoff:
        return b"".join(sector(s) for s in chain(start))[:size]
    mini = b"".join(sector(s) for s in chain(entries["Root Entry"][0]))
    table = b"".join(sector(s) for s in chain(minifat_start))
    minifat = struct.unpack("<%dI" % (len(table) // 4), table)
    out = b""
    while start < 0xFFFFFFFA:
        out += mini[64 * start: 64 * (start + 1)]
        start = minifat[start]
    return out[:size]


def write_compound_file(path, stream, short_tail=False):
    """Writes stream as the Workbook stream of a compound file, the stream's sectors last. A stream shorter than
    the mini stream cutoff is padded with zeros after its end (as xlwt does). short_tail: the file ends with the
    stream's last byte instead of a whole sector."""
    stream = stream + b"\0" * max(0, 4096 - len(stream))
    count = (len(stream) + SECTOR - 1) // SECTOR
    assert count + 2 <= 128
    fat = [FAT_SECTOR, END_OF_CHAIN] + [2 + i + 1 for i in range(count - 1)] + [END_OF_CHAIN]
    fat += [FREE] * (128 - len(fat))
    header = bytearray(SECTOR)
    header[0:8] = bytes.fromhex("d0cf11e0a1b11ae1")
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIIII", header, 0x2C, 1, 1, 0, 4096, END_OF_CHAIN, 0, END_OF_CHAIN, 0, 0)
    struct.pack_into("<109I", header, 0x4C, 0, *[FREE] * 108)

    def entry(name, kind, child, start, size):
        e = bytearray(128)
        encoded = (name + "\0").encode("utf-16-le")
        e[: len(encoded)] = encoded
        struct.pack_into("<HBB", e, 0x40, len(encoded), kind, 1)
        struct.pack_into("<III", e, 0x44, FREE, FREE, child)
        struct.pack_into("<II", e, 0x74, start, size)
        return bytes(e)

    directory = entry("Root Entry", 5, 1, END_OF_CHAIN, 0) + entry("Workbook", 2, FREE, 2, len(stream))
    directory += entry("", 0, FREE, 0, 0) * 2
    body = stream if short_tail else stream + b"\0" * (count * SECTOR - len(stream))
    with open(path, "wb") as f:
        f.write(bytes(header) + struct.pack("<128I", *fat) + directory + body)


def records(stream):
    at = 0
    while at + 4 <= len(stream):
        kind, length = struct.unpack_from("<HH", stream, at)
        yield at, kind, stream[at + 4: at + 4 + length]
        at += 4 + length


def record(kind, data):
    return struct.pack("<HH", kind, len(data)) + data


def sheet_offsets(stream):
    return [(at, struct.unpack_from("<I", data)[0]) for at, kind, data in records(stream) if kind == 0x85]


def chart_substream(stream):
    """Where the first chart inside the first sheet begins (its BOF) and where its EOF record is."""
    begin, depth, sheet = None, 0, sheet_offsets(stream)[0][1]
    for at, kind, data in records(stream):
        if at < sheet:
            continue
        if kind == 0x0809:
            depth += 1
            if struct.unpack_from("<H", data, 2)[0] == 0x0020:
                begin = at
        elif kind == 0x000A:
            depth -= 1
            if begin is not None and depth == 1:
                return begin, at
    raise SystemExit("no chart inside the sheet")


def with_offset(stream, sheet, offset):
    at = sheet_offsets(stream)[sheet][0]
    return stream[: at + 4] + struct.pack("<I", offset) + stream[at + 8:]


# chart-cache.xls: the chart's series (sheet columns C, D, E of rows 5-8) cached as other programs cache them:
# DIMENSIONS, then one SIINDEX for each kind of data (2 categories, 1 values, 3 bubble sizes) followed by its
# cells, row = point, column = series. Then the sheet's last table row (row 8) goes after the chart.
chart = workbook_stream("chart-lo.xls")
series = [[125, 12.5, 7, 88], [40, 300, 0.25, 9], [165, 312.5, 7.25, 97]]
cache = record(0x0200, struct.pack("<IIHHH", 0, 4, 0, 3, 0)) + record(0x1065, struct.pack("<H", 2))
cache += record(0x1065, struct.pack("<H", 1))
for column, values in enumerate(series):
    for row, value in enumerate(values):
        cache += record(0x0203, struct.pack("<HHHd", row, column, 0, value))
cache += record(0x1065, struct.pack("<H", 3))
begin, eof = chart_substream(chart)
row8 = [(at, 4 + len(data)) for at, kind, data in records(chart)
        if kind in (0x00FD, 0x00BD, 0x0006) and at < begin and struct.unpack_from("<H", data)[0] == 7]
first, last = row8[0][0], row8[-1][0] + row8[-1][1]
moved = chart[first:last]
assert last - first == sum(length for _, length in row8) and last <= begin
rebuilt = chart[:first] + chart[last:eof] + cache + chart[eof: eof + 4] + moved + chart[eof + 4:]
write_compound_file("chart-cache.xls", rebuilt)

write_compound_file("short-sector.xls", workbook_stream("kinds-lo.xls"), short_tail=True)

# loop-chain.xls: the stream's 5th sector is followed by its 4th again instead of its 6th. The stream's
# declared size is reached before the chain ends and the first sheet's records still end, so only the repeat
# tells that the stream is damaged (read without noticing it, that sheet loses 5 of its 40 cells).
write_compound_file("loop-chain.xls", workbook_stream("kinds-lo.xls"))
data = bytearray(open("loop-chain.xls", "rb").read())
struct.pack_into("<I", data, SECTOR + 4 * (2 + 4), 2 + 3)
open("loop-chain.xls", "wb").write(bytes(data))

xlwt_book = workbook_stream("kinds-xlwt.xls")

write_compound_file("bad-offset-globals.xls", with_offset(xlwt_book, 0, 0))
write_compound_file("bad-offset-chart.xls", with_offset(chart, 0, chart_substream(chart)[0]))

# old-formula.xls: the FORMULA records of E5 and E6 as the older record types; their first 14 bytes (cell,
# format, cached value) are laid out alike in every version.
kinds = bytearray(workbook_stream("kinds-lo.xls"))
for at, kind, data in records(bytes(kinds)):
    if kind == 0x0006 and struct.unpack_from("<HH", data) in ((4, 4), (5, 4)):
        struct.pack_into("<H", kinds, at, 0x0206 if data[0] == 4 else 0x0406)
write_compound_file("old-formula.xls", bytes(kinds))

# chart-tab.xls: the first BOUNDSHEET's sheet type byte (offset 5 of its data) says chart.
tabs = bytearray(xlwt_book)
at = sheet_offsets(xlwt_book)[0][0]
tabs[at + 4 + 5] = 2
write_compound_file("chart-tab.xls", bytes(tabs))

# biff3.xls, biff4.xls: BOF (version, worksheet), DIMENSIONS, a NUMBER in A1 and a LABEL in A2, EOF.
for name, bof in (("biff3.xls", 0x0209), ("biff4.xls", 0x0409)):
    old = record(bof, struct.pack("<HHH", 0, 0x0010, 0)) + record(0x0200, struct.pack("<HHHHH", 0, 2, 0, 1, 0))
    old += record(0x0203, struct.pack("<HHHd", 0, 0, 15, 42.0)) + record(0x0204, struct.pack("<HHHH", 1, 0, 15, 3) + b"abc")
    old += record(0x000A, b"")
    open(name, "wb").write(old)
