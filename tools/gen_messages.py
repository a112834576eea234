#!/usr/bin/env python3
"""Writes src/console/messages.hpp: every fixed screen and printer text as Shift-JIS bytes.

The texts are kept here in readable form; the header holds their bytes (CP932, so that 0x5C stays
a backslash) with the text in a comment above each constant. Run it after changing a text:

    python3 tools/gen_messages.py > src/console/messages.hpp

`make check-messages` (run by CI) fails when the committed header differs from what this prints.
"""

import re

ESC = "\x1b"
ED = ESC + "[2J"
EL = ESC + "[K"


def cup(row, col):
    return f"{ESC}[{row};{col}H"


def spaces(n):
    return " " * n


IDEOGRAPHIC_SPACE = "\u3000"
CR_LF = "\r\n"

# (name, pieces, what it is); pieces are joined into one byte string.
MESSAGES = [
    # Start-up
    ("kClearScreen", [ED], "ED alone"),
    ("kParameterPrompt",
     [ED, cup(8, 10), "データファイル名（パスを含む）と", cup(9, 10),
      "検索スイッチ(/N /C)を指定して下さい。", EL],
     "asks for a new parameter line"),
    ("kBadFileName",
     [ED, cup(8, 24), "ファイル名が不正です。", cup(9, 24), "何かキーを押して下さい"],
     "the name does not end in a periodical code and .TXT"),
    ("kIndexNameNote",
     [cup(24, 1), "索引の名前は末尾が ZV/MK/PW/DG/OM.TXT。他の名前は --periodical=ZV 等で開けます",
      EL],
     "line 24 of a terminal under the bad-name notice: what an index name is, and that "
     "--periodical opens a file of any other name"),
    ("kOpenFailed",
     [ED, cup(8, 10), "ファイルがオープンできません。", cup(9, 10), "何かキーを押して下さい。"],
     "the data file cannot be opened"),
    ("kOpenFailedReasonLine", [cup(24, 1), EL],
     "opens line 24 of the open-failure notice on a terminal: the file as tried, why, and how to "
     "leave"),
    ("kReasonSeparator", [": "], "between the file as tried and the system's reason"),
    ("kLeaveHint", ["（終了は Ctrl-C）"], "ends the open-failure line: Ctrl-C leaves the program"),
    ("kEllipsis", ["…"], "stands for what was left out of a text too long for its line"),
    ("kTitleZV", [cup(8, 22), "ゾヴェルカ　総目次"], "title of periodical 1"),
    ("kTitleMK", [cup(8, 24), "ミケルナ　総目次"], "title of periodical 2"),
    ("kTitlePW", [cup(8, 24), "プワリム　総目次"], "title of periodical 3"),
    ("kTitleDG", [cup(8, 24), "ドゥガネ　総目次"], "title of periodical 4"),
    ("kTitleOM", [cup(8, 24), "オムリカ　総目次　"], "title of periodical 5"),
    ("kTitleTail",
     [cup(10, 30), "検索プログラム", cup(15, 24), "何かキーを押して下さい"],
     "the rest of the title screen"),
    # Search dialogue
    ("kKeywordPrompt", [ED, cup(8, 24), "キーワードを入力して下さい。"], "asks for a keyword"),
    ("kModeQuestion",
     [cup(16, 24), spaces(37), cup(16, 24), "全角半角等を同一視しますか？［y(CR)/n］", EL],
     "asks whether the keyword is folded"),
    ("kNotFirst",
     [ED, cup(8, 10), "否定（！）のキーワードは２つ目からです。", cup(9, 10),
      "何かキーを押して下さい。"],
     "the first keyword of a search is a NOT, which needs a keyword before it"),
    ("kSearching", [ED, cup(10, 24), "検　　索　　中　　で　　す。"], "stands during a pass"),
    ("kNoHits", [ED, cup(10, 24), "該当レコードが存在しません"], "nothing matched"),
    ("kResultHead", [ED, cup(8, 10), "キーワードを含むレコードは"], "before the hit count"),
    ("kResultTail",
     ["件です。", cup(10, 10), "検索キーワードを追加しますか？ ［y/n(CR)］", EL],
     "after the hit count"),
    ("kAddQuestion", [cup(10, 10), "検索キーワードを追加しますか？ ［y/n(CR)］", EL],
     "asks for another keyword"),
    ("kAddListAnswer", ["　一覧表示（l）"],
     "on a terminal, after the add question: l shows the hits as a list"),
    ("kAgainQuestion",
     [cup(22, 24), spaces(39), cup(23, 24), spaces(57), cup(23, 10),
      "　　　　　　もう一度検索を行ないますか［y(CR)/n］"],
     "asks whether to search again, blanking lines 22 and 23 first"),
    # Scan
    ("kTableFull",
     [ED, cup(8, 5), "条件に合うデータの数が多すぎるため途中までしか検索できていません。",
      cup(12, 10), "何かキーを押して下さい。"],
     "the hit table is full"),
    ("kReadFailed",
     [ED, cup(8, 10), "データファイルを読み込めません。", cup(9, 10), "何かキーを押して下さい。"],
     "a read of the data file keeps failing"),
    ("kIndexChanged", [ED, cup(10, 24), "データファイルが途中で変更されました。"],
     "the data file changed since its scan began: its hits are no longer what it holds"),
    # Record screen and printer pieces
    ("kScreenKeywordHeading", [cup(2, 0), "検索キーワード　：　"], "opens the keyword line on screen"),
    ("kKeywordHeading", ["検索キーワード　：　"], "opens the keyword line on paper"),
    ("kContinuationIndent", [CR_LF, IDEOGRAPHIC_SPACE * 10], "starts a wrapped line"),
    ("kIndentSpaces", [IDEOGRAPHIC_SPACE * 10], "the indent alone, on paper"),
    ("kOpenQuote", ['"'], "before a keyword"),
    ("kCloseQuote", ['" '], "after a keyword"),
    ("kCrLf", [CR_LF], "ends a line"),
    ("kCrLfCrLf", [CR_LF + CR_LF], "ends a record"),
    ("kFirstFieldPosition", [cup(6, 0)], "where the first field's label stands"),
    ("kLabelYear", ["発　　行　　年　：　"], "field 1"),
    ("kLabelIssue", ["月　　　　　号　：　"], "field 2"),
    ("kLabelMainTitle", ["メインタイトル　：　"], "field 3"),
    ("kLabelSubtitle", ["　サブタイトル　：　"], "field 4"),
    ("kLabelKind", ["種　　　　　類　：　"], "field 5"),
    ("kLabelFirstPage", ["開　始　ページ　：　"], "field 6"),
    ("kLabelPages", ["ペ　ー　ジ　数　：　"], "field 7"),
    ("kLabelAuthor", ["筆　　者　　名　：　"], "field 8"),
    ("kLabelSummary", ["概　　　　　要　：" + spaces(2)], "field 9"),
    # Reading lists (every hit printed as one job) and the batch's records of several files
    ("kLabelFile", ["フ　ァ　イ　ル　：　"], "names the file the records below come from"),
    ("kFilePeriodicalGap", [IDEOGRAPHIC_SPACE], "between a file's name and its periodical's title"),
    ("kListTitle", ["検索結果一覧"], "the first line of a reading list, after the periodical's title"),
    ("kListTitleGap", [IDEOGRAPHIC_SPACE], "between the periodical's title and kListTitle"),
    ("kListTitleJoin", ["・"], "between the titles of several periodicals in a reading list"),
    ("kLabelHitCount", ["該　当　件　数　：　"], "a reading list's count of hits"),
    ("kHitCountTail", ["件"], "after the count of hits"),
    ("kListCappedHead", ["（一覧は先頭の"], "the hit table was full: the list stops at its capacity"),
    ("kListCappedTail", ["件まで）"], "after the capacity"),
    ("kLabelListDate", ["作　成　日　付　：　"], "the day a reading list was made"),
    ("kPageFooterOpen", [spaces(36) + "- "], "the page number at the foot of a reading list's page"),
    ("kPageFooterClose", [" -"], "after the page number"),
    ("kPageBreak", ["\f"], "ends a page of a reading list (a form feed)"),
    # Browsing
    ("kLastRecordWarning", [cup(22, 24), "該当する最終レコードです。"], "moved past the last hit"),
    ("kFirstRecordWarning", [cup(22, 24), "該当する先頭レコードです。"],
     "moved back from the first hit"),
    ("kBrowseMenu",
     [cup(23, 10), "次の表示（n/CR）・１つ前の表示（b）・プリンター出力(p)・終了（e）"],
     "the keys of the record screen"),
    ("kPositionSlash", ["／"], "between the hit's place and the number of hits, on line 1"),
    ("kPositionMore", ["＋"],
     "after the number of hits on line 1 when the table is full: more records may match"),
    ("kMoreNote", [cup(23, 1), "続き(SP)"],
     "beside the menu line, on every part of a long record but the last: Space shows more"),
    ("kMoreNoteBlank", [cup(23, 1), spaces(9)], "blanks the more note"),
    # The hit list
    ("kListKeys", ["移動(↑↓ PgUp PgDn Home End)・表示(CR)・番号(数字 CR)・印刷(p)・終了(e)"],
     "the keys of the hit list, on its last line"),
    ("kListNumberHead", ["番号："], "before the digits of a hit number being typed in the list"),
    ("kListNumberTail", ["　表示(CR)・訂正(BS)"], "after the digits being typed"),
    ("kListCurrent", [">"], "marks the current row of the list when there is no colour"),
    ("kEraseLine", [EL], "EL: erases the rest of a line"),
    ("kMarkOn", [ESC + "[7m"],
     "SGR 7: a matched keyword, or the current row of the list, begins (reverse video)"),
    ("kMarkOff", [ESC + "[27m"], "SGR 27: the matched keyword or the current row ends"),
    ("kSmallScreenNote", [cup(1, 1), "画面は８０桁２４行以上が必要です"],
     "line 1 of every screen while the terminal is smaller than 80 x 24"),
    ("kPrintFailed", [cup(22, 24), "プリンターに出力できませんでした。"],
     "the printer refused the record or its job failed"),
    ("kPrintWaiting",
     [cup(24, 1), "印刷コマンドの終了を待っています。何かキーを押すと取り消します。", EL],
     "a print job has kept the program waiting for two seconds"),
    ("kPrinterWaiting",
     [cup(24, 1), "プリンターが受け付けるのを待っています。何かキーを押すと取り消します。", EL],
     "a file or device printer has kept the program waiting for two seconds"),
    ("kPrintReasonLine", [cup(24, 1), EL], "opens the line that says why a print failed"),
    ("kReasonNoPrinter", ["lp コマンドがありません（cups-client パッケージにあります）。"],
     "no --printer and no lp on the PATH"),
    ("kReasonSchedulerDown",
     ["CUPS のスケジューラーが動いていません（sudo systemctl start cups）。"],
     "printing through lp failed and lpstat -r says the scheduler is not running"),
    ("kReasonNotOpened", ["プリンターのファイルを開けませんでした。"],
     "the printer file or device cannot be opened"),
    ("kReasonNotWritten", ["プリンターのファイルに書き込めませんでした。"],
     "a write to the printer file or device failed"),
    ("kReasonNotStarted", ["印刷コマンドを起動できませんでした。"],
     "the print command could not be started"),
    ("kReasonNotAllRead", ["印刷コマンドがレコードを最後まで読みませんでした。"],
     "the print command ended before it had read the whole record"),
    ("kReasonExitStatus", ["印刷コマンドが終了ステータス "],
     "the print command exited with a status other than 0; the number follows"),
    ("kReasonSignal", ["印刷コマンドがシグナル "],
     "the print command was ended by a signal; the number follows"),
    ("kReasonNumberTail", [" で終わりました。"], "after the exit status or the signal number"),
    ("kReasonTimedOut", ["印刷コマンドが制限時間内に終わらないので止めました。"],
     "the print command ran past the time limit and was ended"),
    ("kReasonNotTaken", ["プリンターが制限時間内に受け付けないので止めました。"],
     "the file or device did not take the record within the time limit"),
    ("kReasonCancelled", ["キーが押されたので印刷を取り消しました。"],
     "a key cancelled the print job"),
    ("kPrintSent", ["印刷ジョブを送りました。"],
     "on a terminal, after a print that went through when the printer said nothing"),
    ("kPrintSentSaid", ["印刷ジョブを送りました："],
     "on a terminal, before what the print command said of the job (lp's request id)"),
    ("kPrintMadeFile", ["印刷先のファイルを新しく作りました。"],
     "on a terminal, after the first print to a --printer file that did not exist"),
    ("kConverterMissing",
     [cup(24, 1), EL, "日本語を読める形で印刷するには paps パッケージが必要です。"],
     "printing through lp without paps, said after the first print"),
]


