#!/usr/bin/python3
"""The .xlsx fixtures of the sheet kinds and of damage that is told by its part (make-workbooks.sh runs this;
run it from this folder):

  chart-first-openpyxl.xlsx  openpyxl: a chart sheet as the first tab, then the worksheet its chart draws
  duplicate-entry.xlsx       kinds-lo.xlsx with a second zip entry named like its first sheet's part, holding
                             other numbers (a reader that takes the last copy sees them, one that takes the
                             first does not)
  dtd-shared.xlsx            kinds-lo.xlsx whose shared texts part declares a document type with an entity
  damaged-rels.xlsx          kinds-lo.xlsx whose _rels/.rels ends in the middle of an element, on its line 2
"""
import zipfile

import openpyxl
from openpyxl.chart import BarChart, Reference

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Маягт"
ws.append(["Үзүүлэлт", "Мөр", "Эмч", "Сувилагч"])
ws.append(["А", "Б", 1, 2])
for n, (title, a, b) in enumerate([("Хэвтэн", 125, 40), ("Амбулатори", 12.5, 300), ("Гэрийн", 7, 0.25)], start=1):
    ws.append([title, n, a, b])
chart = BarChart()
chart.add_data(Reference(ws, min_col=3, min_row=3, max_col=4, max_row=5))
tab = wb.create_chartsheet("Диаграм", 0)
tab.add_chart(chart)
wb.save("chart-first-openpyxl.xlsx")


def rewrite(source, target, change, extra=()):
    """Copies the zip source to target, each entry's bytes through change(name, bytes), then the extra entries."""
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for info in src.infolist():
            out.writestr(info.filename, change(info.filename, src.read(info.filename)))
        for name, data in extra:
            out.writestr(name, data)


sheet = zipfile.ZipFile("kinds-lo.xlsx").read("xl/worksheets/sheet1.xml")
other = sheet.replace(b"<v>125</v>", b"<v>999</v>")
assert other != sheet
import warnings
with warnings.catch_warnings():
    warnings.simplefilter("ignore")  # zipfile warns about the duplicate name, which is the point
    rewrite("kinds-lo.xlsx", "duplicate-entry.xlsx", lambda n, d: d, [("xl/worksheets/sheet1.xml", other)])

dtd = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<!DOCTYPE sst [<!ENTITY x "xxxxxxxx">]>\n')
rewrite("kinds-lo.xlsx", "dtd-shared.xlsx",
        lambda n, d: dtd + d.split(b"\n", 1)[1] if n == "xl/sharedStrings.xml" else d)
rewrite("kinds-lo.xlsx", "damaged-rels.xlsx", lambda n, d: d[: d.index(b"<Relationship Id=\"rId2\"") + 40] if n == "_rels/.rels" else d)

# fuzz-bad-cell-ref-unique.xlsx: the fuzzer's workbook with a broken cell reference names two entries of its
# central directory xl/worksheets/sheet1.xml (the second one's local header says sheet3.xml). The second is
# named back to sheet3.xml, so that the file opens and its broken sheet can be read; the fuzzer's file itself
# is refused for the doubled name.
data = bytearray(open("fuzz-bad-cell-ref.xlsx", "rb").read())
name = b"xl/worksheets/sheet1.xml"
places = []
at = data.find(b"PK\x01\x02")
while at >= 0:
    if data[at + 46: at + 46 + len(name)] == name:
        places.append(at + 46)
    at = data.find(b"PK\x01\x02", at + 4)
assert len(places) == 2, places
data[places[1] + len(name) - 5] = ord("3")
open("fuzz-bad-cell-ref-unique.xlsx", "wb").write(bytes(data))
