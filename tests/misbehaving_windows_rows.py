#!/usr/bin/python3
"""The misbehaving cases that Windows can show, run under Wine.

Each culprit runs among six cases that behave, with 1 and 4 workers, in the
pretty, JSON and JUnit formats: the culprit is named with what it did, every
other case is reported exactly once, the status is 101, JSON lines parse,
the JUnit document validates against both schemas, and no process of the run
and no temporary folder is left behind.

Usage: misbehaving_windows_rows.py SUITE_EXE SCHEMA_DIR
(with the Wine environment of scripts/wine-env.sh set up)
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

SUITE, SCHEMAS = sys.argv[1], sys.argv[2]
GOOD = [f"good_{i}" for i in range(1, 7)]
SCHEMA_FILES = ["jenkins-xunit-junit-10.xsd", "junit5-jenkins-junit.xsd"]

# culprit, what its report says, whether a deadline ends it
ROWS = [
    ("bad_null_write",
     "the process ended with exception 0xC0000005 (access violation) while this case ran", False),
    ("bad_abort", "the process was ended by abort() while this case ran", False),
    ("bad_exit_3", "the case ended the process with exit status 3", False),
    # Nothing in the worker hears _exit: the case is found by running it alone.
    ("bad_underscore_exit_0",
     "the process ended with exit code 0 while this case ran, and did not say how", False),
    ("bad_check_on_thread", "assertion failed: checked on a helper thread", False),
    # A kill from outside: TerminateProcess leaves only its exit code.
    ("bad_terminated_from_outside",
     "the process ended with exit code 9 while this case ran, and did not say how", False),
    ("bad_endless_loop",
     "the case ran past its deadline of 0.5s (HARNESS_CASE_TIMEOUT) and was killed", True),
]

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
    return condition


def marked_processes(mark):
    found = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if f"MISBEHAVING_MARK={mark}".encode() in environ.read():
                    found += 1
        except OSError:
            pass
    return found


def windows_temp():
    prefix = os.environ["WINEPREFIX"]
    users = os.path.join(prefix, "drive_c", "users")
    return [os.path.join(users, user, "Temp") for user in os.listdir(users)
            if os.path.isdir(os.path.join(users, user, "Temp"))]


def temp_entries():
    return {os.path.join(folder, name) for folder in windows_temp() for name in os.listdir(folder)}


def check_pretty(out, culprit, text, deadline, where):
    for good in GOOD:
        expect(out.count(f"test {good} ... ok\n") == 1, f"{where}: {good} reported once")
    verdict = "FAILED (time limit exceeded)\n" if deadline else "FAILED\n"
    expect(out.count(f"test {culprit} ... {verdict}") == 1, f"{where}: culprit's verdict")
    expect(text in out, f"{where}: culprit's text")
    expect("test result: FAILED. 6 passed; 1 failed; 0 ignored;" in out, f"{where}: summary")


def check_json(out, culprit, text, deadline, where):
    starts, results = {}, {}
    for line in out.splitlines():
        try:
            event = json.loads(line)
        except ValueError:
            expect(False, f"{where}: line is not JSON: {line!r}")
            return
        if event.get("type") != "test":
            continue
        if event["event"] == "started":
            starts[event["name"]] = starts.get(event["name"], 0) + 1
        else:
            results.setdefault(event["name"], []).append(event)
    for name in GOOD + [culprit]:
        expect(starts.get(name) == 1, f"{where}: {name} started once")
        if not expect(len(results.get(name, [])) == 1, f"{where}: {name} reported once"):
            return
    for good in GOOD:
        expect(results[good][0]["event"] == "ok", f"{where}: {good} ok")
    reported = results[culprit][0]
    expect(reported["event"] == "failed", f"{where}: culprit failed")
    if deadline:
        expect(reported.get("reason") == "time limit exceeded", f"{where}: time-limit reason")
    said = reported.get("message", "") + reported.get("stdout", "")
    expect(text in said, f"{where}: culprit's text in {reported}")


def check_junit(out, culprit, text, deadline, where):
    with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as document:
        document.write(out)
    try:
        for schema in SCHEMA_FILES:
            valid = subprocess.run(["xmllint", "--noout", "--schema",
                                    os.path.join(SCHEMAS, schema), document.name],
                                   capture_output=True)
            expect(valid.returncode == 0, f"{where}: valid against {schema}: {valid.stderr!r}")
    finally:
        os.unlink(document.name)
    cases = ElementTree.fromstring(out).iter("testcase")
    by_name = {}
    for case in cases:
        by_name.setdefault(case.get("name"), []).append(case)
    for good in GOOD:
        expect(len(by_name.get(good, [])) == 1 and len(list(by_name[good][0])) == 0,
               f"{where}: {good} passed once")
    if not expect(len(by_name.get(culprit, [])) == 1, f"{where}: culprit once"):
        return
    failure = by_name[culprit][0].find("failure")
    if not expect(failure is not None, f"{where}: culprit has a failure"):
        return
    if deadline:
        expect(failure.get("type") == "timeout", f"{where}: timeout type")
        return
    said = "".join(by_name[culprit][0].itertext()) + failure.get("message", "")
    expect(text in said, f"{where}: culprit's text")


CHECKS = {"pretty": check_pretty, "json": check_json, "junit": check_junit}

for culprit, text, deadline in ROWS:
    for workers in ("1", "4"):
        for format_name, check in CHECKS.items():
            where = f"{culprit}, {workers} workers, {format_name}"
            mark = f"run-{random.getrandbits(64)}"
            environment = dict(os.environ, MISBEHAVING_MARK=mark, HARNESS_CASE_TIMEOUT="0.5")
            arguments = ["--test-threads", workers, "--exact", culprit] + GOOD
            if format_name != "pretty":
                arguments = ["-Z", "unstable-options", "--format", format_name] + arguments
                environment["HARNESS_DEV_BUILD"] = "1"
            temp_before = temp_entries()
            run = subprocess.run(["timeout", "-k", "5", "120", "wine", SUITE] + arguments,
                                 stdin=subprocess.DEVNULL, capture_output=True, env=environment)
            out = run.stdout.decode("utf-8", "replace")
            expect(run.returncode == 101, f"{where}: status {run.returncode}\n{out}")
            check(out, culprit, text, deadline, where)
            expect(marked_processes(mark) == 0, f"{where}: processes left running")
            expect(temp_entries() <= temp_before, f"{where}: temporary folders left")
            print(f"{where}: {'ok' if not failures else 'FAILED'}", flush=True)
            if failures:
                print("\n".join(failures), file=sys.stderr)
                print(f"standard output:\n{out}\nstandard error:\n"
                      f"{run.stderr.decode('utf-8', 'replace')}", file=sys.stderr)
                sys.exit(1)
print(f"{len(ROWS) * 6} Windows runs: every culprit named, every other case reported once")
