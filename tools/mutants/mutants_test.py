#!/usr/bin/env python3
"""The mutation sweep on a tiny source, with a fake build and a fake test:
a survivor is reported, a caught mutant is not, and the file comes back byte
for byte with a newer modification time, also when the run is stopped by a
signal or killed outright."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
TOOL = HERE / "mutants.py"
sys.path.insert(0, str(HERE))
import mutants  # noqa: E402

# Two rules: a range the fake test holds from both sides, and a limit it
# never looks at.
SOURCE = b"""#include <array>
// 17 in a comment is left alone, and so is "12" in a string.
constexpr std::array<int, 3> SIZES = {1, 2, 3};
int spit_range() { return 26624; }
bool near(int d) { return d < 100; }
"""


def wait_for(predicate, seconds=30.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.02)
    return False


class Tree:
    def __init__(self, tmp):
        self.root = Path(tmp)
        self.src = self.root / "fixture.cpp"
        self.src.write_bytes(SOURCE)
        old = time.time_ns() - 10_000_000_000
        os.utime(self.src, ns=(old, old))
        self.mtime = self.src.stat().st_mtime_ns

    def run(self, test_cmd, *extra, wait=True):
        cmd = [sys.executable, str(TOOL), "--root", str(self.root), "--build-cmd", "true",
               "--test-cmd", test_cmd, "--test", "fake", *extra, str(self.src)]
        if not wait:
            return subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return subprocess.run(cmd, capture_output=True, text=True, timeout=120)

    def assert_restored(self, case):
        case.assertEqual(self.src.read_bytes(), SOURCE)
        case.assertGreater(self.src.stat().st_mtime_ns, self.mtime)
        case.assertFalse((self.root / ".mutants" / "journal.json").exists())


class FindingTest(unittest.TestCase):
    def test_literals_and_comparisons_outside_comments_strings_and_templates(self):
        found = [(m.line, m.before, m.after) for m in mutants.find_mutants(SOURCE.decode())]
        self.assertEqual(found, [
            (3, "1", "0"), (3, "1", "2"), (3, "2", "1"), (3, "2", "3"), (3, "3", "2"), (3, "3", "4"),
            (4, "26624", "26560"), (4, "26624", "26688"),
            (5, "<", "<="), (5, "100", "99"), (5, "100", "101"),
        ])

    def test_steps_and_forms(self):
        cases = [
            ("x = 0;", "auto", ["1"]),
            ("x = 0xFFF;", "auto", ["0xFFE", "0x1000"]),
            ("x = 64u;", "auto", ["63u", "65u"]),  # 64 itself is a small count, not a distance
            ("x = 128;", "both", ["64", "192", "127", "129"]),
            ("x = 4096;", "1", ["4095", "4097"]),
            ("x = 1'024;", "auto", ["960", "1088"]),
            ("x = 0.5f;", "auto", ["0.4f", "0.6f"]),
            ("x = s16(a) >= b;", "auto", [">"]),
            ("x = a >> 12;", "auto", ["11", "13"]),
            ("x = std::get<0>(t);", "auto", []),
            ("static_assert(sizeof(int) == 4);", "auto", []),
        ]
        for text, steps, want in cases:
            with self.subTest(text=text):
                self.assertEqual([m.after for m in mutants.find_mutants(text, steps)], want)

    def test_covering_tests_by_name(self):
        names = ["game::chars::dimmet", "game::chars::hovrak", "game::maps::places::map0_s00",
                 "game::maps::places::map0_s00_scenes", "game::maps::places::map0_s01"]
        self.assertEqual(mutants.covering_tests("game/src/chars/dimmet_control.cpp", names, []),
                         ["game::chars::dimmet"])
        self.assertEqual(mutants.covering_tests("game/src/maps/places/map0_s00.cpp", names, []),
                         ["game::maps::places::map0_s00", "game::maps::places::map0_s00_scenes"])
        rules = [("game/src/chars/hov*.cpp", ["game::chars::dimmet"])]
        self.assertEqual(mutants.covering_tests("game/src/chars/hovrak.cpp", names, rules),
                         ["game::chars::dimmet"])


class SweepTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.tree = Tree(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_survivor_is_reported_and_a_caught_mutant_is_not(self):
        # The fake test holds the spit range exactly and nothing else.
        r = self.tree.run(f"grep -q 'return 26624;' {self.tree.src}")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        survivors = [l for l in r.stdout.splitlines() if l.startswith("SURVIVED")]
        self.assertTrue(any(":5:" in l and "100 -> 101" in l for l in survivors), r.stdout)
        self.assertTrue(any(":5:" in l and "< -> <=" in l for l in survivors), r.stdout)
        self.assertFalse(any("26624 ->" in l for l in survivors), r.stdout)
        self.assertIn("killed   fixture.cpp:4:", r.stdout)
        self.assertIn("caught 2 of 11", r.stdout)
        self.tree.assert_restored(self)

    def test_every_build_sees_a_file_newer_than_the_last(self):
        # The fake build records the file's time: the untouched build, three
        # mutants, and the build after the last restore see ever newer files,
        # so a make-like build never keeps a mutated object.
        seen = self.tree.root / "seen"
        r = subprocess.run([sys.executable, str(TOOL), "--root", str(self.tree.root),
                            "--build-cmd", f"stat -c %.9Y {self.tree.src} >> {seen}",
                            "--test-cmd", "true", "--test", "fake", "--sample", "3", "--seed", "4",
                            str(self.tree.src)], capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("caught 0 of 3", r.stdout)
        times = [float(t) for t in seen.read_text().split()]
        self.assertEqual(len(times), 5)
        self.assertEqual(times, sorted(set(times)))
        self.tree.assert_restored(self)

    def test_a_sample_is_the_same_for_the_same_seed(self):
        def listed(seed):
            r = self.tree.run("true", "--list", "--sample", "4", "--seed", seed)
            return [l for l in r.stdout.splitlines() if "->" in l]
        self.assertEqual(listed("3"), listed("3"))
        self.assertEqual(len(listed("3")), 4)
        self.assertNotEqual(listed("3"), listed("5"))

    def test_resuming_skips_the_verdicts_already_recorded(self):
        results = self.tree.root / "results.jsonl"
        first = self.tree.run(f"grep -q 'return 26624;' {self.tree.src}", "--results", str(results))
        self.assertEqual(first.returncode, 0)
        # A rerun runs nothing: a test that would fail everything is never called.
        again = self.tree.run("false", "--results", str(results))
        self.assertEqual(again.returncode, 0, again.stdout)
        self.assertIn("caught 2 of 11", again.stdout)
        # A larger sample tries only the mutants not yet recorded, after
        # the untouched file's test.
        tried = self.tree.root / "tried"
        more = self.tree.run(f"echo x >> {tried}", "--results", str(results), "--steps", "both")
        self.assertEqual(more.returncode, 0, more.stdout)
        self.assertEqual(tried.read_text().count("x"), 1 + 2)  # 26624 moved by one, both ways
        self.assertEqual(len(results.read_text().splitlines()), 13)
        table = subprocess.run([sys.executable, str(TOOL), "--summary", "--results", str(results)],
                               capture_output=True, text=True, timeout=60).stdout
        self.assertIn("fixture.cpp  2/13  (0)  ", table)  # the moves by one pass the echo
        self.assertIn("5:<-><=", table)
        self.assertIn("4:26624->26625", table)
        self.assertNotIn("4:26624->26560", table)

    def test_after_new_tests_the_survivors_are_tried_again(self):
        results = self.tree.root / "results.jsonl"
        self.tree.run(f"grep -q 'return 26624;' {self.tree.src}", "--results", str(results))
        # The new test holds every line of the file.
        whole = (f"grep -q 'return 26624;' {self.tree.src} && grep -q 'd < 100;' {self.tree.src} "
                 f"&& grep -q '{{1, 2, 3}}' {self.tree.src}")
        again = self.tree.run(whole, "--results", str(results), "--retry-survivors")
        self.assertIn("caught 9 of 9", again.stdout)
        table = subprocess.run([sys.executable, str(TOOL), "--summary", "--results", str(results)],
                               capture_output=True, text=True, timeout=60).stdout
        self.assertIn("fixture.cpp  11/11  (0)  \n", table)  # the retried survivors' verdicts count
        third = self.tree.run(whole, "--results", str(results), "--retry-survivors")
        self.assertIn("no survivors recorded", third.stdout)
        self.tree.assert_restored(self)

    def test_a_signal_restores_the_file_and_ends_the_test(self):
        started = self.tree.root / "started"
        pidfile = self.tree.root / "test.pid"
        # The baseline passes; the first mutant's test hangs until stopped.
        cmd = (f"if grep -q 'return 26624;' {self.tree.src} && grep -q 'd < 100' {self.tree.src} "
               f"&& grep -q '= {{1, 2' {self.tree.src}; then exit 0; fi; "
               f"echo $$ > {pidfile}; touch {started}; exec sleep 100")
        proc = self.tree.run(cmd, wait=False)
        try:
            self.assertTrue(wait_for(started.exists), "the mutant's test never started")
            self.assertNotEqual(self.tree.src.read_bytes(), SOURCE)
            proc.send_signal(signal.SIGTERM)
            out, _ = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(proc.returncode, 128 + signal.SIGTERM, out)
        self.assertIn("the file is restored", out)
        self.tree.assert_restored(self)
        pid = int(pidfile.read_text())
        self.assertTrue(wait_for(lambda: not Path(f"/proc/{pid}").exists()), "the test outlived the run")

    def test_a_killed_run_is_undone_by_the_next_start(self):
        started = self.tree.root / "started"
        pidfile = self.tree.root / "test.pid"
        cmd = (f"if grep -q 'return 26624;' {self.tree.src} && grep -q 'd < 100' {self.tree.src} "
               f"&& grep -q '= {{1, 2' {self.tree.src}; then exit 0; fi; "
               f"echo $$ > {pidfile}; touch {started}; exec sleep 100")
        proc = self.tree.run(cmd, wait=False)
        try:
            self.assertTrue(wait_for(started.exists), "the mutant's test never started")
            proc.kill()  # no chance to restore
            proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            # The orphaned fake test, ended by its own id.
            if pidfile.exists():
                try:
                    os.kill(int(pidfile.read_text()), signal.SIGKILL)
                except ProcessLookupError:
                    pass
        mutated = self.tree.src.read_bytes()
        self.assertNotEqual(mutated, SOURCE)
        journal = json.loads((self.tree.root / ".mutants" / "journal.json").read_text())
        self.assertEqual(Path(journal["path"]), self.tree.src.resolve())
        mutated_ns = self.tree.src.stat().st_mtime_ns
        r = self.tree.run("true", "--restore")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("undid a mutant a stopped run left", r.stdout)
        self.tree.assert_restored(self)
        self.assertGreater(self.tree.src.stat().st_mtime_ns, mutated_ns)

    def test_a_killed_run_is_undone_before_the_next_sweep_does_anything(self):
        started = self.tree.root / "started"
        pidfile = self.tree.root / "test.pid"
        whole = (f"grep -q 'return 26624;' {self.tree.src} && grep -q 'd < 100' {self.tree.src} "
                 f"&& grep -q '= {{1, 2, 3}}' {self.tree.src}")
        proc = self.tree.run(f"if {whole}; then exit 0; fi; echo $$ > {pidfile}; touch {started}; exec sleep 100",
                             wait=False)
        try:
            self.assertTrue(wait_for(started.exists), "the mutant's test never started")
            proc.kill()
            proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            if pidfile.exists():
                try:
                    os.kill(int(pidfile.read_text()), signal.SIGKILL)
                except ProcessLookupError:
                    pass
        self.assertNotEqual(self.tree.src.read_bytes(), SOURCE)
        # The next sweep's untouched run passes only on the original file, and
        # every mutant is caught by a test holding every line.
        r = self.tree.run(whole)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("undid a mutant a stopped run left", r.stdout)
        self.assertLess(r.stdout.index("undid"), r.stdout.index("fixture.cpp: 11 of 11"))
        self.assertIn("caught 11 of 11", r.stdout)
        self.tree.assert_restored(self)

    def test_every_mutant_is_journaled_before_it_is_built(self):
        # The fake build fails whenever the file is not the original and the
        # journal does not hold the original: no mutant is ever unbuilt.
        copy = self.tree.root / "original"
        copy.write_bytes(SOURCE)
        journal = self.tree.root / ".mutants" / "journal.json"
        check = (f"cmp -s {self.tree.src} {copy} || {sys.executable} -c "
                 f"\"import base64,json,sys; e=json.load(open('{journal}')); "
                 f"sys.exit(base64.b64decode(e['original']) != open('{copy}','rb').read())\"")
        r = subprocess.run([sys.executable, str(TOOL), "--root", str(self.tree.root), "--build-cmd", check,
                            "--test-cmd", "true", "--test", "fake", str(self.tree.src)],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("caught 0 of 11 (0 did not build", r.stdout)
        self.tree.assert_restored(self)

    def test_a_file_changed_since_its_commit_is_not_swept_without_leave(self):
        git = ["git", "-C", str(self.tree.root), "-c", "user.name=t", "-c", "user.email=t@t"]
        subprocess.run(git + ["init", "-q"], check=True)
        subprocess.run(git + ["add", "fixture.cpp"], check=True)
        subprocess.run(git + ["commit", "-q", "-m", "fixture"], check=True)
        # A mutant whose journal went with the folder.
        left = SOURCE.replace(b"return 26624;", b"return 26625;")
        self.tree.src.write_bytes(left)
        tried = self.tree.root / "tried"
        r = self.tree.run(f"echo x >> {tried}")
        self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
        self.assertIn("differs from the committed file", r.stdout)
        self.assertFalse(tried.exists())
        self.assertEqual(self.tree.src.read_bytes(), left)
        r = self.tree.run(f"echo x >> {tried}", "--allow-changed")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(tried.read_text().count("x"), 12)
        self.assertEqual(self.tree.src.read_bytes(), left)

    def test_a_pause_file_holds_the_run_between_mutants(self):
        (self.tree.root / ".mutants").mkdir()
        pause = self.tree.root / ".mutants" / "pause"
        pause.touch()
        tried = self.tree.root / "tried"
        proc = self.tree.run(f"echo x >> {tried}", wait=False)
        try:
            paused = self.tree.root / ".mutants" / "paused"
            self.assertTrue(wait_for(paused.exists))
            self.assertEqual(tried.read_text().count("x"), 1)  # the untouched file's test alone
            self.assertEqual(self.tree.src.read_bytes(), SOURCE)
            pause.unlink()
            out, _ = proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.assertEqual(proc.returncode, 0, out)
        self.assertEqual(tried.read_text().count("x"), 12)
        self.assertFalse(paused.exists())
        self.tree.assert_restored(self)

    def test_a_second_run_on_the_same_tree_does_not_start(self):
        started = self.tree.root / "started"
        cmd = (f"if grep -q 'return 26624;' {self.tree.src} && grep -q 'd < 100' {self.tree.src} "
               f"&& grep -q '= {{1, 2' {self.tree.src}; then exit 0; fi; touch {started}; exec sleep 100")
        proc = self.tree.run(cmd, wait=False)
        try:
            self.assertTrue(wait_for(started.exists))
            second = self.tree.run("true", "--restore")
            self.assertEqual(second.returncode, 2)
            self.assertIn("another run holds", second.stdout)
            self.assertNotEqual(self.tree.src.read_bytes(), SOURCE)  # the first run's mutant stays its own
            proc.send_signal(signal.SIGINT)
            proc.communicate(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        self.tree.assert_restored(self)


if __name__ == "__main__":
    unittest.main()
