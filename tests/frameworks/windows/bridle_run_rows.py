#!/usr/bin/python3
"""`bridle.exe run` on programs of each framework built for Windows, under Wine.

Each row is one run: its arguments, the exact `test NAME ... VERDICT` lines it
must give (sorted), its status, its summary, and sections of the report that
must be as written; some rows give the whole standard output or error. A
program's own output keeps the CR LF line ends a Windows program writes in
text mode; what bridle writes ends its lines in LF. Rows marked
`alone` also check that no process of the run and no temporary folder is
left behind: the hostile programs' "leaves a child" case starts a copy of its
program that would sleep for ten minutes.

Usage: bridle_run_rows.py BIN_DIR SCRATCH_DIR
(with the Wine environment of scripts/wine-env.sh set up; BIN_DIR holds
bridle.exe and the programs, SCRATCH_DIR a folder the script may write to)
"""
import os
import random
import re
import shutil
import subprocess
import sys
import time

BIN, SCRATCH = sys.argv[1], sys.argv[2]
# A deadline no ordinary case of a loaded machine meets, short enough that
# the hanging cases cost the stage little.
DEADLINE = "2"
STOPPED = "note: the case stopped its process: "

# A folder whose name has a blank and a non-ASCII letter, and copies of two
# programs with such names: the programs are named as Windows paths and as
# POSIX paths that Wine maps.
ODD = os.path.join(SCRATCH, "a folder ü")
os.makedirs(ODD, exist_ok=True)
shutil.copy(os.path.join(BIN, "doctest_program.exe"), os.path.join(ODD, "doctest program.exe"))
shutil.copy(os.path.join(BIN, "catch2_program.exe"), os.path.join(ODD, "catch2 prögram.exe"))
ODD_WINDOWS = subprocess.run(["winepath", "-w", ODD], capture_output=True, text=True,
                             check=True).stdout.strip()


def program(name):
    return os.path.join(BIN, name + ".exe")


def hostile_row(name, names, threads):
    passes_first, prints, crashes, hangs, child, passes_last = names
    return {
        "what": f"{name}, {threads} thread(s)",
        "arguments": [program(name), "--test-threads", threads, "--show-output"],
        "variables": {"HARNESS_CASE_TIMEOUT": DEADLINE},
        "status": 101,
        "lines": [f"test {crashes} ... FAILED",
                  f"test {hangs} ... FAILED (time limit exceeded)",
                  f"test {child} ... ok",
                  f"test {passes_first} ... ok",
                  f"test {passes_last} ... ok",
                  f"test {prints} ... ok"],
        "sections": {
            prints: "to standard output\r\nto standard error\r\n",
            crashes: "about to crash\r\n" + STOPPED +
                     "it ended with exception 0xC0000005 (access violation)",
            hangs: "about to hang\r\n",
        },
        "summary": "test result: FAILED. 4 passed; 2 failed; 0 ignored; 0 measured; "
                   "0 filtered out;",
        "alone": True,
    }


GTEST_LINES = [
    "test Hostile.Aborts ... FAILED",
    "test Hostile.ExitsWithZero ... FAILED",
    "test Plain.Fails ... FAILED",
    "test Plain.FailsTwice ... FAILED",
    "test Plain.Passes ... ok",
    "test Plain.PrintsOnBothStreams ... ok",
    "test Plain.Skips ... ignored, tests/frameworks/gtest_program.cpp:13: Skipped",
    "test Some/Numbers.IsSmall/0 ... ok",
    "test Some/Numbers.IsSmall/1 ... ok",
    "test Some/Numbers.IsSmall/2 ... FAILED",
    "test Typed/0.HasSize ... ok",
    "test Typed/1.HasSize ... ok",
]
DOCTEST_LINES = [
    "test a name, with [brackets], a * and ünïcödé ... ok",
    "test aborts ... FAILED",
    "test exits with zero ... FAILED",
    "test fails ... FAILED",
    "test fails ... ok",
    "test in a suite ... ok",
    "test passes ... ok",
    "test prints on both streams ... ok",
    "test subcases, one failing ... FAILED",
]
CATCH2_LINES = [
    "test a back\\slash, \"quotes\" and *stars* ... ok",
    "test a name, with [brackets], a * and ünïcödé ... ok",
    "test aborts ... FAILED",
    # Catch2 v2 built with MinGW crashes as it exits with its XML reporter
    # on: what it does is the program's, the verdict the same.
    "test exits with zero ... FAILED",
    "test fails ... FAILED",
    "test generated, one failing ... FAILED",
    "test passes ... ok",
    "test prints on both streams ... ok",
    "test sections, one failing ... FAILED",
]


