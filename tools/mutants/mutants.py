#!/usr/bin/env python3
"""Mutation sweep: moves each numeric literal and ordered comparison of a
source file in turn by the smallest step, rebuilds what the covering tests
need, runs them, and reports the mutants no test caught.

The file is restored after every mutant with a modification time newer than
the mutant's, so the next build recompiles it and cannot keep a mutated
object. A journal written (and synced) before each mutant lets the next
start undo a mutant left by a run that was killed outright or lost power,
before anything else; a run stopped by a signal restores the file itself. A
file that differs from its commit with no journal to explain it is not swept.

  tools/mutants/mutants.py --build-dir build-mutants game/src/chars/hovrak.cpp
  tools/mutants/mutants.py --sample 40 --seed 7 game/src/chars/wirenan.cpp
  tools/mutants/mutants.py --list game/src/chars/hovrak.cpp
  tools/mutants/mutants.py --restore
  tools/mutants/mutants.py --test game::chars::dimmet game/src/chars/dimmet_shape.cpp

Only the standard library is used.
"""

import argparse
import base64
import fcntl
import fnmatch
import hashlib
import json
import os
import random
import re
import shlex
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
from decimal import Decimal
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEFAULT_ROOT = HERE.parent.parent


# ---- finding the mutants ------------------------------------------------------------


@dataclass
class Mutant:
    start: int  # byte offset of the replaced text
    end: int
    before: str
    after: str
    line: int
    col: int
    kind: str  # "literal" or "comparison"

    def key(self):
        return f"{self.line}:{self.col}:{self.before}->{self.after}"


NUMBER = re.compile(
    r"(?:0[xX][0-9a-fA-F']+|0[bB][01']+|\d[\d']*(?:\.\d*)?(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)"
    r"([uUlLfFzZ]*)")
COMPARISON = re.compile(r"(?<=[ ])(<=|>=|<|>)(?=[ ])")
IDENT = re.compile(r"[A-Za-z0-9_]")
FLIP = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}


def code_spans(text):
    """Yields (start, end) of the text outside comments, string and character
    literals and preprocessor lines."""
    i, n, start = 0, len(text), 0
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            yield start, i
            while i < n and text[i] != "\n":
                i += 2 if text[i] == "\\" else 1
            start = i
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            yield start, i
            j = text.find("\n", i)
            i = n if j < 0 else j
            start = i
        elif text.startswith("/*", i):
            yield start, i
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            start = i
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not IDENT.match(text[i - 1])):
            yield start, i
            m = re.match(r'R"([^(]*)\(', text[i:])
            close = ")" + (m.group(1) if m else "") + '"'
            j = text.find(close, i)
            i = n if j < 0 else j + len(close)
            start = i
        elif c == '"' or (c == "'" and not (i > 0 and re.match(r"[0-9a-fA-F]", text[i - 1]) and _in_number(text, i))):
            yield start, i
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            start = i
        else:
            i += 1
    yield start, n


def _in_number(text, i):
    """Whether the quote at i is a digit separator (1'000) rather than a
    character literal."""
    j = i - 1
    while j >= 0 and (text[j].isalnum() or text[j] in "'_."):
        j -= 1
    word = text[j + 1:i]
    return bool(word) and word[0].isdigit() and i + 1 < len(text) and text[i + 1].isalnum()


def _line_col(text, pos, line_starts):
    lo, hi = 0, len(line_starts) - 1
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if line_starts[mid] <= pos:
            lo = mid
        else:
            hi = mid - 1
    return lo + 1, pos - line_starts[lo] + 1


