#!/usr/bin/env python3
"""Compares `bridle run`'s verdict of every case with the framework's own.

    compare_verdicts.py BRIDLE RELEASE=PROGRAM...

RELEASE is the name of the framework's release archive (googletest-1.17.0,
Catch2-3.7.1, doctest-2.5.2), PROGRAM a program built against that release.
Each program runs once under `bridle run` and once under its framework's
JUnit reporter. The programs of tests/frameworks (named NAME_program_VERSION)
hold cases that end their process: the reporter's run leaves those out and
runs each on its own, and one the reporter could not report before its
process ended counts as failed, as `bridle run` reports it. A case with
sections or subcases has one verdict: failed when any of its paths failed,
else skipped when any skipped, as the frameworks count them.

Prints a row per program (its cases and whether every verdict is the same)
and, for a program where they differ, each difference. Exits 1 when any
differs.
"""
import collections
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# How each framework's program runs its cases with its JUnit report at
# {report}: `all` runs every case but the hostile ones, `alone` one case.
FRAMEWORKS = {
    "googletest": {
        "all": ["--gtest_filter=-Hostile.*", "--gtest_output=xml:{report}"],
        "alone": ["--gtest_filter={case}", "--gtest_output=xml:{report}"],
        "hostile": ["Hostile.Aborts", "Hostile.ExitsWithZero"],
    },
    "doctest": {
        "all": ["--test-suite-exclude=hostile", "--reporters=junit", "--out={report}"],
        "alone": ["--test-case={case}", "--reporters=junit", "--out={report}"],
        "hostile": ["aborts", "exits with zero"],
    },
    "Catch2": {
        "all": ["~[hostile]", "--reporter", "junit", "--out", "{report}"],
        "alone": ["{case}", "--reporter", "junit", "--out", "{report}"],
        "hostile": ["aborts", "exits with zero"],
    },
}

BRIDLE_VERDICTS = {"ok": "passed", "FAILED": "failed", "ignored": "skipped"}
# An ignored case may say why after a comma: "ignored, file:line: Skipped".
CASE_LINE = re.compile(r"^test (.*) \.\.\. (ok|FAILED|ignored)(?:, .*)?$")
TIME_LIMIT = 300


def framework_of(release):
    return release.split("-", 1)[0]