def prefixed(prefix, lines):
    return [line.replace("test ", f"test {prefix}::", 1) for line in lines]


ROWS = [
    {
        "what": "gtest_program, 1 thread",
        "arguments": [program("gtest_program"), "--test-threads", "1"],
        "status": 101,
        "lines": GTEST_LINES,
        "sections": {
            # GoogleTest's account, printed once: the report does not add it again.
            "Plain.Fails": "tests/frameworks/gtest_program.cpp:11: Failure\r\n"
                           "Expected equality of these values:\r\n  3\r\n  1 + 1\r\n"
                           "    Which is: 2\r\none and one\r\n",
            # The C runtime's abort ends a process with code 3.
            "Hostile.Aborts": STOPPED + "it ended with code 3",
            "Hostile.ExitsWithZero": STOPPED + "it ended with code 0",
        },
        "summary": "test result: FAILED. 6 passed; 5 failed; 1 ignored; 0 measured; "
                   "0 filtered out;",
    },
    {
        "what": "doctest_program, 1 thread",
        "arguments": [program("doctest_program"), "--test-threads", "1"],
        "status": 101,
        "lines": DOCTEST_LINES,
        "sections": {
            "subcases, one failing": "note: tests/frameworks/doctest_program.cpp:27: CHECK\n"
                                     "  false\n  with expansion: false",
            "aborts": STOPPED + "it ended with code 3",
            "exits with zero": STOPPED + "it ended with code 0",
        },
        "summary": "test result: FAILED. 5 passed; 4 failed; 0 ignored; 0 measured; "
                   "0 filtered out;",
    },
    {
        "what": "catch2_program, 1 thread",
        "arguments": [program("catch2_program"), "--test-threads", "1"],
        "status": 101,
        "lines": CATCH2_LINES,
        "sections": {
            "generated, one failing": "note: tests/frameworks/catch2_program.cpp:40: CHECK\n"
                                      "  value < 5\n  with expansion: 7 < 5",
            "aborts": STOPPED + "it ended with code 3",
        },
        "summary": "test result: FAILED. 4 passed; 5 failed; 0 ignored; 0 measured; "
                   "0 filtered out;",
    },
    {
        "what": "the three frameworks at once, 4 threads, named by odd paths",
        "arguments": [program("gtest_program"), ODD_WINDOWS + "\\doctest program.exe",
                      os.path.join(ODD, "catch2 prögram.exe"), "--test-threads=4"],
        "status": 101,
        "lines": sorted(prefixed("gtest_program", GTEST_LINES) +
                        prefixed("doctest program", DOCTEST_LINES) +
                        prefixed("catch2 prögram", CATCH2_LINES)),
        "sections": {},
        "summary": "test result: FAILED. 15 passed; 14 failed; 1 ignored; 0 measured; "
                   "0 filtered out;",
    },
    {
        "what": "cases chosen by name, non-ASCII included",
        "arguments": [ODD_WINDOWS + "\\catch2 prögram.exe", "ünïcödé", "--test-threads", "1"],
        "status": 0,
        "lines": ["test a name, with [brackets], a * and ünïcödé ... ok"],
        "sections": {},
        "summary": "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; "
                   "8 filtered out;",
    },
    {
        # As Windows' shells take a program: its name without `.exe`.
        "what": "a program named without its suffix",
        "arguments": [os.path.join(BIN, "gtest_program"), "Plain.Passes"],
        "status": 0,
        "lines": ["test Plain.Passes ... ok"],
        "sections": {},
        "summary": "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; "
                   "11 filtered out;",
    },
    {
        "what": "a program whose cases all pass",
        "arguments": [program("passing_program"), "--test-threads", "1"],
        "status": 0,
        "lines": ["test one ... ok", "test two ... ok"],
        "sections": {},
        "summary": "test result: ok. 2 passed; 0 failed;",
        "out": "\nrunning 2 tests\ntest one ... ok\ntest two ... ok\n\ntest result: ok. "
               "2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in T\n\n",
    },
    {
        "what": "a case that passes when it runs again",
        "arguments": [program("flaky_doctest"), "--test-threads", "1"],
        "variables": {"HARNESS_RETRIES": "2", "FLAKY_MARK": ODD_WINDOWS + "\\flaky mark"},
        "status": 101,
        "lines": ["test always fails ... FAILED (try 3 of 3)",
                  "test always fails ... failed, runs again (try 1 of 3)",
                  "test always fails ... failed, runs again (try 2 of 3)",
                  "test flaky ... failed, runs again (try 1 of 3)",
                  "test flaky ... ok (flaky: passed on try 2 of 3)",
                  "test steady ... ok"],
        "sections": {},
        "summary": "test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; "
                   "0 filtered out; 1 flaky;",
    },
    {
        # raise(SIGSEGV) in the C runtime ends the process with code 3.
        "what": "a process that crashes after its cases",
        "arguments": [program("crash_at_end_gtest"), "--test-threads", "1"],
        "status": 101,
        "lines": ["test CrashesAtTheEnd.First ... ok", "test CrashesAtTheEnd.Second ... ok"],
        "sections": {},
        "summary": "test result: ok. 2 passed; 0 failed;",
        "err": "error: a process of crash_at_end_gtest ended badly after its cases: it ended "
               "with code 3, having printed after its last case:\ncleaning up\r\n",
    },
    hostile_row("hostile_gtest", ["Hostile.PassesFirst", "Hostile.PrintsOnBothStreams",
                                  "Hostile.Crashes", "Hostile.Hangs", "Hostile.LeavesAChild",
                                  "Hostile.PassesLast"], "1"),
    hostile_row("hostile_doctest", ["passes first", "prints on both streams", "crashes", "hangs",
                                    "leaves a child", "passes last"], "1"),
    hostile_row("hostile_catch2", ["passes first", "prints on both streams", "crashes", "hangs",
                                   "leaves a child", "passes last"], "1"),
    hostile_row("hostile_doctest", ["passes first", "prints on both streams", "crashes", "hangs",
                                    "leaves a child", "passes last"], "4"),
    {
        "what": "a JUnit document at a Windows path with odd names",
        "arguments": [program("hostile_gtest"), "Crashes", "Hangs", "--test-threads", "2"],
        "variables": {"HARNESS_CASE_TIMEOUT": DEADLINE,
                      "XML_OUTPUT_FILE": ODD_WINDOWS + "\\run ü.xml"},
        "status": 101,
        "lines": ["test Hostile.Crashes ... FAILED",
                  "test Hostile.Hangs ... FAILED (time limit exceeded)"],
        "sections": {},
        "summary": "test result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; "
                   "4 filtered out;",
        "document": (os.path.join(ODD, "run ü.xml"), [
            '<testcase classname="Hostile" name="Crashes"',
            '<failure message="the case stopped its process: it ended with exception '
            '0xC0000005 (access violation)" type="assert"/>',
            '<failure message="the case stopped its process: it ran past its deadline of 2s '
            '(HARNESS_CASE_TIMEOUT) and was killed" type="timeout"/>']),
    },
]

