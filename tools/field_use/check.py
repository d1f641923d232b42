#!/usr/bin/env python3
"""The state's fields that the program reads but never writes, or writes but
never reads.

Reads every source of the game, the application and the converter once
through clang (field-use, beside this file), as the build compiles it (its
compile_commands.json, each unity batch read whole as it is compiled, its
precompiled header made again for clang), and keeps each reading in the
build folder, keyed by the contents of the sources, of every header they
read and of their flags, so that a run after a change reads only what the
change reached.

The state is every record the roots hold, through their members, the
members' members and so on (values, arrays, optionals, containers, unique or
shared pointers; not what they only point to as const: the game data, the
tables): the World, and the play driver's own records. Tests are not read.

What the game and the play driver hand the engine each step is a second
root of its own: the frame description, the 2D canvas and its pictures, the
mixer's commands. Its records are the engine's; a write counts only in the
game's and the application's code, a read only in the engine's and the
application's. A use inside a method of one of those records (or of the
mixer, through which the game sends its commands) counts where the method
is called from. What the window and the renderer hand back each step (the
window's facts and asks, the sight's answer) is a third: there a write
counts in the engine's and the application's code, a read in the game's and
the application's. A record handed both ways (the window's asks go out, its
facts come back) passes a field that is handed either way.

With --writers the check lists, for each field of the handed records that
its reader reads, the functions that write it on the other side, so that a
field whose only writer is not the one its description names is seen.

A value read only to be stored in another field of the state (or its
frame), directly or through a local that does nothing else, is read only if
that field is read: a value that ends in a field nothing reads is a finding
("read only into X, which nothing reads").

Fails on a finding not in the allow-list (allowed.txt), each of whose lines
is "Record::field kind: reason".
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# What this reading reads, and whose records count.
USE_DIRS = ["game/src/", "app/src/", "convert/src/", "app/main.cpp"]
RECORD_DIRS = ["game/src/", "app/src/"]
ROOTS = ["game::world::World", "quellmoor_vantorel::play::Play"]
# What the game and the play driver hand the engine each step: the frame
# description, the 2D canvas and its texture table, the mixer's step of
# commands and the mixer they are sent through; the display values the play
# driver hands the drawing with every shown frame.
HANDED_ROOTS = ["engine::scene::Frame", "engine::draw2d::Canvas", "engine::draw2d::Textures",
                "engine::mixer::StepCommands", "engine::picture::Picture", "engine::hdr::Hdr",
                "engine::black_level::BlackLevel", "platform::asks::WindowAsks"]
# What the window and the renderer hand back each step: the window's facts
# (the screen's rate, the scale, the side bars' picture; its asks go the
# other way, so it is handed both ways) and the sight's answer.
HANDED_BACK_ROOTS = ["platform::asks::WindowAsks", "gpu::sight::Given"]
# The engine's services the game hands those records through: not records
# of their own, but what their methods do counts where they are called.
HANDED_THROUGH = ["engine::mixer::Mixer"]
ENGINE = ["engine/core/src/", "engine/gpu/src/", "engine/platform/src/", "engine/sound/src/"]
HANDED_RECORD_DIRS = list(ENGINE)
HANDED_WRITE_DIRS = ["game/src/", "app/src/"]
HANDED_READ_DIRS = ENGINE + ["app/src/"]
KINDS = ("read-never-written", "written-never-read", "read-only-into-unread")
READS = ("read", "ref")
WRITES = ("write", "modify", "ref")
# Bumped when the tool's reading changes, so that kept readings are read again.
VERSION = "10"


def sha(text):
    return hashlib.sha1(text.encode() if isinstance(text, str) else text).hexdigest()


class Hashes:
    """The contents' hash of each file, taken once a run."""

    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = sha(f.read())
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def read_depfile(path):
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    text = text.replace("\\\n", " ")
    _, _, rest = text.partition(": ")
    return [d for d in shlex.split(rest) if not d.endswith(".pch")]


