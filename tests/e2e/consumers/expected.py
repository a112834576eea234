"""What every hit of an index file says, worked out here from the file's bytes alone: the oracle
the format tests hold the program's CSV, TSV, BibTeX and RIS output to."""
import unicodedata

FIELDS = ["year", "issue", "title", "subtitle", "kind", "first_page", "pages", "author", "summary"]
SPACES = " \u3000"


def records(path):
    """Every record of the file as (line number, fields): split at CR, the line feed that ended
    the line before left out, at most nine fields (the rest of the record belongs to none)."""
    data = open(path, "rb").read()
    out = []
    line = 1
    start = 0
    while True:
        cr = data.find(b"\r", start)
        if cr < 0:
            break
        raw = data[start:cr]
        skip = 0
        while skip < len(raw) and raw[skip] < 0x20:
            skip += 1
        text = raw[skip:].decode("cp932")
        out.append((line + raw[:skip].count(b"\n"), text.split(",")[:9]))
        line += raw.count(b"\n")
        start = cr + 1
    return out


def shown(text, keep=""):
    """Control characters as the stand-in, but those in `keep`."""
    return "".join(c if c in keep or ord(c) >= 0x20 and c != "\x7f" else "?" for c in text)


def number(text):
    """The field's number: digits of either width, spaces of either width around them."""
    core = text.strip(SPACES)
    if not core or not all(c.isdigit() and unicodedata.digit(c, None) is not None for c in core):
        return None
    return int("".join(str(unicodedata.digit(c)) for c in core))