def _moved(literal, suffix, delta):
    body = literal[: len(literal) - len(suffix)].replace("'", "")
    low = body.lower()
    if low.startswith("0x"):
        value = int(body, 16) + delta
        if value < 0:
            return None
        digits = format(value, "X" if any(ch in "ABCDEF" for ch in body[2:]) else "x")
        return body[:2] + digits + suffix
    if low.startswith("0b"):
        value = int(body, 2) + delta
        return None if value < 0 else body[:2] + format(value, "b") + suffix
    if any(ch in body for ch in ".eE") and not low.startswith("0x"):
        if "e" in low:
            return None  # exponents: rare here, and no single smallest step
        places = len(body.split(".")[1]) if "." in body else 0
        unit = Decimal(1).scaleb(-places) if places else Decimal(1)
        value = Decimal(body) + unit * delta
        if value < 0:
            return None
        text = f"{value:.{places}f}" if places else f"{value}."
        if body.startswith("."):
            text = text.lstrip("0") or "0"
        return text + suffix
    if len(body) > 1 and body.startswith("0"):
        value = int(body, 8) + delta
        return None if value < 0 else "0" + format(value, "o") + suffix
    value = int(body) + delta
    return None if value < 0 else str(value) + suffix


def _int_value(literal, suffix):
    body = literal[: len(literal) - len(suffix)].replace("'", "").lower()
    try:
        if body.startswith("0x"):
            return int(body, 16)
        if body.startswith("0b"):
            return int(body, 2)
        if "." in body or "e" in body:
            return None
        return int(body, 8) if len(body) > 1 and body.startswith("0") else int(body)
    except ValueError:
        return None


def find_mutants(text, steps="auto"):
    """Every mutant of the text, in order. steps: "1" moves every literal by
    one; "64" by 64 where the literal is a non-zero multiple of 64 (else by
    one); "auto" is "64"; "both" makes both moves for those multiples."""
    line_starts = [0] + [m.end() for m in re.finditer(r"\n", text)]
    mutants = []
    skipped_lines = set()
    for m in re.finditer(r"^.*\bstatic_assert\b.*$", text, re.M):
        skipped_lines.add(_line_col(text, m.start(), line_starts)[0])
    for a, b in code_spans(text):
        chunk = text[a:b]
        for m in NUMBER.finditer(chunk):
            s, e = a + m.start(), a + m.end()
            if s > 0 and (IDENT.match(text[s - 1]) or text[s - 1] == "."):
                continue
            if e < len(text) and (IDENT.match(text[e]) or text[e] == "."):
                continue
            # Template arguments (std::array<T, 15>, std::get<0>): changing a
            # size or an index there only breaks the build.
            after = text[e:e + 2]
            if after.startswith(">") and after != ">=" and after != ">>":
                continue
            if text[s - 1:s] == "<" and text[s - 2:s] != "<<":
                continue
            line, col = _line_col(text, s, line_starts)
            if line in skipped_lines:
                continue
            literal, suffix = m.group(0), m.group(1)
            value = _int_value(literal, suffix)
            deltas = []
            big = value is not None and value >= 128 and value % 64 == 0
            if big and steps in ("auto", "64", "both"):
                deltas += [-64, 64]
            if not big or steps in ("1", "both"):
                deltas += [-1, 1] if value != 0 else [1]
            for delta in deltas:
                moved = _moved(literal, suffix, delta)
                if moved is not None and moved != literal:
                    mutants.append(Mutant(s, e, literal, moved, line, col, "literal"))
        for m in COMPARISON.finditer(chunk):
            s, e = a + m.start(), a + m.end()
            line, col = _line_col(text, s, line_starts)
            if line in skipped_lines:
                continue
            op = m.group(1)
            mutants.append(Mutant(s, e, op, FLIP[op], line, col, "comparison"))
    mutants.sort(key=lambda x: x.start)
    return mutants


def apply(text, mutant):
    return text[: mutant.start] + mutant.after + text[mutant.end:]


# ---- files, the journal, restoring ---------------------------------------------------


def write_atomically(path, data):
    tmp = path.with_name(path.name + ".mutants-tmp")
    with open(tmp, "wb") as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    os.replace(tmp, path)
    sync_folder(path.parent)


def sync_folder(folder):
    """Makes a rename or removal in the folder durable: without it a power
    loss may keep the mutant's rename and lose the journal's."""
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def write_newer(path, data, than_ns):
    """Writes data over path and makes sure its modification time is later
    than than_ns, so make-like tools see it as changed."""
    write_atomically(path, data)
    st = path.stat()
    if st.st_mtime_ns <= than_ns:
        later = than_ns + 1_000_000
        os.utime(path, ns=(later, later))