def bridle_verdicts(bridle, program, work):
    """`bridle run`'s (name, verdict) pairs, in the order it printed them,
    and a complaint when its exit status does not follow from them."""
    try:
        run = subprocess.run([bridle, "run", program, "--test-threads", "2"], cwd=work,
                             capture_output=True, text=True, timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return [], [f"bridle run did not end within {TIME_LIMIT} s"]
    pairs = []
    for line in run.stdout.split("\n"):
        if line == "failures:":
            break
        matched = CASE_LINE.match(line)
        if matched:
            pairs.append((matched.group(1), BRIDLE_VERDICTS[matched.group(2)]))
    complaints = []
    expected_status = 101 if any(verdict == "failed" for _, verdict in pairs) else 0
    if run.returncode != expected_status or not pairs:
        complaints.append(f"bridle run exited {run.returncode} after {len(pairs)} cases, "
                          f"not {expected_status}: {run.stderr.strip()}")
    return pairs, complaints


def junit_cases(report):
    """The report's <testcase> elements as (name, classname, verdict), or
    None when the program left no complete report."""
    try:
        root = ET.parse(report).getroot()
    except (OSError, ET.ParseError):
        return None
    cases = []
    for element in root.iter("testcase"):
        kinds = {child.tag for child in element}
        # GoogleTest's disabled tests are `notrun`, with nothing inside.
        verdict = ("failed" if kinds & {"failure", "error"} else
                   "skipped" if "skipped" in kinds or element.get("status") == "notrun" else
                   "passed")
        cases.append((element.get("name", ""), element.get("classname", ""), verdict))
    return cases


def case_of(framework, name, classname, names):
    """The listed case a <testcase> belongs to: GoogleTest's suite and name;
    else the longest listed name that is the element's or begins its path
    of sections."""
    if framework == "googletest":
        return f"{classname}.{name}"
    if name in names:
        return name
    owners = [listed for listed in names if name.startswith(listed + "/")]
    return max(owners, key=len) if owners else name


def merged_verdicts(framework, cases, names):
    """One (name, verdict) per case: a section's element joins the case
    before it when that is its case; the case fails with any path, else is
    skipped with any."""
    pairs = []
    previous = None
    for name, classname, verdict in cases:
        owner = case_of(framework, name, classname, names)
        if owner != name and framework != "googletest" and previous == owner:
            kept = pairs[-1][1]
            pairs[-1] = (owner, "failed" if "failed" in (kept, verdict) else
                         "skipped" if "skipped" in (kept, verdict) else "passed")
        else:
            pairs.append((owner, verdict))
        previous = owner
    return pairs


def own_verdicts(program, framework, names, work):
    """The framework's own (name, verdict) pairs for every case, and a
    complaint when its run left no report."""
    commands = FRAMEWORKS[framework]
    report = os.path.join(work, "report.xml")

    def run(arguments, case=""):
        if os.path.exists(report):
            os.remove(report)
        try:
            subprocess.run([program] + [a.format(report=report, case=case) for a in arguments],
                           cwd=work, capture_output=True, timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            # A report that never came: the comparison shows what is missing.
            return None
        return junit_cases(report)

    cases = run(commands["all"])
    if cases is None:
        return [], [f"the program's own run left no JUnit report"]
    pairs = merged_verdicts(framework, cases, names)
    if "_program_" not in os.path.basename(program):
        return pairs, []
    for case in commands["hostile"]:
        alone = merged_verdicts(framework, run(commands["alone"], case) or [], names)
        reported = [verdict for name, verdict in alone if name == case]
        pairs.append((case, reported[0] if reported else "failed"))
    return pairs, []


def differences(bridle_pairs, own_pairs):
    """A line for each name whose verdicts are not the same on both sides
    (a name may be more than one case's)."""
    bridle_by_name = collections.defaultdict(list)
    own_by_name = collections.defaultdict(list)
    for name, verdict in bridle_pairs:
        bridle_by_name[name].append(verdict)
    for name, verdict in own_pairs:
        own_by_name[name].append(verdict)
    lines = []
    for name in sorted(set(bridle_by_name) | set(own_by_name)):
        under_bridle = sorted(bridle_by_name[name])
        own = sorted(own_by_name[name])
        if under_bridle != own:
            lines.append(f"  {name}: bridle run {', '.join(under_bridle) or 'nothing'}; "
                         f"its own report {', '.join(own) or 'nothing'}")
    return lines


def main(arguments):
    if len(arguments) < 2 or any("=" not in pair for pair in arguments[1:]):
        sys.exit("usage: compare_verdicts.py BRIDLE RELEASE=PROGRAM...")
    bridle = os.path.abspath(arguments[0])
    print(f"{'release':<20} {'program':<24} {'cases':>5}  verdicts equal")
    any_different = False
    for pair in arguments[1:]:
        release, program = pair.split("=", 1)
        program = os.path.abspath(program)
        framework = framework_of(release)
        with tempfile.TemporaryDirectory() as work:
            bridle_pairs, complaints = bridle_verdicts(bridle, program, work)
            names = {name for name, _ in bridle_pairs}
            own_pairs, own_complaints = own_verdicts(program, framework, names, work)
        problems = complaints + own_complaints + differences(bridle_pairs, own_pairs)
        any_different = any_different or bool(problems)
        print(f"{release:<20} {os.path.basename(program):<24} {len(bridle_pairs):>5}  "
              f"{'no' if problems else 'yes'}")
        for problem in problems:
            print(problem)
    return 1 if any_different else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
