#!/usr/bin/env python3
"""Times the hit list's pages: the program in a pseudo-terminal of 80 x 24 and of 200 x 60, a
folded search for コンピュータ on the 200 MiB index that fills the hit table (10,000 hits), the
list shown with l, then Page Down from the first page to the last, End, Home, and a run of Down
keys; for each key, the time from writing it to the terminal until the program has drawn what
it changes (the footer's last bytes, or the mark on the next row, have arrived).

The goal: each page drawn within 50 ms. The index is the one bench/run.sh uses
(bench/out/200M-s1987/ZV.TXT, made by the index generator with the same options and stamp, and
made here when it is missing). The results go to standard output and to bench/out/list_paging.md
(not tracked); bench/list_paging.md quotes a dated run.

    make build && bench/list_paging.py [--build DIR] [--runs N]

Exit status 0 when the measurements were made, whether or not the goal holds; 1 when something
breaks (the program or the generator missing, a screen that never came).
"""

import argparse
import fcntl
import os
import select
import statistics
import struct
import subprocess
import sys
import termios
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SEED = 1987
RARE_HEX = "8350838b837283808354815b834b"    # the plants of bench/run.sh, so the file is the same
ABSENT_HEX = "837a838d834f83898380"
GOAL_MS = 50.0
FOOTER_END = "終了(e)\x1b[K".encode()  # the last text of every list drawing's footer
PAGE_DOWN = b"\x1b[6~"
DOWN = b"\x1b[B"
END = b"\x1b[F"
HOME = b"\x1b[H"


def fail(message):
    print(f"list_paging: {message}", file=sys.stderr)
    sys.exit(1)


