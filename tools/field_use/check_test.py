#!/usr/bin/env python3
"""The field check's own test: check.py over a small fixture (fixture/), as a
build folder would list it, finds exactly the fields each comment of
fixture/state.hpp, fixture/engine/hand.hpp and fixture/engine/back.hpp
names (the second the record the game hands its engine, the third what the
engine hands back and a record handed both ways); its listing names who
writes each handed field that its reader reads; the allow-list quiets the
findings; a unity batch is read whole; a second run reads nothing again,
and a change to the header reads its source again."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

EXPECTED = {
    ("fixture::State::read_only", "read-never-written"),
    ("fixture::State::write_only", "written-never-read"),
    ("fixture::State::looks_written", "read-never-written"),
    ("fixture::State::counted", "written-never-read"),
    ("fixture::State::items", "written-never-read"),
    ("fixture::State::sizes", "read-never-written"),
    ("fixture::State::request", "read-never-written"),
    # A value that ends in a field nothing reads, directly or through a local.
    ("fixture::State::source", "read-only-into-unread"),
    ("fixture::State::relayed", "read-only-into-unread"),
    ("fixture::State::sink", "written-never-read"),
    # An array only filled by std::fill.
    ("fixture::State::filled", "written-never-read"),
    # A record assigned whole from a call's value; one copied whole within the state.
    ("fixture::Whole::b", "written-never-read"),
    ("fixture::Kept::c", "read-never-written"),
    # What the game hands the engine: read by the engine only, written by the game only.
    ("fixture::engine::Hand::asked", "read-never-written"),
    ("fixture::engine::Hand::given", "written-never-read"),
    ("fixture::engine::Hand::compared", "written-never-read"),
    # What the engine hands back: written by the engine only, read by the game only.
    ("fixture::engine::Back::unread", "written-never-read"),
    ("fixture::engine::Back::unset", "read-never-written"),
    # Handed both ways: a member handed neither way.
    ("fixture::engine::Both::kept", "written-never-read"),
    ("fixture::engine::Both::wanted", "read-never-written"),
}

# The listing: each handed field its reader reads, with the functions that
# write it on the other side (none: nothing writes it there).
WRITERS = {
    ("fixture::engine::Hand::asked", "the engine"): set(),  # the engine's own write is not the game's
    ("fixture::engine::Hand::drawn", "the engine"): {"fixture::hand_over"},
    ("fixture::engine::Hand::shown", "the engine"): {"fixture::hand_over"},
    # Written through the record's own method: where the method is called.
    ("fixture::engine::Hand::added", "the engine"): {"fixture::hand_over"},
    ("fixture::engine::Both::asked", "the engine"): {"fixture::take_back"},
    ("fixture::engine::Both::kept", "the engine"): set(),
    ("fixture::engine::Both::wanted", "the engine"): set(),
    ("fixture::engine::Back::seen", "the game"): {"fixture::engine::answer"},
    ("fixture::engine::Back::unset", "the game"): set(),  # the game's own write is not the engine's
    # Read by the engine too, but handed back: the way it is not handed is not listed.
    ("fixture::engine::Both::told", "the game"): {"fixture::engine::tell"},
    ("fixture::engine::Both::wanted", "the game"): set(),
}


def run(args, source, build, allowed, more=()):
    command = [sys.executable, os.path.join(HERE, "check.py"), "--tool", args.tool, "--clang", args.clang,
               "--build", build, "--source", source, "--allowed", allowed, "--jobs", "2",
               "--roots", "fixture::Root", "--use-dirs", "uses.cpp,state.hpp", "--record-dirs", "state.hpp",
               "--handed-roots", "fixture::engine::Hand,fixture::engine::Both",
               "--handed-back-roots", "fixture::engine::Back,fixture::engine::Both", "--handed-through", "",
               "--handed-record-dirs", "engine/", "--handed-write-dirs", "uses.cpp", "--handed-read-dirs", "engine/"]
    done = subprocess.run(command + list(more), capture_output=True, text=True)
    found = set()
    for line in done.stdout.splitlines():
        words = line.split()
        if len(words) >= 3 and words[0] in ("FOUND", "allowed"):
            found.add((words[1], words[2]))
    return done, found


def listed(text):
    """The listing's lines as {(field, reader): the writing functions}."""
    out = {}
    for line in text.splitlines():
        m = re.match(r"^(\S+)  read by (.+?); written by [^:]+: (.*)$", line)
        if not m:
            continue
        writers = set() if m.group(3) == "nothing" else {re.sub(r" \(.*\)$", "", w) for w in m.group(3).split("; ")}
        out[(m.group(1), m.group(2))] = writers
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--clang", default="clang++-14")
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "source")
        build = os.path.join(folder, "build")
        shutil.copytree(os.path.join(HERE, "fixture"), source)
        os.makedirs(build)
        # As the build lists a source: with its precompiled header, which
        # holds the fixture's header (its template's functions are then
        # instantiated by the source, outside what the header's reading sees).
        pch = os.path.join(build, "cmake_pch.hxx")
        with open(pch, "w") as f:
            f.write('#include "state.hpp"\n')
        # The engine's two sources as one unity batch, read whole.
        batch = os.path.join(build, "Unity", "unity_engine_0_cxx.cxx")
        os.makedirs(os.path.dirname(batch))
        with open(batch, "w") as f:
            for name in ("draw.cpp", "show.cpp", "answer.cpp"):
                f.write('#include "%s"\n' % os.path.join(source, "engine", name))
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": build, "file": os.path.join(source, "uses.cpp"),
                        "command": "c++ -I%s -std=c++20 -O1 -Wall -include %s -c %s" %
                                   (source, pch, os.path.join(source, "uses.cpp"))},
                       {"directory": build, "file": batch,
                        "command": "c++ -I%s -std=c++20 -O1 -Wall -c %s" % (source, batch)}], f)
        allowed = os.path.join(folder, "allowed.txt")

        done, found = run(args, source, build, allowed)
        sys.stdout.write(done.stdout + done.stderr)
        if found != EXPECTED:
            failures.append("found %s, expected %s (missing %s, extra %s)" %
                            (sorted(found), sorted(EXPECTED), sorted(EXPECTED - found), sorted(found - EXPECTED)))
        if done.returncode != 1:
            failures.append("a finding not allowed gave exit code %d, not 1" % done.returncode)
        if "3 read now" not in done.stdout:
            failures.append("the first run did not read the source, the batch and the header's text once each")

        done, _ = run(args, source, build, allowed, ["--writers"])
        if listed(done.stdout) != WRITERS:
            failures.append("the listing of the handed fields' writers is\n%s\nnot %s" %
                            (done.stdout + done.stderr, sorted(WRITERS.items())))

        with open(allowed, "w") as f:
            f.write("# reasons\n")
            for field, kind in sorted(EXPECTED):
                f.write("%s %s: the fixture's\n" % (field, kind))
        done, _ = run(args, source, build, allowed)
        if done.returncode != 0:
            failures.append("with every finding allowed the check failed:\n" + done.stdout + done.stderr)
        if "0 read now" not in done.stdout:
            failures.append("a second run read the source again:\n" + done.stdout)

        # An entry for a field no longer found fails: left in, it would let
        # the field's fault come back unseen.
        with open(allowed) as f:
            every = f.read()
        with open(allowed, "a") as f:
            f.write("fixture::State::both read-never-written: mended since\n")
        done, _ = run(args, source, build, allowed)
        if done.returncode != 1 or "no longer found" not in done.stdout:
            failures.append("an entry no longer found was passed over:\n" + done.stdout)
        with open(allowed, "w") as f:
            f.write(every)

        # An entry without a reason is refused.
        with open(allowed, "a") as f:
            f.write("fixture::State::both read-never-written:\n")
        done, _ = run(args, source, build, allowed)
        if done.returncode != 1 or "not \"Record::field kind: reason\"" not in done.stdout:
            failures.append("an entry without a reason was taken:\n" + done.stdout)

        # A header the source reads changed: the source is read again.
        with open(os.path.join(source, "state.hpp"), "a") as f:
            f.write("// changed\n")
        done, _ = run(args, source, build, allowed)
        if "2 read now" not in done.stdout:
            failures.append("a changed header did not make its source and the header's text read again:\n" + done.stdout)
    for f in failures:
        print("FAILED: " + f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
