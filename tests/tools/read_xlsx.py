#!/usr/bin/env python3
"""Prints what another reader (openpyxl) finds in an .xlsx workbook, as JSON, for the tests to compare:
the first sheet's cells row by row (None for an empty cell), its merged ranges, frozen pane and column
widths."""
import json
import sys

import openpyxl


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheet = book.worksheets[0]
    rows = [list(r) for r in sheet.iter_rows(values_only=True)]
    widths = {k: v.width for k, v in sheet.column_dimensions.items() if v.width}
    json.dump({"sheets": len(book.worksheets), "title": sheet.title, "rows": rows,
               "merged": sorted(str(m) for m in sheet.merged_cells.ranges),
               "freeze": sheet.freeze_panes, "widths": widths}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
