#!/usr/bin/python3
"""Describes an .xlsx file as JSON, read by openpyxl: an independent reader
for the workbook export's tests.

    read_workbook.py FILE.xlsx

Prints {"sheets": [{"name", "freeze", "filter", "widths", "rows"}]} where
widths are in Excel character units (converted back from the stored column
width with Excel's own rule for the default font's 7-pixel digit) and each
row is a list of cells {"value", "type", "format", "bold", "fill"}.
"""
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def cell_info(cell):
    fill = None
    if cell.fill is not None and cell.fill.fill_type is not None:
        fill = {"type": cell.fill.fill_type, "color": cell.fill.fgColor.rgb}
    return {
        "value": cell.value,
        "type": cell.data_type,
        "format": cell.number_format,
        "bold": bool(cell.font.b),
        "fill": fill,
    }


def character_width(stored):
    return round((stored * 7 - 5) / 7, 1)


def main(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        widths = {}
        for col in range(1, ws.max_column + 1):
            dim = ws.column_dimensions.get(get_column_letter(col))
            if dim is not None and dim.customWidth:
                widths[get_column_letter(col)] = character_width(dim.width)
        rows = [[cell_info(c) for c in row] for row in ws.iter_rows()]
        sheets.append({
            "name": ws.title,
            "freeze": ws.freeze_panes,
            "filter": ws.auto_filter.ref,
            "widths": widths,
            "rows": rows,
        })
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
