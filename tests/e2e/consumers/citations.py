"""What a citation of each record should say, from the index files alone, and the checks the
BibTeX and RIS readers share."""
import expected

SEPARATORS = "・／、，/"


def katakana(c):
    return "\u30a1" <= c <= "\u30fa" or c == "\u30fc" or "\uff66" <= c <= "\uff9f"


def authors(text):
    """Split at the separators, never at a space; ・ between two katakana stays in the name."""
    parts, current = [], ""
    for i, c in enumerate(text):
        if c in SEPARATORS and not (c == "・" and 0 < i < len(text) - 1 and katakana(text[i - 1])
                                    and katakana(text[i + 1])):
            parts.append(current)
            current = ""
        else:
            current += c
    parts.append(current)
    return [p.strip(expected.SPACES) for p in parts if p.strip(expected.SPACES)]


def one_line(text):
    return expected.shown(text.replace("\r\n", " ").replace("\r", " ").replace("\n", " "))


def citations(files):
    """(key, fields) for every record of the files, in order; keys as the program makes them."""
    out = []
    seen = {}
    for name in files:
        code = name[-6:-4].upper() if name[-4:].upper() == ".TXT" else ""
        if code not in ("ZV", "MK", "PW", "DG", "OM"):
            code = ""
        seen[code] = seen.get(code, 0) + 1
        journal = {"ZV": "ゾヴェルカ", "MK": "ミケルナ", "PW": "プワリム", "DG": "ドゥガネ",
                   "OM": "オムリカ"}.get(code, "")
        for line, f in expected.records(name):
            f = [one_line(x) for x in f] + [""] * (9 - len(f))
            year = expected.number(f[0])
            first = expected.number(f[5])
            pages = expected.number(f[6])
            key = (code or "MJ") + ("" if year is None else str(year)) + "-" + str(line)
            if seen[code] > 1:
                key += "-" + str(seen[code])
            title = f[2] + (": " if f[2] and f[3] else "") + f[3]
            if first is not None:
                last = str(first + pages - 1) if pages is not None and pages > 1 else ""
                first = str(first)
            else:
                first, last = f[5], ""
            out.append((key, {
                "title": title, "authors": authors(f[7]), "journal": journal,
                "year": str(year) if year is not None else f[0], "issue": f[1],
                "first": first, "last": last, "kind": f[4], "summary": f[8]}))
    return out