def load_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def write_file(path, text):
    tmp = path + ".part"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def under(path, dirs):
    return any(path.startswith(d) if d.endswith("/") else path == d for d in dirs)


def read_dirs():
    """Every folder whose sources are read."""
    out = []
    for d in USE_DIRS + HANDED_READ_DIRS + HANDED_WRITE_DIRS:
        if d not in out:
            out.append(d)
    return out


def sources_of(build, source):
    """Each source of the program with its flags and its precompiled header."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    out = {}
    for entry in entries:
        file = entry["file"]
        if file.endswith("cmake_pch.hxx.cxx") or file.endswith("cmake_pch.hxx.c"):
            continue
        words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        flags, pch = [], None
        i = 1
        while i < len(words):
            w = words[i]
            if w in ("-I", "-isystem", "-iquote", "-D", "-include") and i + 1 < len(words):
                if w == "-include" and words[i + 1].endswith("cmake_pch.hxx"):
                    pch = words[i + 1]
                else:
                    flags += [w, words[i + 1]]
                i += 2
                continue
            if w.startswith(("-I", "-D", "-std=")) or w.startswith("-isystem"):
                flags.append(w)
            i += 1
        files = [file]
        if re.search(r"/Unity/unity_[^/]*\.cxx$", file):
            with open(file) as f:
                files = re.findall(r'^#include "([^"]+)"', f.read(), re.M)
        rels = [os.path.relpath(f, source) for f in files]
        if len(files) > 1 and all(under(rel, read_dirs()) for rel in rels):
            # A batch read whole, as the build compiles it: the templates its
            # sources share are instantiated once, not once per source.
            out[os.path.relpath(file, build)] = (flags, pch, file)
            continue
        for f, rel in zip(files, rels):
            if under(rel, read_dirs()):
                out[rel] = (flags, pch, os.path.join(source, rel))
    return out


class Reader:
    def __init__(self, args):
        self.args = args
        self.cache = os.path.join(args.build, "field_use")
        os.makedirs(self.cache, exist_ok=True)
        self.hashes = Hashes()
        with open(args.tool, "rb") as f:
            tool = f.read()
        with open(os.path.join(HERE, "shim.hpp"), "rb") as f:
            shim = f.read()
        self.identity = sha(VERSION + sha(tool) + sha(shim) + args.clang)
        self.read_count = 0
        self.resource_dir = subprocess.run([args.clang, "-print-resource-dir"], capture_output=True, text=True,
                                           check=True).stdout.strip()

    def key(self, flags, deps, extra=""):
        parts = [self.identity, extra] + flags + [d + "=" + self.hashes.of(d) for d in deps]
        return sha("\n".join(parts))

    def valid(self, kept, flags, extra=""):
        return kept is not None and kept.get("key") == self.key(flags, kept.get("deps", []), extra)

    def prepare_pch(self, pch, flags):
        """clang's own precompiled header of the build's one: (its path, its key)."""
        name = sha(pch + "\n".join(flags))[:16]
        base = os.path.join(self.cache, "pch_" + name)
        prelude = base + ".hxx"
        with open(pch) as f:
            text = '#include "%s"\n' % os.path.join(HERE, "shim.hpp") + f.read()
        if not os.path.exists(prelude) or open(prelude).read() != text:
            write_file(prelude, text)
        kept = load_json(base + ".json")
        if not (self.valid(kept, flags) and os.path.exists(base + ".pch")):
            command = [self.args.clang, "-x", "c++-header"] + flags + [prelude, "-o", base + ".pch",
                                                                    "-MD", "-MF", base + ".d"]
            done = subprocess.run(command, capture_output=True, text=True)
            deps = read_depfile(base + ".d")
            if done.returncode != 0 or deps is None:
                sys.stderr.write("[field-use] the precompiled header %s did not build:\n%s" % (pch, done.stderr[-3000:]))
                return None
            kept = {"key": self.key(flags, deps), "deps": deps}
            write_file(base + ".json", json.dumps(kept))
        return base, kept["key"]

    def read(self, name, path, flags, pch_key, pch_path):
        """The reading of one source (or of a precompiled header's text), kept or made."""
        base = os.path.join(self.cache, "src_" + sha(name)[:16])
        kept = load_json(base + ".json")
        if self.valid(kept, flags, pch_key):
            return kept["result"]
        out = base + ".out.json"
        records = RECORD_DIRS + [d for d in HANDED_RECORD_DIRS if d not in RECORD_DIRS]
        command = [self.args.tool, "--root", self.args.source, "--records", ",".join(records), "--uses",
                   ",".join(read_dirs()), "--attributed", ",".join(HANDED_RECORD_DIRS), "--own",
                   ",".join(RECORD_DIRS), "--out", out, "--resource-dir", self.resource_dir, "--",
                   # A batch holds many sources: clang's stop after 20 errors would leave the rest unread.
                   "-ferror-limit=0"] + flags
        if pch_path is not None:
            # The header is kept by its sources' contents: clang's own check of
            # their times would refuse it once a checkout rewrote one unchanged.
            command += ["-include-pch", pch_path + ".pch", "-Xclang", "-fno-validate-pch"]
        elif path.endswith(".hxx"):
            command += ["-x", "c++"]
        else:
            command += ["-include", os.path.join(HERE, "shim.hpp")]
        command += ["-MD", "-MF", base + ".d", path]
        done = subprocess.run(command, capture_output=True, text=True)
        result = load_json(out)
        deps = read_depfile(base + ".d")
        if done.returncode != 0 or result is None or deps is None:
            return {"failed": done.stderr[-3000:] or "no output"}
        self.read_count += 1
        write_file(base + ".json", json.dumps({"key": self.key(flags, deps, pch_key), "deps": deps, "result": result}))
        return result

    def read_all(self, sources):
        groups = {}
        for rel, (flags, pch, path) in sources.items():
            groups.setdefault((pch, tuple(flags)), []).append((rel, path))
        results = {}
        with concurrent.futures.ThreadPoolExecutor(self.args.jobs) as pool:
            pchs = {}
            for (pch, flags) in groups:
                if pch is not None:
                    pchs[(pch, flags)] = pool.submit(self.prepare_pch, pch, list(flags))
            jobs = {}
            for (pch, flags), rels in groups.items():
                pch_path, pch_key = None, ""
                if pch is not None:
                    made = pchs[(pch, flags)].result()
                    if made is None:
                        results["(precompiled header %s)" % pch] = {"failed": "did not build"}
                        continue
                    pch_path, pch_key = made
                    # The header's own text, read once: the inline code of the headers it holds.
                    jobs[pool.submit(self.read, pch_path, pch_path + ".hxx", list(flags), pch_key, None)] = \
                        "(precompiled header of %s)" % os.path.relpath(pch, self.args.build)
                for rel, path in rels:
                    jobs[pool.submit(self.read, rel, path, list(flags), pch_key, pch_path)] = rel
            for job, rel in jobs.items():
                results[rel] = job.result()
        return results


def gather(results):
    records, errors, failed = {}, {}, {}
    uses, copies, calls, returns = {}, {}, {}, {}
    for rel, result in sorted(results.items()):
        if "failed" in result:
            failed[rel] = result["failed"]
            continue
        for name, record in result["records"].items():
            records.setdefault(name, record)
        for record, field, kind, file, line, via, maker, function in result["uses"]:
            uses.setdefault((record, field), set()).add((kind, file, line, via, maker, function))
        for record, field, to_record, to_field, file, line, via in result["copies"]:
            copies.setdefault((record, field), set()).add(((to_record, to_field), file, line, via))
        for callee, file, line, via, function in result["calls"]:
            calls.setdefault(callee, set()).add((file, line, via, function))
        for function, source in result["returns"]:
            returns.setdefault(function, set()).add(source)
        if result["errors"]:
            errors[rel] = result["first_errors"]
    return records, uses, copies, calls, returns, errors, failed


def walk(records, roots, dirs, closed_stop):
    """The records the roots hold, through owned members and bases, declared
    under `dirs`; with `closed_stop`, a record that keeps its members to
    itself (a list, a name) is met but not looked into. Answers
    (the open records, the closed ones)."""
    seen, closed, todo = set(), set(), [r for r in roots if r in records]
    while todo:
        name = todo.pop()
        if name in seen or name in closed:
            continue
        record = records[name]
        if not under(record["file"], dirs):
            continue
        if closed_stop and record.get("closed"):
            closed.add(name)
            continue
        seen.add(name)
        held = list(record["bases"])
        for field in record["fields"]:
            held += [h for h, owned in field["holds"] if owned]
        todo += [h for h in held if h in records and h not in seen]
    return seen, closed


class Counting:
    """Which uses of a field count, and where."""

    def __init__(self, calls, returns, attributed, read_dirs, write_dirs, seen_makers, compare_reads):
        self.calls = calls
        self.returns = returns
        # A record assigned whole writes its members when the value comes
        # from outside the counted records (a table of the game's data), or
        # was made by code outside these folders, whose writes do not count.
        self.seen_makers = seen_makers
        # Whether comparing a whole record reads its members (for what the
        # engine is handed, a comparison only tells whether a frame changed).
        self.compare_reads = compare_reads
        self.attributed = attributed  # None: every use counts where it is
        self.read_dirs = read_dirs
        self.write_dirs = write_dirs
        self.known = {}

    def method_places(self, method, going=()):
        """Where a method of a handed record is called from, through such
        methods: (file, line, the calling function)."""
        if method in self.known:
            return self.known[method]
        if method in going:
            return set()
        out = set()
        for file, line, via, function in self.calls.get(method, ()):
            if via and via.rsplit("::", 1)[0] in self.attributed:
                out |= self.method_places(via, going + (method,))
            else:
                out.add((file, line, function))
        if not going:
            self.known[method] = out
        return out

    def places(self, file, line, via, function=""):
        if self.attributed is not None and via and via.rsplit("::", 1)[0] in self.attributed:
            return self.method_places(via)
        return {(file, line, function)}

    def whole_writes(self, source, counted, going=()):
        """Whether a whole value from `source` brings writes the check sees nowhere else."""
        kind, _, rest = source.partition(":")
        if kind == "field":
            return not rest.endswith(":ref") and rest not in counted
        if kind != "call" or rest in going:
            return False
        file = rest.rsplit("@", 1)[1]
        answers = self.returns.get(rest)
        # Made outside the counted code, or by a function whose body is read nowhere.
        if not file or not under(file, self.seen_makers) or not answers:
            return True
        return any(self.whole_writes(s, counted, going + (rest,)) for s in answers)

    def reads(self, file, line, via):
        return sorted(p for p in self.places(file, line, via) if self.read_dirs is None or under(p[0], self.read_dirs))

    def writes(self, file, line, via, function=""):
        return sorted(p for p in self.places(file, line, via, function)
                      if self.write_dirs is None or under(p[0], self.write_dirs))


def tally(records, uses, copies, scopes):
    """The counted reads, writes and copies of each field of the scopes, one
    tally for each way its record is handed. `scopes` pairs a scope's
    records with its Counting; a record in two scopes is counted both ways.
    Answers (the ways of each record, and the reads, writes and copies keyed
    by (record, field, way)); a place is (file, line, function)."""
    ways = {}
    for scope, counting in scopes:
        for name in scope:
            if counting not in ways.setdefault(name, []):
                ways[name].append(counting)
    reads, writes, edges = {}, {}, {}
    for name, countings in ways.items():
        for way, counting in enumerate(countings):
            for field in records[name]["fields"]:
                key = (name, field["name"], way)
                r, w, e = [], [], []
                for kind, file, line, via, source, function in uses.get(key[:2], ()):
                    if kind in READS or (kind == "compare" and counting.compare_reads):
                        r += counting.reads(file, line, via)
                    if kind in WRITES or (kind == "whole" and counting.whole_writes(source, ways)):
                        w += counting.writes(file, line, via, function)
                for target, file, line, via in copies.get(key[:2], ()):
                    for place in counting.reads(file, line, via):
                        # Stored outside the state: a read like any other.
                        (e.append((target, place)) if target[0] in ways else r.append(place))
                reads[key], writes[key], edges[key] = r, w, e
    return ways, reads, writes, edges


def findings(records, counted):
    """Each field of the scopes one side never touches, from their tally; a
    field of a record handed both ways passes when it is written and read
    one way."""
    ways, reads, writes, edges = counted
    live = {k for k, r in reads.items() if r}
    live_fields = {k[:2] for k in live}
    changed = True
    while changed:
        changed = False
        for key, e in edges.items():
            if key not in live and any(t != key[:2] and t in live_fields for t, _ in e):
                live.add(key)
                live_fields.add(key[:2])
                changed = True

    def at(place):
        return "%s:%d" % place[:2]

    out = []
    for name in sorted(ways):
        record = records[name]
        for field in record["fields"]:
            keys = [(name, field["name"], way) for way in range(len(ways[name]))]
            if any(writes[k] and k in live for k in keys):
                continue
            declared = "%s:%d" % (record["file"], field["line"])
            written = [k for k in keys if writes[k]]
            if written:
                k = written[0]
                if edges[k]:
                    targets = sorted({"::".join(t) for t, _ in edges[k]})
                    out.append((name + "::" + field["name"], "read-only-into-unread",
                                at(min(p for _, p in edges[k])), declared,
                                "read only into %s, which nothing reads" % ", ".join(targets)))
                else:
                    out.append((name + "::" + field["name"], "written-never-read", at(min(writes[k])), declared, ""))
                continue
            used = [p for k in keys for p in reads[k] + [p for _, p in edges[k]]]
            if used:
                out.append((name + "::" + field["name"], "read-never-written", at(min(used)), declared, ""))
    return out


def writers(records, counted, sides):
    """For each field of the handed records that its reader reads, who
    writes it on the other side: lines of text. `sides` gives the reader and
    the writer of each Counting of the handed records, by its id."""
    ways, reads, writes, _ = counted
    lines = []
    for name in sorted(ways):
        for field in records[name]["fields"]:
            keys = [(name, field["name"], way) for way in range(len(ways[name]))]
            for key, counting in zip(keys, ways[name]):
                if id(counting) not in sides or not reads[key]:
                    continue
                # Handed both ways: the way it is not handed is no news.
                if not writes[key] and any(reads[k] and writes[k] for k in keys):
                    continue
                reader, writer = sides[id(counting)]
                # Outside any function: the member's default.
                given = sorted({(function or "its default", file, line) for file, line, function in writes[key]})
                # One place a function: its first line.
                first = {}
                for function, file, line in given:
                    first.setdefault((function, file), line)
                told = "; ".join("%s (%s:%d)" % (f, file, line) for (f, file), line in sorted(first.items()))
                lines.append("%s::%s  read by %s; written by %s: %s" %
                             (name, field["name"], reader, writer, told or "nothing"))
    return lines


def read_allowed(path):
    allowed, problems = {}, []
    if not os.path.exists(path):
        return allowed, problems
    with open(path) as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            m = re.match(r"^(\S+)\s+(read-never-written|written-never-read|read-only-into-unread):\s*(.*)$", text)
            if not m or not m.group(3).strip():
                problems.append("%s:%d: not \"Record::field kind: reason\": %s" % (path, number, text))
                continue
            allowed[(m.group(1), m.group(2))] = m.group(3).strip()
    return allowed, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build folder (its compile_commands.json)")
    parser.add_argument("--source", required=True, help="the source folder")
    parser.add_argument("--tool", required=True, help="the field-use program")
    parser.add_argument("--clang", default="clang++-14")
    parser.add_argument("--allowed", default=os.path.join(HERE, "allowed.txt"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--scope", action="store_true", help="list the records read as the state, and stop")
    parser.add_argument("--writers", action="store_true",
                        help="list who writes each field of the handed records that its reader reads, and stop")
    parser.add_argument("--propose", action="store_true",
                        help="print an allow-list line for each finding not allowed, for its reason to be written in")
    # The tool's own test reads a small source of its own with these.
    parser.add_argument("--roots", default=",".join(ROOTS), help="the state's root records")
    parser.add_argument("--use-dirs", default=",".join(USE_DIRS), help="where the uses that count lie")
    parser.add_argument("--record-dirs", default=",".join(RECORD_DIRS), help="where the records that count lie")
    parser.add_argument("--handed-roots", default=",".join(HANDED_ROOTS), help="the records handed to the engine")
    parser.add_argument("--handed-back-roots", default=",".join(HANDED_BACK_ROOTS),
                        help="the records the engine hands back")
    parser.add_argument("--handed-through", default=",".join(HANDED_THROUGH),
                        help="the services the handed records go through")
    parser.add_argument("--handed-record-dirs", default=",".join(HANDED_RECORD_DIRS),
                        help="where the handed records lie")
    parser.add_argument("--handed-write-dirs", default=",".join(HANDED_WRITE_DIRS),
                        help="where a write of a handed record counts")
    parser.add_argument("--handed-read-dirs", default=",".join(HANDED_READ_DIRS),
                        help="where a read of a handed record counts")
    args = parser.parse_args()
    ROOTS[:] = args.roots.split(",")
    USE_DIRS[:] = args.use_dirs.split(",")
    RECORD_DIRS[:] = args.record_dirs.split(",")
    HANDED_ROOTS[:] = [r for r in args.handed_roots.split(",") if r]
    HANDED_BACK_ROOTS[:] = [r for r in args.handed_back_roots.split(",") if r]
    HANDED_THROUGH[:] = [r for r in args.handed_through.split(",") if r]
    HANDED_RECORD_DIRS[:] = [d for d in args.handed_record_dirs.split(",") if d]
    HANDED_WRITE_DIRS[:] = [d for d in args.handed_write_dirs.split(",") if d]
    HANDED_READ_DIRS[:] = [d for d in args.handed_read_dirs.split(",") if d]
    args.source = os.path.realpath(args.source)
    args.build = os.path.realpath(args.build)

    sources = sources_of(args.build, args.source)
    if not sources:
        print("[field-use] no sources in %s/compile_commands.json" % args.build)
        return 1
    reader = Reader(args)
    results = reader.read_all(sources)
    records, uses, copies, calls, returns, errors, failed = gather(results)
    print("[field-use] %d readings (a source, or a batch of the build's), %d read now, %d kept from an earlier run" %
          (len(results), reader.read_count, len(results) - reader.read_count - len(failed)))
    if failed:
        for rel, why in failed.items():
            print("[field-use] could not read %s:\n%s" % (rel, why))
        return 1
    for rel, first in errors.items():
        # clang 14 refuses a little of the C++20 the build's compiler takes:
        # the rest of such a source is still read.
        print("[field-use] note: clang read %s with errors: %s" % (rel, "; ".join(first[:2])))
    missing = [r for r in ROOTS + HANDED_ROOTS + HANDED_BACK_ROOTS if r not in records]
    if missing:
        print("[field-use] the roots are not found: %s" % ", ".join(missing))
        return 1
    scope, _ = walk(records, ROOTS, RECORD_DIRS, False)
    handed, closed = walk(records, HANDED_ROOTS, HANDED_RECORD_DIRS, True)
    handed -= scope
    back, back_closed = walk(records, HANDED_BACK_ROOTS, HANDED_RECORD_DIRS, True)
    back -= scope
    if args.scope:
        for name in sorted(scope):
            print(name, records[name]["file"])
        for name in sorted(handed | back):
            way = "both ways" if name in handed and name in back else "to the engine" if name in handed else "back"
            print(name, records[name]["file"], "(handed %s)" % way)
        return 0
    state_counting = Counting(calls, returns, None, None, None, USE_DIRS, True)
    handed_counting = Counting(calls, returns, handed | closed | set(HANDED_THROUGH), HANDED_READ_DIRS,
                               HANDED_WRITE_DIRS, HANDED_WRITE_DIRS, False)
    # Handed back: the other way round.
    back_counting = Counting(calls, returns, back | back_closed | set(HANDED_THROUGH), HANDED_WRITE_DIRS,
                             HANDED_READ_DIRS, HANDED_READ_DIRS, False)
    counted = tally(records, uses, copies, [(scope, state_counting), (handed, handed_counting), (back, back_counting)])
    listing = writers(records, counted, {id(handed_counting): ("the engine", "the game"),
                                         id(back_counting): ("the game", "the engine")})
    if args.writers:
        for line in listing:
            print(line)
        return 0
    # Kept beside the readings for a reader of the findings: who writes what the engine is handed.
    kept = os.path.join(reader.cache, "writers.txt")
    write_file(kept, "".join(line + "\n" for line in listing))
    print("[field-use] who writes each handed field its reader reads: %s" % kept)
    found = findings(records, counted)
    allowed, problems = read_allowed(args.allowed)
    fields = sum(len(records[n]["fields"]) for n in scope)
    print("[field-use] %d records of the state, %d fields" % (len(scope), fields))
    fields = sum(len(records[n]["fields"]) for n in handed)
    print("[field-use] %d records handed to the engine, %d fields" % (len(handed), fields))
    fields = sum(len(records[n]["fields"]) for n in back)
    print("[field-use] %d records handed back by the engine, %d fields" % (len(back), fields))
    new = [f for f in found if (f[0], f[1]) not in allowed]
    keys = {(f[0], f[1]) for f in found}
    stale = [k for k in allowed if k not in keys]
    for field, kind, where, declared, detail in found:
        mark = "allowed" if (field, kind) in allowed else "FOUND"
        print("%-8s %s %s  (declared %s, e.g. %s%s)" % (mark, field, kind, declared, where,
                                                        ": " + detail if detail else ""))
    # An entry left behind would let the field's fault come back unseen.
    for field, kind in sorted(stale):
        print("[field-use] allowed but no longer found (take the entry out): %s %s" % (field, kind))
    for p in problems:
        print("[field-use] " + p)
    if args.propose:
        for field, kind, where, _, detail in new:
            side = "read" if kind == "read-never-written" else "written"
            other = "set" if kind == "read-never-written" else "read"
            print("%s %s: untraced: %s in %s, %s by nothing outside the tests%s" %
                  (field, kind, side, where.rsplit(":", 1)[0], other, " (" + detail + ")" if detail else ""))
    if new or problems:
        print("[field-use] %d finding(s) not in %s: give each field its writer and its reader, or allow it with a reason"
              % (len(new), os.path.relpath(args.allowed, args.source)))
        return 1
    if stale:
        print("[field-use] %d entr%s of %s no longer found: take %s out"
              % (len(stale), "y" if len(stale) == 1 else "ies", os.path.relpath(args.allowed, args.source),
                 "it" if len(stale) == 1 else "them"))
        return 1
    print("[field-use] %d findings, all allowed" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