def index_file(build: Path) -> Path:
    """The 200 MiB index of bench/run.sh, made when it is missing or its stamp differs."""
    directory = ROOT / "bench" / "out" / f"200M-s{SEED}"
    target = directory / "ZV.TXT"
    options = ["--periodical=ZV", "--bytes=200M", f"--seed={SEED}", "--kana-heavy",
               f"--plant-hex={RARE_HEX}:40", f"--plant-hex={ABSENT_HEX}:0"]
    try:
        source = subprocess.run(["git", "hash-object", "tools/gen_index.cpp"], cwd=ROOT,
                                capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        source = subprocess.run(["sha1sum"], stdin=open(ROOT / "tools" / "gen_index.cpp", "rb"),
                                capture_output=True, text=True).stdout.strip()
    stamp = " ".join(options) + " " + source
    stamp_file = directory / "stamp"
    if not target.exists() or not stamp_file.exists() or stamp_file.read_text() != stamp:
        print(f"list_paging: generating {target}", file=sys.stderr)
        directory.mkdir(parents=True, exist_ok=True)
        stamp_file.unlink(missing_ok=True)
        generator = build / "mokuji-gen-index"
        if subprocess.run([str(generator), *options, f"--output={target}"]).returncode != 0:
            fail("the generator failed")
        stamp_file.write_text(stamp)
    return target


class Session:
    """The program on a pseudo-terminal of the size given, its output read as it comes."""

    def __init__(self, program: Path, index: Path, columns: int, rows: int):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

        def controlling():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        env = {"LC_ALL": "C.UTF-8", "TERM": "xterm", "PATH": "/usr/bin:/bin"}
        self.process = subprocess.Popen([str(program), "--printer=/dev/null", index.name, "/n"],
                                        cwd=index.parent, stdin=slave, stdout=slave, stderr=slave,
                                        env=env, preexec_fn=controlling, close_fds=True)
        os.close(slave)
        self.master = master
        self.seen = b""

    def type(self, keys: bytes):
        os.write(self.master, keys)

    def wait_for(self, marker: bytes, timeout: float = 60.0) -> float:
        """Reads until `marker` has arrived after what was read before; returns the time it
        came."""
        start = len(self.seen)
        deadline = time.perf_counter() + timeout
        while True:
            found = self.seen.find(marker, max(0, start - len(marker)))
            if found >= 0:
                self.seen = self.seen[found + len(marker):]
                return time.perf_counter()
            left = deadline - time.perf_counter()
            if left <= 0:
                fail(f"{marker!r} never came")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    fail(f"the program ended before {marker!r}")
                self.seen += chunk

    def close(self):
        self.process.kill()
        self.process.wait()
        os.close(self.master)


def timed(session: Session, key: bytes, marker: bytes) -> float:
    started = time.perf_counter()
    session.type(key)
    return (session.wait_for(marker) - started) * 1000.0


def measure(program: Path, index: Path, columns: int, rows: int):
    session = Session(program, index, columns, rows)
    try:
        session.wait_for("何かキーを押して下さい".encode())
        session.type(b"x")
        session.wait_for("キーワードを入力して下さい。".encode())
        session.type("コンピュータ\r".encode())
        started = time.perf_counter()
        session.wait_for("何かキーを押して下さい。".encode(), timeout=600)  # the table is full
        search = time.perf_counter() - started
        session.type(b"x")
        session.wait_for("一覧表示（l）".encode())
        first = timed(session, b"l", FOOTER_END)
        page_rows = rows - 2
        pages = [timed(session, PAGE_DOWN, FOOTER_END) for _ in range(10000 // page_rows)]
        jumps = [timed(session, HOME, FOOTER_END), timed(session, END, FOOTER_END)]
        session.type(HOME)
        session.wait_for(FOOTER_END)
        # A move within the page draws two rows and the place: its last bytes are the place's
        # "／１００００" and then the cursor's move to the marked row.
        place_end = "／１００００".encode()
        downs = [timed(session, DOWN, place_end) for _ in range(page_rows - 1)]
        return {"search": search, "first": first, "pages": pages, "jumps": jumps, "downs": downs}
    finally:
        session.close()


def summary(times):
    """Median, 95th percentile (None for fewer than 20 times) and maximum."""
    ordered = sorted(times)
    high = ordered[max(0, -(-len(ordered) * 95 // 100) - 1)] if len(ordered) >= 20 else None
    return statistics.median(ordered), high, ordered[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.environ.get("BUILD", "build"),
                        help="the build folder (default: build, or $BUILD)")
    parser.add_argument("--runs", type=int, default=1, help="sessions at each size (default 1)")
    args = parser.parse_args()
    build = (ROOT / args.build).resolve()
    program = build / "mokuji"
    if not program.exists() or not (build / "mokuji-gen-index").exists():
        fail(f"{program} and the generator are missing: run 'make build' first")
    index = index_file(build)

    lines = ["| terminal | keys | count | median ms | 95th percentile ms | max ms |",
             "|---|---|---|---|---|---|"]
    worst = 0.0
    searches = []
    for columns, rows in ((80, 24), (200, 60)):
        results = {"first": [], "pages": [], "jumps": [], "downs": []}
        for _ in range(args.runs):
            run = measure(program, index, columns, rows)
            searches.append(run["search"])
            results["first"].append(run["first"])
            for name in ("pages", "jumps", "downs"):
                results[name].extend(run[name])
        for name, label in (("first", "l (the first page)"), ("pages", "Page Down"),
                            ("jumps", "Home, End"), ("downs", "Down (within a page)")):
            median, high, top = summary(results[name])
            if name != "downs":
                worst = max(worst, top)
            shown = "-" if high is None else f"{high:.2f}"
            lines.append(f"| {columns} x {rows} | {label} | {len(results[name])} | "
                         f"{median:.2f} | {shown} | {top:.2f} |")
    verdict = (f"Every page was drawn within {GOAL_MS:.0f} ms (the slowest in {worst:.2f} ms)."
               if worst <= GOAL_MS else
               f"The goal does not hold: the slowest page took {worst:.2f} ms "
               f"(goal {GOAL_MS:.0f} ms).")
    table = "\n".join(lines)
    size = index.stat().st_size
    report = (f"Index: `{index.relative_to(ROOT)}`, {size:,} bytes; the search (up to the full "
              f"table) took {statistics.median(searches) * 1000:.0f} ms. {args.runs} session(s) "
              f"at each size.\n\n{table}\n\n{verdict}\n")
    print(report)
    results_file = ROOT / "bench" / "out" / "list_paging.md"
    results_file.parent.mkdir(parents=True, exist_ok=True)
    results_file.write_text(report)
    return 0


if __name__ == "__main__":
    sys.exit(main())