# The messages after which the program types or positions text: where the cursor stands after
# each, as a constant named after it with "Cursor" appended.
CURSORS = ["kParameterPrompt", "kBadFileName", "kOpenFailed", "kKeywordPrompt", "kBrowseMenu"]

# The messages whose rows follow the terminal's size (the bottom lines of a taller terminal): each
# also as the array "<name>Pieces", one piece for each CUP, the cell apart from the text after it,
# so that the program can place every piece itself.
PLACED = ["kAgainQuestion", "kLastRecordWarning", "kFirstRecordWarning", "kBrowseMenu",
          "kMoreNote", "kMoreNoteBlank", "kPrintFailed", "kPrintWaiting", "kPrinterWaiting",
          "kPrintReasonLine",
          "kConverterMissing"]

CUP = re.compile("\x1b\\[([0-9]+);([0-9]+)H")


def placed_pieces(text: str):
    """The message as (row, column, text after the CUP) for each of its CUPs; it must begin with
    one."""
    found = list(CUP.finditer(text))
    if not found or found[0].start() != 0:
        raise SystemExit(f"a placed message must begin with a CUP: {shown(text)}")
    pieces = []
    for i, match in enumerate(found):
        end = found[i + 1].start() if i + 1 < len(found) else len(text)
        pieces.append((int(match.group(1)), int(match.group(2)), text[match.end():end]))
    return pieces


