"""Reads the program's CSV or TSV back with Python's csv module and checks every row against the
index files: python3 read_table.py csv|tsv OUTPUT FILE... (every record of the files is a hit)."""
import csv
import sys

import expected

COLUMNS = ["file", "periodical", "line", "year", "issue", "title", "subtitle", "kind",
           "first_page", "pages", "author", "summary", "year_number", "first_page_number",
           "pages_number"]


def rows_expected(files, keep):
    rows = []
    for name in files:
        code = name[-6:-4].upper() if name[-4:].upper() == ".TXT" and name[-6:-4].upper() in (
            "ZV", "MK", "PW", "DG", "OM") else ""
        for line, fields in expected.records(name):
            fields = fields + [""] * (9 - len(fields))
            numbers = [expected.number(fields[i]) for i in (0, 5, 6)]
            rows.append([name, code, str(line)] + [expected.shown(f, keep) for f in fields] +
                        ["" if n is None else str(n) for n in numbers])
    return rows


def main():
    dialect, output, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    raw = open(output, "rb").read()
    if dialect == "csv":
        body = raw[3:] if raw.startswith(b"\xef\xbb\xbf") else raw
        assert body.split(b"\n")[0].endswith(b"\r") and body.endswith(b"\r\n"), "CR LF row ends"
        reader = csv.reader(open(output, newline="", encoding="utf-8-sig"))
        keep = "\n\r"
    else:
        assert b"\r" not in raw, "TSV rows end in LF"
        reader = csv.reader(open(output, newline="", encoding="utf-8-sig"), delimiter="\t",
                            quoting=csv.QUOTE_NONE)
        keep = ""
    rows = list(reader)
    assert rows[0] == COLUMNS, rows[0]
    want = rows_expected(files, keep)
    assert len(rows) - 1 == len(want), (len(rows) - 1, len(want))
    for got, exp in zip(rows[1:], want):
        assert got == exp, (got, exp)
    print(f"{dialect}: {len(want)} rows read back exactly")


if __name__ == "__main__":
    main()
