"""Reads the program's BibTeX with Debian's bibtexparser (LaTeX decoded by pylatexenc) and with
pybtex, and checks every entry against the index files: python3 read_bibtex.py OUTPUT FILE..."""
import sys

import bibtexparser
import pybtex.database
from bibtexparser.bparser import BibTexParser
from pylatexenc import latex2text, macrospec

import citations

# LaTeX's own \textbraceleft and \textbraceright (which stand for a brace without its partner),
# missing from this pylatexenc's table; and it reads \textasciicircum as the modifier letter
# where the text had the ASCII sign.
context = latex2text.get_default_latex_context_db()
context.add_context_category("latex-text-braces", prepend=True, macros=[
    macrospec.MacroSpec("textbraceleft", ""), macrospec.MacroSpec("textbraceright", "")])
context.add_context_category("latex-text-braces-text", prepend=True, macros=[
    latex2text.MacroTextSpec("textbraceleft", "{"), latex2text.MacroTextSpec("textbraceright", "}")])
converter = latex2text.LatexNodes2Text(latex_context=context)
decode = lambda text: converter.latex_to_text(text).replace("\u02c6", "^")


def unbrace(name):
    assert name.startswith("{") and name.endswith("}"), name
    return name[1:-1]


def main():
    output, files = sys.argv[1], sys.argv[2:]
    source = open(output, encoding="utf-8").read()
    want = citations.citations(files)

    parser = BibTexParser(common_strings=True)
    entries = bibtexparser.loads(source, parser).entries
    assert [e["ID"] for e in entries] == [k for k, _ in want], [e["ID"] for e in entries]
    for entry, (key, c) in zip(entries, want):
        assert entry["ENTRYTYPE"] == "article", entry
        assert decode(entry.get("title", "")) == c["title"], (entry, c)
        names = [decode(unbrace(n)) for n in entry["author"].split(" and ")] if c["authors"] else []
        assert names == c["authors"], (names, c)
        for field, value in (("journal", "journal"), ("year", "year"), ("number", "issue"),
                             ("note", "kind"), ("abstract", "summary")):
            assert decode(entry.get(field, "")) == c[value], (field, entry, c)
        pages = c["first"] + ("--" + c["last"] if c["last"] else "")
        assert entry.get("pages", "") == pages, (entry, c)

    database = pybtex.database.parse_string(source, "bibtex")
    assert list(database.entries) == [k for k, _ in want]
    for key, c in want:
        entry = database.entries[key]
        assert decode(entry.fields.get("title", "")) == c["title"], (key, entry.fields, c)
        # Each name is one braced part, a last name whole: nothing was taken for a given name.
        # (pybtex writes the spaces inside a name as ASCII spaces.)
        persons = entry.persons.get("author", [])
        assert all(not p.first_names and len(p.last_names) == 1 for p in persons), persons
        names = [decode(unbrace(p.last_names[0])) for p in persons]
        assert names == [" ".join(a.replace("\u3000", " ").split()) for a in c["authors"]], names
    print(f"bibtex: {len(want)} entries read back by bibtexparser and pybtex")


main()
