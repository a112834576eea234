#!/usr/bin/env python3
"""Checks that the Japanese screen texts quoted in the manual page are the program's own.

Every Japanese text of doc/mokuji.1 must occur in some message of tools/gen_messages.py, the one
source of the program's texts, so that a changed message cannot leave a stale copy in the manual.
A text is the Japanese argument of a string definition (.mk-ds or .ds), or, anywhere else outside
comments, each run of Japanese characters. Both sides drop the layout the manual leaves out
(escape sequences, ASCII and ideographic spaces, CR and LF) before a text is sought in the joined
pieces of each message. The few Japanese texts that are not messages stand in ALLOWED.

    python3 tools/check_manual.py [ROOT]

Exit status 0 when every text is found, 1 otherwise, with the manual's line and text.
"""

import argparse
import re
import runpy
import sys
from pathlib import Path

# Japanese texts of the manual that are not messages. An entry the manual no longer holds fails,
# so the list cannot outlive its reason.
ALLOWED = {
    # Keywords a user might type, showing which characters the folded search takes as equal.
    "ｺﾝﾋﾟｭｰﾀ = コンピュータ = こんぴゅーた = コンピュ－タ": "folding example",
    "ー ｰ － -": "folding example: the long vowel marks",
    "カ": "folding example: a keyword",
    "ガ": "folding example: a keyword",
    "が": "folding example: a keyword",
    "ｶﾞ": "folding example: half-width ka and voiced mark",
    "ヮ ヰ ヱ ヵ ヶ": "folding example: katakana without a half-width form",
    "ゐ = ヰ": "folding example: hiragana finding katakana",
    "３／２９": "the place of a hit: digits the program writes around the slash message",
    # Characters of UTF-8 index files.
    "〜 ～, − －, ‖ ∥, — ―, ¢ ￠, £ ￡, ¬ ￢": "UTF-8 index: the forms that are one CP932 character",
    "〜": "UTF-8 index: a form shown as the file has it",
    "鷗, 𠮷, 😀": "UTF-8 index: characters CP932 cannot hold",
    "〓": "the geta mark that stands for them",
    "３／１００００＋": "the place of a hit in a full table: digits, the slash and the plus",
    # The keyword syntax: field names, marks and keywords a user might type, and field texts.
    "題": "field name", "副題": "field name", "頁": "field name", "頁数": "field name",
    "｜": "the full-width bar", "～ 〜 －": "the dashes of a range",
    "筆者:林": "keyword", "ＡＵＴＨＯＲ：林": "keyword", "種類:講座": "keyword",
    "年:1985-1990": "keyword", "年:1990-": "keyword", "年:-1986": "keyword", "年:87": "keyword",
    "年:１９８５－１９９０": "keyword", "頁:12": "keyword", "年:昭和": "keyword",
    "号:12": "keyword", "!種類:連載": "keyword", "!MIDI|ゲーム": "keyword",
    "MIDI|ミディ": "keyword", "筆者:林|佐藤": "keyword", "年:1980|1985-1986": "keyword",
    "林": "keyword", "種類:連載": "keyword", "題:": "keyword with an empty text", "筆者:": "the start of a long option's -e form",
    "１２月号": "a field's text", "１９８７": "a field's text", "19８9": "a field's text",
    "1985年": "a field's text", "昭和60": "a field's text",
    "、": "an author separator of the reference formats",
    "，": "an author separator of the reference formats",
}

JAPANESE = re.compile("[\u3000-\u303f\u3040-\u30ff\u31f0-\u31ff\u3400-\u4dbf\u4e00-\u9fff"
                      "\uff00-\uffef]")
JAPANESE_RUN = re.compile(JAPANESE.pattern + "+")
ESCAPE_SEQUENCE = re.compile("\x1b\\[[0-9;?]*[A-Za-z]")
LAYOUT = re.compile("[ \u3000\r\n]")
DEFINITION = re.compile(r"^\.\s*(mk-ds|ds)\s+(\S+)\s*(.*)$")
COMMENT = re.compile(r'\\"')


def normal(text: str) -> str:
    return LAYOUT.sub("", ESCAPE_SEQUENCE.sub("", text))


def unroff(text: str) -> str:
    """The characters a roff text stands for, as far as Japanese texts need."""
    text = re.sub(r"\\\[u([0-9A-Fa-f]{4,6})\]", lambda m: chr(int(m.group(1), 16)), text)
    return text.replace("\\&", "").replace("\\-", "-").replace("\\e", "\\")


def arguments(rest: str):
    """Splits request arguments as roff does: a quoted one may hold spaces, "" in it is a quote."""
    out, i = [], 0
    while i < len(rest):
        if rest[i] == " ":
            i += 1
        elif rest[i] == '"':
            i += 1
            arg = []
            while i < len(rest):
                if rest.startswith('""', i):
                    arg.append('"')
                    i += 2
                elif rest[i] == '"':
                    i += 1
                    break
                else:
                    arg.append(rest[i])
                    i += 1
            out.append("".join(arg))
        else:
            end = rest.find(" ", i)
            end = len(rest) if end < 0 else end
            out.append(rest[i:end])
            i = end
    return out


def manual_texts(lines):
    """(line number, text) of every Japanese text the manual holds."""
    for number, line in enumerate(lines, 1):
        comment = COMMENT.search(line)
        if comment:
            line = line[:comment.start()]
        definition = DEFINITION.match(line)
        if definition:
            request, _, rest = definition.groups()
            # .ds takes the rest of the line, a leading quote aside; .mk-ds has quoted arguments.
            pieces = arguments(rest) if request == "mk-ds" else [rest[1:] if rest[:1] == '"'
                                                                  else rest]
            for piece in pieces:
                if JAPANESE.search(piece):
                    yield number, unroff(piece)
        else:
            for run in JAPANESE_RUN.finditer(unroff(line)):
                yield number, run.group(0)


def load_messages(path: Path):
    # The generator's globals, without running its main.
    generator = runpy.run_path(str(path), run_name="gen_messages")
    return [(name, "".join(pieces)) for name, pieces, _ in generator["MESSAGES"]]


def main():
    parser = argparse.ArgumentParser(
        description="Fail when a Japanese text of doc/mokuji.1 occurs in no message of "
        "tools/gen_messages.py (escape sequences, spaces, ideographic spaces and line ends "
        "left out on both sides).")
    default_root = Path(__file__).resolve().parent.parent
    parser.add_argument("root", nargs="?", type=Path, default=default_root,
                        help="repository root (default: %(default)s)")
    parser.add_argument("--manual", type=Path, help="manual page (default: ROOT/doc/mokuji.1)")
    args = parser.parse_args()
    manual = args.manual or args.root / "doc" / "mokuji.1"
    messages = load_messages(args.root / "tools" / "gen_messages.py")
    bodies = [normal(text) for _, text in messages]

    faults, seen_allowed, checked = [], set(), 0
    for number, text in manual_texts(manual.read_text(encoding="utf-8").splitlines()):
        checked += 1
        if text in ALLOWED:
            seen_allowed.add(text)
            continue
        wanted = normal(text)
        if not any(wanted in body for body in bodies):
            faults.append(f"{manual}:{number}: no message holds \"{text}\"")
    for text in ALLOWED:
        if text not in seen_allowed:
            faults.append(f"{Path(__file__).name}: allowed text \"{text}\" is no longer in "
                          f"{manual}; drop it")
    for fault in faults:
        print(fault)
    print(f"manual: {checked} Japanese texts checked against {len(messages)} messages"
          f" ({len(seen_allowed)} allowed as not messages), {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
