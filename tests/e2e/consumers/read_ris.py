"""A RIS reader after the RIS tag table (a tag of two capitals or a capital and a digit, two
spaces, a hyphen and a space, the value; TY opens a record, ER closes it), which checks the
program's RIS against the index files: python3 read_ris.py OUTPUT FILE...; or, to check the
reader itself on a hand-made file and broken ones written to SCRATCH, python3 read_ris.py
--self-test FIXTURE SCRATCH."""
import re
import sys

import citations

TAG = re.compile(r"^([A-Z][A-Z0-9])  - (.*)$")
# The tags of the table this reader knows; any other is an error.
KNOWN = {"TY", "ER", "ID", "TI", "T1", "T2", "AU", "A1", "JO", "JF", "PY", "Y1", "IS", "SP",
         "EP", "N1", "AB", "KW", "VL", "UR"}
REPEATED = {"AU", "A1", "KW"}


def read(path):
    """The records as dicts of tag -> value (list for repeated tags); fails on any line that is
    not a tag line or empty, on a record not closed by ER, on an unknown tag."""
    data = open(path, "rb").read()
    assert b"\n" not in data.replace(b"\r\n", b""), "every line ends in CR LF"
    records, current = [], None
    for number, line in enumerate(data.decode("utf-8").split("\r\n"), 1):
        if line == "":
            continue
        m = TAG.match(line)
        assert m, f"line {number} is no tag line: {line!r}"
        tag, value = m.group(1), m.group(2)
        assert tag in KNOWN, f"line {number}: unknown tag {tag}"
        if tag == "TY":
            assert current is None, f"line {number}: TY inside a record"
            current = {"TY": value}
        elif tag == "ER":
            assert current is not None, f"line {number}: ER outside a record"
            records.append(current)
            current = None
        else:
            assert current is not None, f"line {number}: {tag} outside a record"
            if tag in REPEATED:
                current.setdefault(tag, []).append(value)
            else:
                assert tag not in current, f"line {number}: {tag} twice"
                current[tag] = value
    assert current is None, "the last record has no ER"
    return records


def self_test(fixture, scratch):
    records = read(fixture)
    assert records == [
        {"TY": "JOUR", "ID": "X1", "TI": "題: 副題", "AU": ["岡田　隆", "林 裕子"], "PY": "1985",
         "SP": "47", "EP": "67"},
        {"TY": "JOUR", "TI": "二つ目"},
    ], records
    for bad in ("TY  - JOUR\r\nTI  - no end\r\n", "TI  - outside\r\n", "TY  - JOUR\nER  - \n",
                "TY  - JOUR\r\nZZ  - unknown\r\nER  - \r\n"):
        open(scratch, "wb").write(bad.encode())
        try:
            read(scratch)
        except AssertionError:
            continue
        raise SystemExit(f"the reader took {bad!r}")
    print("ris reader: the hand-made file read as written, the broken ones refused")


def main():
    if sys.argv[1] == "--self-test":
        self_test(sys.argv[2], sys.argv[3])
        return
    output, files = sys.argv[1], sys.argv[2:]
    records = read(output)
    want = citations.citations(files)
    assert len(records) == len(want), (len(records), len(want))
    for r, (key, c) in zip(records, want):
        assert r["TY"] == "JOUR" and r["ID"] == key, (r, key)
        for tag, value in (("TI", "title"), ("JO", "journal"), ("PY", "year"), ("IS", "issue"),
                           ("SP", "first"), ("EP", "last"), ("N1", "kind"), ("AB", "summary")):
            assert r.get(tag, "") == c[value], (tag, r, c)
        assert r.get("AU", []) == c["authors"], (r, c)
    print(f"ris: {len(want)} records read back")


main()
