#!/usr/bin/env bash
# Makes the import's workbook fixtures with other programs: openpyxl and xlwt write workbooks, LibreOffice
# (headless) converts a CSV and the openpyxl workbook to .xls and .xlsx, computing and storing the values of
# the formula cells as a spreadsheet program does. The hostile files (zip bombs, entity expansion, damaged
# files) are made by hand here. The tests read the committed files; run this only to remake them.
# Needs: libreoffice-calc-nogui, python3-openpyxl, python3-xlwt (Debian).
set -euo pipefail
cd "$(dirname "$0")"
PY=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A form of 4 rows and 3 columns laid out like the paper form, as a unit types it into a spreadsheet.
cat > "$work/form-csv.csv" <<'CSV'
Маягт 1,,,,
,,,,
Үзүүлэлт,Мөр,Эмч,Сувилагч,Нийт
А,Б,1,2,3
Хэвтэн эмчлүүлсэн,1,10,-7,=C5+D5
Амбулатори,2,12.5,3000000000,=C6+D6
Гэрийн эргэлт,3,1234567890123456,0.25,=C7+D7
Бүгд,4,=SUM(C5:C7),=SUM(D5:D7),=SUM(E5:E7)
CSV
# The demo database's form 1 (6 rows, 5 columns; column 4 = 2+3, row 1 the sum of rows 2-6) as a unit
# keeps it, totals as formulas; and the same with one total typed over wrongly.
beds_rows() {
    local wrong=$1
    echo 'Эмнэлгийн ор, хэвтэн эмчлүүлэгч,,,,,'
    echo 'Үзүүлэлт,Мөр,Орны тоо,Эрэгтэй,Эмэгтэй,Бүгд,Ор хоног'
    echo 'А,Б,1,2,3,4,5'
    echo 'Бүгд,1,=SUM(C5:C9),=SUM(D5:D9),=SUM(E5:E9),=SUM(F5:F9),=SUM(G5:G9)'
    local r=5 n=2
    while read -r title beds male female days; do
        local total="=D$r+E$r"
        [ "$wrong" = yes ] && [ $r = 6 ] && total=999
        echo "$title,$n,$beds,$male,$female,$total,$days"
        r=$((r + 1)); n=$((n + 1))
    done <<'ROWS'
Дотрын 20 50 60 5000
Мэс_заслын 30 70 80 7000
Хүүхдийн 15 40 45 3500
Эх_барих 25 60 75 6200
Халдварт 10 30 20 2500
ROWS
}
beds_rows no > "$work/beds.csv"
beds_rows yes > "$work/beds-wrong.csv"

$PY - "$work" <<'PYTHON'
import sys, datetime, openpyxl
work = sys.argv[1]

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Маягт"
rows = [
    ["Маягт 1"],
    [],
    ["Үзүүлэлт", "Мөр", "Эмч", "Сувилагч", "Нийт"],
    ["А", "Б", 1, 2, 3],
    ["Тоо", 1, 125, -7, "=C5+D5"],
    ["Бутархай", 2, 12.5, 3000000000, "=C6+D6"],
    ["Том тоо", 3, 1234567890123456, 0.25, "=C7+D7"],
    ["Бусад", 4, "текст", True, datetime.date(2021, 3, 15)],
    ["Алдаа", 5, "=1/0", None, "=C6*2"],
    ["Бүгд", 6, "=SUM(C5:C7)", "=SUM(D5:D7)", "=SUM(E5:E7)"],
]
for r in rows:
    ws.append(r)

shifted = wb.create_sheet("Шилжсэн")
shifted.cell(row=1, column=1, value="Хүснэгт баруун доод талд")
shifted.cell(row=11, column=6, value="Мөр")
for c in range(1, 4):
    shifted.cell(row=12, column=6 + c, value=c)
for r in range(1, 7):
    shifted.cell(row=12 + r, column=6, value=r)
    for c in range(1, 4):
        shifted.cell(row=12 + r, column=6 + c, value=100 * r + c)

notes = wb.create_sheet("Тайлбар")
notes["A1"] = "Энэ хуудсанд тоо алга"
notes["A2"] = "Зөвхөн тайлбар"
wb.save(f"{work}/kinds-source.xlsx")

empty = openpyxl.Workbook()
empty.save(f"{work}/empty.xlsx")

# A form with a bar chart of its values beside it; LibreOffice keeps the chart inside the sheet's records.
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Маягт"
ws.append(["Маягт 1"])
ws.append([])
ws.append(["Үзүүлэлт", "Мөр", "Эмч", "Сувилагч", "Нийт"])
ws.append(["А", "Б", 1, 2, 3])
data = [("Хэвтэн", 1, 125, 40), ("Амбулатори", 2, 12.5, 300), ("Гэрийн", 3, 7, 0.25), ("Бусад", 4, 88, 9)]
for i, (t, n, a, b) in enumerate(data):
    r = 5 + i
    ws.append([t, n, a, b, f"=C{r}+D{r}"])
ch = BarChart()
ch.add_data(Reference(ws, min_col=3, min_row=5, max_col=5, max_row=8))
ch.set_categories(Reference(ws, min_col=1, min_row=5, max_row=8))
ws.add_chart(ch, "B12")
wb.save(f"{work}/chart-source.xlsx")
PYTHON

