#!/usr/bin/env python3
"""The state's fields that the program reads but never writes, or writes but
never reads.

Reads every source of the game, the application and the converter once
through clang (field-use, beside this file), as the build compiles it (its
compile_commands.json, its unity batches taken apart, its precompiled
header made again for clang), and keeps each source's reading in the build
folder, keyed by the contents of the source, of every header it read and of
its flags, so that a run after a change reads only what the change reached.

The state is every record the roots hold, through their members, the
members' members and so on (values, arrays, optionals, containers, unique or
shared pointers; not what they only point to as const: the game data, the
tables): the World, and the play driver's own records. Tests are not read.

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
KINDS = ("read-never-written", "written-never-read")
# Bumped when the tool's reading changes, so that kept readings are read again.
VERSION = "7"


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
        for f in files:
            rel = os.path.relpath(f, source)
            if any(rel.startswith(d) if d.endswith("/") else rel == d for d in USE_DIRS):
                out[rel] = (flags, pch)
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
        command = [self.args.tool, "--root", self.args.source, "--records", ",".join(RECORD_DIRS), "--uses",
                   ",".join(USE_DIRS), "--out", out, "--resource-dir", self.resource_dir, "--"] + flags
        if pch_path is not None:
            command += ["-include-pch", pch_path + ".pch"]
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
        for rel, (flags, pch) in sources.items():
            groups.setdefault((pch, tuple(flags)), []).append(rel)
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
                for rel in rels:
                    path = os.path.join(self.args.source, rel)
                    jobs[pool.submit(self.read, rel, path, list(flags), pch_key, pch_path)] = rel
            for job, rel in jobs.items():
                results[rel] = job.result()
        return results


def gather(results):
    records, uses, errors, failed = {}, {}, {}, {}
    for rel, result in sorted(results.items()):
        if "failed" in result:
            failed[rel] = result["failed"]
            continue
        for name, record in result["records"].items():
            records.setdefault(name, record)
        for record, field, kind, file, line in result["uses"]:
            where = uses.setdefault((record, field), {}).setdefault(kind, (file, line))
            if (file, line) < where:
                uses[(record, field)][kind] = (file, line)
        if result["errors"]:
            errors[rel] = result["first_errors"]
    return records, uses, errors, failed


def state_records(records):
    """The records the roots hold, through owned members and bases."""
    seen, todo = set(), [r for r in ROOTS if r in records]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        record = records[name]
        held = list(record["bases"])
        for field in record["fields"]:
            held += [h for h, owned in field["holds"] if owned]
        todo += [h for h in held if h in records and h not in seen]
    return seen


def findings(records, uses, scope):
    out = []
    for name in sorted(scope):
        record = records[name]
        for field in record["fields"]:
            used = uses.get((name, field["name"]), {})
            reads = {k: v for k, v in used.items() if k in ("read", "ref")}
            writes = {k: v for k, v in used.items() if k in ("write", "modify", "ref")}
            if reads and not writes:
                kind, where = "read-never-written", min(reads.values())
            elif writes and not reads:
                kind, where = "written-never-read", min(writes.values())
            else:
                continue
            out.append((name + "::" + field["name"], kind, "%s:%d" % where,
                        "%s:%d" % (record["file"], field["line"])))
    return out


def read_allowed(path):
    allowed, problems = {}, []
    if not os.path.exists(path):
        return allowed, problems
    with open(path) as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            m = re.match(r"^(\S+)\s+(read-never-written|written-never-read):\s*(.*)$", text)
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
    parser.add_argument("--propose", action="store_true",
                        help="print an allow-list line for each finding not allowed, for its reason to be written in")
    # The tool's own test reads a small source of its own with these.
    parser.add_argument("--roots", default=",".join(ROOTS), help="the state's root records")
    parser.add_argument("--use-dirs", default=",".join(USE_DIRS), help="where the uses that count lie")
    parser.add_argument("--record-dirs", default=",".join(RECORD_DIRS), help="where the records that count lie")
    args = parser.parse_args()
    ROOTS[:] = args.roots.split(",")
    USE_DIRS[:] = args.use_dirs.split(",")
    RECORD_DIRS[:] = args.record_dirs.split(",")
    args.source = os.path.realpath(args.source)
    args.build = os.path.realpath(args.build)

    sources = sources_of(args.build, args.source)
    if not sources:
        print("[field-use] no sources in %s/compile_commands.json" % args.build)
        return 1
    reader = Reader(args)
    results = reader.read_all(sources)
    records, uses, errors, failed = gather(results)
    print("[field-use] %d sources, %d read now, %d kept from an earlier run" %
          (len(results), reader.read_count, len(results) - reader.read_count - len(failed)))
    if failed:
        for rel, why in failed.items():
            print("[field-use] could not read %s:\n%s" % (rel, why))
        return 1
    for rel, first in errors.items():
        # clang 14 refuses a little of the C++20 the build's compiler takes:
        # the rest of such a source is still read.
        print("[field-use] note: clang read %s with errors: %s" % (rel, "; ".join(first[:2])))
    missing = [r for r in ROOTS if r not in records]
    if missing:
        print("[field-use] the state's roots are not found: %s" % ", ".join(missing))
        return 1
    scope = state_records(records)
    if args.scope:
        for name in sorted(scope):
            print(name, records[name]["file"])
        return 0
    found = findings(records, uses, scope)
    allowed, problems = read_allowed(args.allowed)
    fields = sum(len(records[n]["fields"]) for n in scope)
    print("[field-use] %d records of the state, %d fields" % (len(scope), fields))
    new = [f for f in found if (f[0], f[1]) not in allowed]
    keys = {(f[0], f[1]) for f in found}
    stale = [k for k in allowed if k not in keys]
    for field, kind, where, declared in found:
        mark = "allowed" if (field, kind) in allowed else "FOUND"
        print("%-8s %s %s  (declared %s, e.g. %s)" % (mark, field, kind, declared, where))
    # An entry left behind would let the field's fault come back unseen.
    for field, kind in sorted(stale):
        print("[field-use] allowed but no longer found (take the entry out): %s %s" % (field, kind))
    for p in problems:
        print("[field-use] " + p)
    if args.propose:
        for field, kind, where, _ in new:
            side = "written" if kind == "written-never-read" else "read"
            other = "read" if kind == "written-never-read" else "set"
            print("%s %s: untraced: %s in %s, %s by nothing outside the tests" %
                  (field, kind, side, where.rsplit(":", 1)[0], other))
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