# The variables of test runners that would change a run, unset for every row.
RUNNER_VARIABLES = ["HARNESS_PARTITION", "HARNESS_RETRIES", "HARNESS_CASE_TIMEOUT",
                    "XML_OUTPUT_FILE", "TEST_SHARD_INDEX", "TEST_TOTAL_SHARDS",
                    "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"]


def case_lines(out):
    return sorted(line for line in out.split("\n")
                  if line.startswith("test ") and " ... " in line)


# What the hostile programs print as they start, before any case. It belongs
# to no case, but comes down another pipe than the case's start: now and
# then (about one run in ten under Wine) it arrives after the report file
# tells of the first case, which gets it.
START_NOISE = "noise on standard error\r\n"


def section(out, name):
    """The text of `---- NAME stdout ----`, to the next section or list,
    without the start-up noise at its head."""
    heading = f"---- {name} stdout ----\n"
    at = out.find(heading)
    if at < 0:
        return f"(no section for {name})"
    start = at + len(heading)
    ends = [out.find(mark, start) for mark in ("\n---- ", "\n\nfailures", "\n\nsuccesses")]
    ends = [end for end in ends if end >= 0]
    text = out[start:min(ends)] if ends else out[start:]
    return text[len(START_NOISE):] if text.startswith(START_NOISE) else text


