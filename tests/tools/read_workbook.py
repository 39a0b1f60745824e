#!/usr/bin/python3
"""Describes an .xlsx file as JSON, read by openpyxl: an independent reader
for the workbook export's tests.

    read_workbook.py FILE.xlsx

Text cells are decoded as Excel decodes them (read_string_table below).
Prints {"sheets": [{"name", "freeze", "filter", "widths", "rows"}]} where
widths are in Excel character units (converted back from the stored column
width with Excel's own rule for the default font's 7-pixel digit) and each
row is a list of cells {"value", "type", "format", "bold", "fill"}.
"""
import json
import re
import sys

import openpyxl
import openpyxl.reader.excel
from openpyxl.cell.text import Text
from openpyxl.utils import get_column_letter
from openpyxl.xml.constants import SHEET_MAIN_NS
from openpyxl.xml.functions import iterparse

ESCAPE = re.compile("_x([0-9A-Fa-f]{4})_")


def decode_xstring(text):
    """ECMA-376's ST_Xstring: read from the left, each "_xHHHH_" (four hex
    digits) is the UTF-16 code unit it names, "_x005F_" an underscore; two
    escaped halves of a surrogate pair are one character."""
    units = ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)
    return units.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace")


def read_string_table(xml_source):
    """The shared strings as Excel reads them (decode_xstring). openpyxl 3.0
    drops every "x005F_" and keeps the other escapes as text."""
    strings = []
    for _, node in iterparse(xml_source):
        if node.tag == "{%s}si" % SHEET_MAIN_NS:
            strings.append(decode_xstring(Text.from_tree(node).content))
            node.clear()
    return strings


openpyxl.reader.excel.read_string_table = read_string_table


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
