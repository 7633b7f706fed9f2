#!/usr/bin/env bash
# Seeds of the two workbook reader fuzzers, from the import's fixtures. The .xlsx seeds also come with their
# parts stored instead of deflated, so that mutations reach the XML.
set -euo pipefail
cd "$(dirname "$0")"
src=../tests/data/workbooks
for f in "$src"/*.xls; do cp "$f" corpus/xls/; done
for f in kinds-lo kinds-openpyxl empty-lo entities truncated; do cp "$src/$f.xlsx" corpus/xlsx/; done
/usr/bin/python3 - "$src" <<'PYTHON'
import sys, zipfile
src = sys.argv[1]
for name in ("kinds-lo", "kinds-openpyxl", "entities"):
    with zipfile.ZipFile(f"{src}/{name}.xlsx") as zin, zipfile.ZipFile(f"corpus/xlsx/{name}-stored.xlsx", "w", zipfile.ZIP_STORED) as zout:
        for item in zin.infolist():
            zout.writestr(item.filename, zin.read(item.filename))
PYTHON