def marked_processes(mark):
    found = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if f"BRIDLE_RUN_MARK={mark}".encode() in environ.read():
                    found += 1
        except OSError:
            pass
    return found


def temp_entries():
    """What the Windows temporary folders of the prefix hold."""
    users = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users")
    folders = [os.path.join(users, user, "Temp") for user in os.listdir(users)]
    return {os.path.join(folder, name) for folder in folders if os.path.isdir(folder)
            for name in os.listdir(folder)}


def check(row):
    mark = f"run-{random.getrandbits(64)}"
    environment = dict(os.environ, BRIDLE_RUN_MARK=mark)
    for name in RUNNER_VARIABLES:
        environment.pop(name, None)
    environment.update(row.get("variables", {}))
    temp_before = temp_entries()
    started = time.monotonic()
    # No slowest cases after the report: the rows hold the report itself.
    run = subprocess.run(["timeout", "-k", "5", "120", "wine", program("bridle"), "run",
                          "--slowest", "0"] + row["arguments"], stdin=subprocess.DEVNULL,
                         capture_output=True, env=environment)
    took = time.monotonic() - started
    out = run.stdout.decode("utf-8", "replace")
    err = run.stderr.decode("utf-8", "replace")
    failures = []
    if run.returncode != row["status"]:
        failures.append(f"status {run.returncode}, not {row['status']}")
    if case_lines(out) != sorted(row["lines"]):
        failures.append("case lines:\n  " + "\n  ".join(case_lines(out)) +
                        "\nnot:\n  " + "\n  ".join(sorted(row["lines"])))
    for name, text in row["sections"].items():
        if section(out, name) != text:
            failures.append(f"section {name}: {section(out, name)!r}, not {text!r}")
    if "out" in row and re.sub(r"finished in [0-9.]+s", "finished in T", out) != row["out"]:
        failures.append(f"standard output is not {row['out']!r}")
    if "err" in row and err != row["err"]:
        failures.append(f"standard error {err!r}, not {row['err']!r}")
    if row["summary"] not in out:
        failures.append(f"no summary {row['summary']!r}")
    # Wine tells of an unhandled crash on its own standard error; bridle
    # itself must say nothing there.
    if "err" not in row and any(line.startswith("error") for line in err.splitlines()):
        failures.append("bridle wrote an error")
    if "document" in row:
        path, parts = row["document"]
        try:
            with open(path, encoding="utf-8") as document:
                written = document.read()
        except OSError as error:
            written = f"(unreadable: {error})"
        for part in parts:
            if part not in written:
                failures.append(f"the document has no {part!r}:\n{written}")
    if row.get("alone"):
        time.sleep(0.5)
        if marked_processes(mark) != 0:
            failures.append("processes of the run left running")
        if not temp_entries() <= temp_before:
            failures.append(f"temporary folders left: {temp_entries() - temp_before}")
    print(f"{row['what']}: {'ok' if not failures else 'FAILED'} ({took:.1f}s)", flush=True)
    if failures:
        print("\n".join(failures), file=sys.stderr)
        print(f"standard output:\n{out}\nstandard error:\n{err}", file=sys.stderr)
    return not failures


ok = all([check(row) for row in ROWS])
shutil.rmtree(ODD, ignore_errors=True)
if not ok:
    sys.exit(1)
print(f"{len(ROWS)} bridle runs under Wine: every case with its verdict")