class Journal:
    """The record of the mutant in place: the file's original bytes, written
    (and synced) before the mutant is."""

    def __init__(self, root):
        self.dir = Path(root) / ".mutants"
        self.path = self.dir / "journal.json"

    def record(self, path, original, mutant_desc):
        if not self.dir.exists():
            self.dir.mkdir()
            sync_folder(self.dir.parent)
        entry = {"path": str(Path(path).resolve()), "original": base64.b64encode(original).decode(),
                 "mutant": mutant_desc, "pid": os.getpid()}
        write_atomically(self.path, json.dumps(entry).encode())

    def clear(self):
        try:
            self.path.unlink()
        except FileNotFoundError:
            return
        sync_folder(self.dir)

    def undo_left(self, log):
        """Restores the file a killed run left mutated. Returns whether there
        was one."""
        if not self.path.exists():
            return False
        try:
            entry = json.loads(self.path.read_text())
        except (OSError, ValueError) as e:
            log(f"[mutants] the journal {self.path} is unreadable ({e}); left in place")
            raise SystemExit(2)
        path = Path(entry["path"])
        original = base64.b64decode(entry["original"])
        now = path.stat().st_mtime_ns if path.exists() else 0
        write_newer(path, original, now)
        log(f"[mutants] undid a mutant a stopped run left: {path} ({entry['mutant']})")
        self.clear()
        return True


def differs_from_commit(root, rel):
    """Whether the file differs from the committed one: True, False, or None
    outside a repository. A mutant whose journal was lost with the folder
    (a tree put back from its tracked files alone) shows here."""
    try:
        # Not `git diff`: outside a repository it compares files instead.
        r = subprocess.run(["git", "-C", str(root), "status", "--porcelain", "--", rel],
                           capture_output=True, text=True)
    except OSError:
        return None
    if r.returncode != 0:
        return None
    states = [line[:2] for line in r.stdout.splitlines()]
    if not states or states == ["??"] or states == ["!!"]:
        return False  # committed as it is, or not tracked at all
    return True


