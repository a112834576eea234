"""Reads a sheet that LibreOffice made of the program's CSV (xlsx, with openpyxl) and checks every
cell against the index files: python3 read_sheet.py SHEET FILE... Numbers the sheet made of
digit fields are compared by value."""
import sys

import openpyxl

import read_table


def main():
    sheet, files = sys.argv[1], sys.argv[2:]
    rows = list(openpyxl.load_workbook(sheet).active.iter_rows(values_only=True))
    want = read_table.rows_expected(files, "\n\r")
    assert [str(c) for c in rows[0]] == read_table.COLUMNS, rows[0]
    assert len(rows) - 1 == len(want), (len(rows) - 1, len(want))
    for got, exp in zip(rows[1:], want):
        got = list(got) + [None] * (len(exp) - len(got))
        for cell, text in zip(got, exp):
            if cell is None:
                assert text == "", (cell, text, exp)
            elif isinstance(cell, (int, float)):
                assert read_table.expected.number(text) == cell, (cell, text, exp)
            else:
                assert cell == text, (cell, text, exp)
    print(f"sheet: {len(want)} rows read back")


main()