# LibreOffice computes the formulas when it loads the CSV and the openpyxl workbook and stores the results.
for src in form-csv.csv beds.csv beds-wrong.csv kinds-source.xlsx empty.xlsx; do
    for fmt in xls xlsx; do
        base=${src%.*}
        [ "$src" = kinds-source.xlsx ] && base=kinds-lo
        [ "$src" = empty.xlsx ] && base=empty-lo
        mkdir -p "$work/out-$fmt"
        # A CSV is read as UTF-8 (comma-separated, double quotes), or its Cyrillic texts arrive garbled.
        infilter=()
        [ "${src##*.}" = csv ] && infilter=(--infilter=CSV:44,34,76)
        soffice --headless --calc "${infilter[@]}" --convert-to "$fmt" --outdir "$work/out-$fmt" "$work/$src" >/dev/null 2>&1
        cp "$work/out-$fmt/${src%.*}.$fmt" "$base.$fmt"
    done
done
soffice --headless --calc --convert-to xls --outdir "$work/out-xls" "$work/chart-source.xlsx" >/dev/null 2>&1
cp "$work/out-xls/chart-source.xls" chart-lo.xls
cp "$work/kinds-source.xlsx" kinds-openpyxl.xlsx
cp "$work/empty.xlsx" empty-openpyxl.xlsx

# xlwt writes .xls itself: numbers of every sort, text, a Boolean, a date, and a second sheet.
$PY - <<'PYTHON'
import datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Хуудас 1")
date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
ws.write(0, 0, "Мөр")
for c, v in enumerate([1, 2, 3], start=1):
    ws.write(0, c, v)
ws.write(1, 0, 1); ws.write(1, 1, 125); ws.write(1, 2, -7); ws.write(1, 3, 12.5)
ws.write(2, 0, 2); ws.write(2, 1, 3000000000); ws.write(2, 2, 1234567890123456.0); ws.write(2, 3, -0.5)
ws.write(3, 0, 3); ws.write(3, 1, "текст"); ws.write(3, 2, True); ws.write(3, 3, datetime.date(2021, 3, 15), date_style)
second = wb.add_sheet("Хуудас 2")
second.write(0, 0, 42)
wb.save("kinds-xlwt.xls")
PYTHON

# A workbook marked as encrypted: LibreOffice's headless export takes no password, so the workbook window
# record (WINDOW1) of the LibreOffice .xls becomes the record that says the rest is encrypted (FILEPASS).
$PY - <<'PYTHON'
data = bytearray(open("beds.xls", "rb").read())
at = data.find(b"\x3d\x00\x12\x00")
assert at > 0
data[at:at + 2] = b"\x2f\x00"
open("password.xls", "wb").write(bytes(data))
PYTHON

# Damaged files: the LibreOffice workbooks cut short.
head -c 3000 kinds-lo.xls > truncated.xls
head -c 3000 kinds-lo.xlsx > truncated.xlsx
printf 'Мөр,1,2\n1,5,6\n' > not-a-workbook.xlsx

# Hostile files.
$PY - <<'PYTHON'
import struct, zipfile, zlib

def book(name, sheet_xml, extra=None, sheets=1, links=1):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>' + "".join(f'<sheet name="Sheet{n}" sheetId="{n}" r:id="rId1"/>' for n in range(1, sheets + 1)) + '</sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + "".join(f'<Relationship Id="rId{n}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>' for n in range(1, links + 1)) + '</Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", sheet_xml)
        for n in range(extra or 0):
            z.writestr(f"x/{n}", b"")

# An honest zip bomb: one sheet part of 40 MiB of blanks deflated to a few kilobytes.
book("bomb-ratio.xlsx", '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + " " * (40 << 20) + "</sheetData></worksheet>")

# The same bomb whose headers lie: they claim the part is no larger than its compressed bytes.
data = bytearray(open("bomb-ratio.xlsx", "rb").read())
def patch_sizes(data, entry, size):
    name = entry.encode()
    at = 0
    while True:
        at = data.find(b"PK\x01\x02", at)
        if at < 0: break
        nlen = struct.unpack_from("<H", data, at + 28)[0]
        if bytes(data[at + 46: at + 46 + nlen]) == name:
            struct.pack_into("<I", data, at + 24, size(struct.unpack_from("<I", data, at + 20)[0]))
            local = struct.unpack_from("<I", data, at + 42)[0]
            struct.pack_into("<I", data, local + 22, size(struct.unpack_from("<I", data, local + 18)[0]))
        at += 4
patch_sizes(data, "xl/worksheets/sheet1.xml", lambda compressed: compressed)
open("bomb-lying.xlsx", "wb").write(bytes(data))

# A part that claims 300 MiB.
data = bytearray(open("bomb-ratio.xlsx", "rb").read())
patch_sizes(data, "xl/worksheets/sheet1.xml", lambda compressed: 300 << 20)
open("bomb-claimed.xlsx", "wb").write(bytes(data))

# More zip entries than a workbook ever has.
book("many-entries.xlsx", '<worksheet/>', extra=10001)

# More sheets, and more relationships, than the archive could hold parts for.
book("many-sheets.xlsx", '<worksheet/>', sheets=10001)
book("many-relationships.xlsx", '<worksheet/>', links=10001)

# Entity expansion ("billion laughs") in the sheet part.
lol = '<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">' + "".join(
    f'<!ENTITY lol{i} "{("&lol%s;" % ("" if i == 1 else i - 1)) * 10}">' for i in range(1, 10)) + ']>'
book("entities.xlsx", lol + '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol9;</t></is></c></row></sheetData></worksheet>')
PYTHON
# The .xls files no program writes on purpose, derived from the ones above.
$PY make-xls-variants.py
# The sheet kinds and the damage told by its part, derived from kinds-lo.xlsx and made with openpyxl.
$PY make-sheet-kinds.py
ls -l
