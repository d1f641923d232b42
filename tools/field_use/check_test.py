#!/usr/bin/env python3
"""The field check's own test: check.py over a small fixture (fixture/), as a
build folder would list it, finds exactly the fields each comment of
fixture/state.hpp and fixture/engine/hand.hpp names (the second the record
the game hands its engine); the allow-list quiets them; a unity batch is read whole; a second run
reads nothing again, and a change to the header reads its source again."""

import argparse
import json
import os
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
}


def run(args, source, build, allowed):
    command = [sys.executable, os.path.join(HERE, "check.py"), "--tool", args.tool, "--clang", args.clang,
               "--build", build, "--source", source, "--allowed", allowed, "--jobs", "2",
               "--roots", "fixture::Root", "--use-dirs", "uses.cpp,state.hpp", "--record-dirs", "state.hpp",
               "--handed-roots", "fixture::engine::Hand", "--handed-through", "", "--handed-record-dirs", "engine/",
               "--handed-write-dirs", "uses.cpp", "--handed-read-dirs", "engine/"]
    done = subprocess.run(command, capture_output=True, text=True)
    found = set()
    for line in done.stdout.splitlines():
        words = line.split()
        if len(words) >= 3 and words[0] in ("FOUND", "allowed"):
            found.add((words[1], words[2]))
    return done, found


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
            for name in ("draw.cpp", "show.cpp"):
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