class Lock:
    """One run at a time per tree: two would mutate each other's builds."""

    def __init__(self, root):
        d = Path(root) / ".mutants"
        d.mkdir(exist_ok=True)
        self.f = open(d / "lock", "w")

    def take(self):
        try:
            fcntl.flock(self.f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        return True


class Stopped(Exception):
    pass


# ---- running the build and the tests -------------------------------------------------


class Runner:
    def __init__(self, log):
        self.child = None
        self.log = log

    def run(self, cmd, timeout, logfile, env=None):
        """Runs a shell command in its own process group; returns its exit
        status, or None when it ran out of time."""
        with open(logfile, "wb") as out:
            self.child = subprocess.Popen(cmd, shell=True, stdout=out, stderr=subprocess.STDOUT,
                                          start_new_session=True, env=env)
            try:
                return self.child.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.stop_child()
                return None
            except BaseException:
                self.stop_child()
                raise
            finally:
                self.child = None

    def stop_child(self):
        child = self.child
        if child is None or child.poll() is not None:
            return
        try:
            os.killpg(child.pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        try:
            child.wait(timeout=10)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(child.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            child.wait()


def ctest_list(build_dir):
    out = subprocess.run(["ctest", "--test-dir", str(build_dir), "--show-only=json-v1"],
                         capture_output=True, text=True, check=True).stdout
    tests = {}
    for t in json.loads(out).get("tests", []):
        cmd = t.get("command") or []
        tests[t["name"]] = Path(cmd[0]).name if cmd else None
    # A test whose program is not built yet has no command there: its
    # registration names the program still.
    if None in tests.values():
        for f in Path(build_dir).rglob("CTestTestfile.cmake"):
            for name, program in re.findall(r'add_test\(\[=\[(.+?)\]=\]\s+"([^"]+)"', f.read_text()):
                if tests.get(name, "") is None:
                    tests[name] = Path(program).name
    return tests


def library_of(root, rel):
    """The library target a source is a module of: qm_library(<name> <dir>
    ...) in the top CMakeLists.txt makes every <dir>/src/**.cpp its module.
    Only that library needs building: the tests load it at run time."""
    try:
        text = (Path(root) / "CMakeLists.txt").read_text()
    except OSError:
        return None
    best = None
    for name, folder in re.findall(r"^qm_library\(\s*(\S+)\s+(\S+)", text, re.M):
        if rel.startswith(folder.rstrip("/") + "/src/") and (best is None or len(folder) > len(best[1])):
            best = (name, folder)
    return best[0] if best else None


def read_covers(path):
    """covers.txt: '<glob of source paths> <test name or regex>...' a line."""
    rules = []
    if path and Path(path).exists():
        for raw in Path(path).read_text().splitlines():
            line = raw.split("#", 1)[0].strip()
            if line:
                glob, *tests = line.split()
                rules.append((glob, tests))
    return rules


def covering_tests(rel, names, rules):
    """The tests that cover a source: those the covers file names for it,
    else those named for the module (game/src/chars/hovrak.cpp:
    game::chars::hovrak and game::chars::hovrak_*), trying shorter stems
    (dimmet_control -> dimmet) until one has tests."""
    chosen = []
    for glob, tests in rules:
        if fnmatch.fnmatch(rel, glob):
            for t in tests:
                rx = re.compile(t)
                chosen += [n for n in names if n == t or rx.fullmatch(n)]
    if chosen:
        return sorted(set(chosen))
    parts = Path(rel).with_suffix("").parts
    if "src" not in parts:
        return []
    i = parts.index("src")
    space = "::".join(parts[:i] + parts[i + 1:-1])
    stem = parts[-1]
    while stem:
        base = f"{space}::{stem}"
        found = [n for n in names if n == base or n.startswith(base + "_")]
        if found:
            return sorted(found)
        stem = stem.rpartition("_")[0]
    return []


# ---- the sweep -----------------------------------------------------------------------


class Sweep:
    def __init__(self, args, log):
        self.args = args
        self.log = log
        self.root = Path(args.root).resolve()
        self.journal = Journal(self.root)
        self.runner = Runner(log)
        self.current = None  # (path, original bytes, mutant mtime) while a mutant is in place
        self.restoring = False
        self.stop_asked = None
        self.logs = Path(args.log_dir) if args.log_dir else self.root / ".mutants"
        self.logs.mkdir(parents=True, exist_ok=True)

    # Signals: the mutant is undone before the run ends.
    def on_signal(self, signum, _frame):
        first = self.stop_asked is None
        self.stop_asked = signum
        if first and not self.restoring:
            raise Stopped()

    def restore(self):
        if self.current is None:
            return
        self.restoring = True
        try:
            path, original, mutant_ns = self.current
            write_newer(path, original, mutant_ns)
            self.journal.clear()
            self.current = None
        finally:
            self.restoring = False
        if self.stop_asked is not None:
            raise Stopped()  # asked while restoring: stop now that the file is whole

    def restore_quietly(self):
        try:
            self.restore()
        except Stopped:
            pass

    def env(self, mutant):
        env = dict(os.environ)
        env.setdefault("CCACHE_BASEDIR", str(self.root))
        if mutant:
            # A mutant's object is never wanted again: keep it out of the
            # shared compiler cache.
            env["CCACHE_READONLY"] = "1"
        return env

    def commands(self, tests, exes, library):
        """The first build (the test programs and all they link), the
        mutants' build, and the test command."""
        a = self.args
        if a.build_cmd is not None:
            first = build = a.build_cmd
        else:
            ninja = f"ninja -C {shlex.quote(str(a.build_dir))} -j{a.jobs}"
            programs = " ".join(shlex.quote(e) for e in exes if e)
            first = build = f"{ninja} {programs}"
            # A shared library (the Check build) is all a mutant needs
            # rebuilt: the test programs load it and need no relinking.
            if library and (Path(a.build_dir) / f"lib{library}.so").exists():
                build = f"{ninja} {shlex.quote(library)}"
        if a.test_cmd is not None:
            test = a.test_cmd
        else:
            rx = "^(" + "|".join(re.escape(t) for t in tests) + ")$"
            test = (f"ctest --test-dir {shlex.quote(str(a.build_dir))} -R {shlex.quote(rx)} "
                    f"-j{a.test_jobs} --stop-on-failure --timeout {a.timeout} --output-on-failure")
            if a.xvfb:
                test = f"xvfb-run -a -s '-screen 0 1280x720x24 -nolisten tcp -noreset' {test}"
        return first, build, test

    def sweep_file(self, path, tests, exes, results):
        a = self.args
        rel = os.path.relpath(path, self.root)
        original = path.read_bytes()
        digest = hashlib.sha1(original).hexdigest()[:12]
        text = original.decode("utf-8")
        mutants = find_mutants(text, a.steps)
        total = len(mutants)
        if a.sample and a.sample < total:
            picked = random.Random(f"{a.seed}:{rel}").sample(range(total), a.sample)
            mutants = [mutants[i] for i in sorted(picked)]
        if a.list:
            for m in mutants:
                print(f"{rel}:{m.line}:{m.col}: {m.before} -> {m.after}")
            print(f"{rel}: {len(mutants)} of {total} mutants")
            return None
        done = {}
        if a.results and Path(a.results).exists():
            for raw in Path(a.results).read_text().splitlines():
                try:
                    r = json.loads(raw)
                except ValueError:
                    continue
                if r.get("file") == rel and r.get("digest") == digest:
                    done[r["mutant"]] = r
        if a.retry_survivors:
            # After new tests: the mutants that survived before, tried again.
            everything = {m.key(): m for m in find_mutants(text, a.steps)}
            mutants = [everything[k] for k, r in done.items() if r["verdict"] == "survived" and k in everything]
            mutants.sort(key=lambda x: x.start)
            done = {}
            if not mutants:
                self.log(f"[mutants] {rel}: no survivors recorded to try again")
                return True
        library = a.target or library_of(self.root, rel)
        first, build, test = self.commands(tests, exes, library)
        self.log(f"[mutants] {rel}: {len(mutants)} of {total} mutants (seed {a.seed}), tests: {' '.join(tests)}")
        # The tests must pass on the untouched file, or nothing is learned
        # (no need when every verdict is known already).
        if all(m.key() in done for m in mutants):
            first = None
        status = 0 if first is None else self.runner.run(first, a.build_timeout, self.logs / "build.log", self.env(False))
        if status != 0:
            self.log(f"[mutants] {rel}: the untouched build fails (see {self.logs / 'build.log'})")
            return False
        if first is not None:
            first, build, test = self.commands(tests, exes, library)  # the library exists now
        t0 = time.monotonic()
        status = 0 if first is None else self.runner.run(test, a.timeout * 4, self.logs / "test.log", self.env(False))
        if status != 0:
            self.log(f"[mutants] {rel}: the tests fail on the untouched file (see {self.logs / 'test.log'})")
            return False
        base_seconds = time.monotonic() - t0
        test_limit = max(60.0, 10 * base_seconds)
        tally = {"killed": 0, "survived": 0, "unbuilt": 0}
        survivors = []
        for m in mutants:
            desc = f"{rel}:{m.line}:{m.col}: {m.before} -> {m.after}"
            if m.key() in done:
                verdict = done[m.key()]["verdict"]
            else:
                verdict = self.try_mutant(path, original, text, m, desc, build, test, test_limit)
                if a.results:
                    with open(a.results, "a") as f:
                        f.write(json.dumps({"file": rel, "digest": digest, "mutant": m.key(),
                                            "verdict": verdict, "line": m.line, "before": m.before,
                                            "after": m.after}) + "\n")
            key = "killed" if verdict in ("killed", "timeout") else verdict
            tally[key] += 1
            src_line = text.splitlines()[m.line - 1].strip()
            if verdict == "survived":
                survivors.append(f"{desc}    {src_line}")
                self.log(f"SURVIVED {desc}    {src_line}")
            else:
                self.log(f"{verdict:8} {desc}")
        # Back to a build of the untouched file (a cache hit).
        if first is not None:
            self.runner.run(build, a.build_timeout, self.logs / "build.log", self.env(False))
        tried = tally["killed"] + tally["survived"]
        results.append((rel, tally["killed"], tried, tally["unbuilt"], total, survivors))
        self.log(f"[mutants] {rel}: caught {tally['killed']} of {tried}"
                 f" ({tally['unbuilt']} did not build; {total} mutants in all)")
        return True

    def wait_while_paused(self):
        """Between mutants, while the pause file exists, the tree stays
        untouched (to build it elsewhere, say)."""
        pause = self.root / ".mutants" / "pause"
        # `paused` tells whoever made the pause file that the tree is whole
        # and nothing is building: the mutant before is undone.
        paused = self.root / ".mutants" / "paused"
        said = False
        try:
            while pause.exists():
                if not said:
                    self.log(f"[mutants] paused while {pause} exists")
                    paused.write_text(f"{os.getpid()}\n")
                    said = True
                time.sleep(1)
        finally:
            if said:
                paused.unlink(missing_ok=True)

    def try_mutant(self, path, original, text, m, desc, build, test, test_limit):
        self.wait_while_paused()
        self.journal.record(path, original, desc)
        before_ns = path.stat().st_mtime_ns
        self.current = (path, original, before_ns)
        try:
            write_newer(path, apply(text, m).encode("utf-8"), before_ns)
            self.current = (path, original, path.stat().st_mtime_ns)
            status = self.runner.run(build, self.args.build_timeout, self.logs / "mutant-build.log", self.env(True))
            if status != 0:
                return "unbuilt"
            status = self.runner.run(test, test_limit, self.logs / "mutant-test.log", self.env(True))
            if status is None:
                return "timeout"
            return "survived" if status == 0 else "killed"
        finally:
            self.restore()


def summary(results):
    """Per file, from a results file: mutants caught of tried, those that did
    not build, and the survivors; the last verdict of a mutant counts (a
    retried survivor may be caught since)."""
    last = {}
    for raw in results.read_text().splitlines():
        try:
            r = json.loads(raw)
        except ValueError:
            continue
        last[(r["file"], r["mutant"])] = r
    files = {}
    for (rel, _), r in last.items():
        files.setdefault(rel, []).append(r)
    out = ["file  caught/tried  (did not build)  survivors\n"]
    caught_all = tried_all = 0
    for rel in sorted(files):
        rs = files[rel]
        caught = sum(r["verdict"] in ("killed", "timeout") for r in rs)
        survived = [r for r in rs if r["verdict"] == "survived"]
        tried = caught + len(survived)
        caught_all, tried_all = caught_all + caught, tried_all + tried
        unbuilt = sum(r["verdict"] == "unbuilt" for r in rs)
        out.append(f"{rel}  {caught}/{tried}  ({unbuilt})  "
                   + " ".join(f"{r['line']}:{r['before']}->{r['after']}" for r in survived) + "\n")
    if tried_all:
        out.append(f"all: caught {caught_all} of {tried_all} ({100.0 * caught_all / tried_all:.1f} %)\n")
    return "".join(out)


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("files", nargs="*", type=Path)
    p.add_argument("--root", default=str(DEFAULT_ROOT), help="the source tree (default: this repository)")
    p.add_argument("--build-dir", type=Path, default=None,
                   help="a configured build folder (default: <root>/build-mutants)")
    p.add_argument("--test", dest="tests", action="append",
                   help="a ctest name covering the files, again for each (default: the covers file, then names)")
    p.add_argument("--covers", default=str(HERE / "covers.txt"), help="which tests cover which sources")
    p.add_argument("--sample", type=int, default=0, help="try only this many mutants per file, picked at random")
    p.add_argument("--seed", default="1", help="the sample's seed")
    p.add_argument("--steps", choices=["auto", "1", "64", "both"], default="auto",
                   help="literals that are multiples of 64 move by 64 (auto, 64), by one (1), or both")
    p.add_argument("--target", help="the build target holding the files (default: their library)")
    p.add_argument("--jobs", type=int, default=3, help="build processes")
    p.add_argument("--test-jobs", type=int, default=1, help="tests run at once")
    p.add_argument("--timeout", type=int, default=600, help="seconds a test may run before it counts as hung")
    p.add_argument("--build-timeout", type=int, default=3600)
    p.add_argument("--xvfb", action="store_true", help="run the tests under xvfb-run")
    p.add_argument("--build-cmd", help="the build command (shell), instead of ninja")
    p.add_argument("--test-cmd", help="the test command (shell; fails when a mutant is caught), instead of ctest")
    p.add_argument("--results", help="append each verdict to this file; a rerun skips what it holds")
    p.add_argument("--retry-survivors", action="store_true",
                   help="try again only the mutants the results file holds as survivors")
    p.add_argument("--log-dir", help="where the last build and test output goes (default: <root>/.mutants)")
    p.add_argument("--allow-changed", action="store_true",
                   help="sweep files that differ from the committed ones")
    p.add_argument("--list", action="store_true", help="only list the mutants")
    p.add_argument("--restore", action="store_true", help="only undo a mutant a killed run left")
    p.add_argument("--summary", action="store_true",
                   help="only print each file's figures from the results file")
    args = p.parse_args(argv)
    if args.summary:
        if not args.results:
            p.error("--summary reads --results FILE")
        print(summary(Path(args.results)), end="")
        return 0
    if not args.files and not args.restore:
        p.error("name the source files to sweep (or --restore)")
    if args.build_dir is None:
        args.build_dir = Path(args.root) / "build-mutants"

    def log(msg):
        print(msg, flush=True)

    root = Path(args.root).resolve()
    if not args.list:
        lock = Lock(root)
        if not lock.take():
            log(f"[mutants] another run holds {root / '.mutants' / 'lock'}; not starting")
            return 2
        Journal(root).undo_left(log)
        if args.restore:
            return 0
    sweep = Sweep(args, log)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, sweep.on_signal)

    results = []
    try:
        names = {}
        if not args.list and (args.build_cmd is None or args.test_cmd is None):
            names = ctest_list(args.build_dir)
        rules = read_covers(args.covers)
        for f in args.files:
            path = (Path.cwd() / f).resolve() if not f.is_absolute() else f
            rel = os.path.relpath(path, root)
            if not args.list and not args.allow_changed and differs_from_commit(root, rel):
                log(f"[mutants] {rel} differs from the committed file and no journal explains it:"
                    f" a mutant left behind? See `git diff -- {rel}`; restore it, or pass --allow-changed")
                return 2
            tests = args.tests or covering_tests(rel, list(names), rules)
            if not tests and not args.list and args.test_cmd is None:
                log(f"[mutants] {rel}: no test covers it (name them with --tests or in the covers file)")
                return 2
            exes = sorted({names.get(t) for t in tests if names.get(t)})
            ok = sweep.sweep_file(path, tests, exes, results)
            if ok is False:
                return 2
    except Stopped:
        sweep.runner.stop_child()
        sweep.current and sweep.restore_quietly()
        log(f"[mutants] stopped by signal {sweep.stop_asked}; the file is restored")
        return 128 + (sweep.stop_asked or 0)
    finally:
        sweep.runner.stop_child()
        sweep.restore_quietly()

    if results:
        caught = sum(r[1] for r in results)
        tried = sum(r[2] for r in results)
        log("")
        log("file  caught/tried  (did not build)  survivors")
        for rel, k, t, u, total, surv in results:
            log(f"{rel}  {k}/{t}  ({u})")
            for s in surv:
                log(f"    {s}")
        if tried:
            log(f"all: caught {caught} of {tried} ({100.0 * caught / tried:.1f} %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