def cursor_after(data: bytes):
    """Row and column of the cursor after the message: its last CUP, moved right by every byte
    written after it (the program's texts take one column for each Shift-JIS byte); other escape
    sequences (EL) do not move it."""
    row = column = 0
    i = 0
    while i < len(data):
        if data[i] != 0x1B:
            column += 1
            i += 1
            continue
        j = i + 2  # ESC [
        while j < len(data) and 0x30 <= data[j] <= 0x3F:
            j += 1
        if data[j] == ord("H"):
            row, column = (int(n) for n in data[i + 2:j].decode().split(";"))
        i = j + 1
    return row, column


def literal(data: bytes) -> str:
    """A C++ string literal of the bytes; printable ASCII stays readable."""
    out = ['"']
    after_escape = False
    for b in data:
        ch = chr(b)
        printable = 0x20 <= b < 0x7F and ch not in '"\\?'
        if printable:
            if after_escape and ch in "0123456789abcdefABCDEF":
                out.append('" "')
            out.append(ch)
            after_escape = False
        else:
            named = {0x1B: "\\x1b", 0x0D: "\\r", 0x0A: "\\n", 0x22: '\\"', 0x5C: "\\\\", 0x3F: "?"}
            out.append(named.get(b, f"\\x{b:02x}"))
            after_escape = named.get(b, "\\x").startswith("\\x")
    out.append('"')
    return "".join(out)


def shown(text: str) -> str:
    return (text.replace(ESC, "ESC").replace("\r", "\\r").replace("\n", "\\n"))


def main():
    print("// Every fixed text of the screen and the printer, as Shift-JIS bytes.")
    print("//")
    print("// Generated by tools/gen_messages.py; edit the texts there and regenerate.")
    print("// Each message is written whole; the comment shows it decoded (ESC for 0x1B).")
    print("// clang-format off")
    print("#pragma once")
    print()
    print("#include <string_view>")
    print()
    print("namespace mokuji::msg {")
    print()
    print("using namespace std::string_view_literals;")
    print()
    print("// A place on the screen, as CUP takes it: row and column from 1.")
    print("struct Cell {")
    print("  unsigned row = 0;")
    print("  unsigned column = 0;")
    print("};")
    print()
    print("// A piece of a message that the program places itself: its cell, then its text.")
    print("struct Placed {")
    print("  Cell cell;")
    print("  std::string_view text;")
    print("};")
    for name, pieces, what in MESSAGES:
        text = "".join(pieces)
        data = text.encode("cp932")
        print()
        print(f"// {what}: {shown(text)}")
        print(f"inline constexpr std::string_view {name} = {literal(data)}sv;")
        if name in CURSORS:
            row, column = cursor_after(data)
            print(f"inline constexpr Cell {name}Cursor{{{row}, {column}}};")
        if name in PLACED:
            print(f"inline constexpr Placed {name}Pieces[] = {{")
            for row, column, rest in placed_pieces(text):
                print(f"    {{{{{row}, {column}}}, {literal(rest.encode('cp932'))}sv}},")
            print("};")
    print()
    print("}  // namespace mokuji::msg")


if __name__ == "__main__":
    main()
