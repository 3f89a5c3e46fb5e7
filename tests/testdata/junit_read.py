"""Reads the JUnit document in $JUNIT_DOCUMENT with junitparser and prints what
it saw as JSON: the suite's counts and, per case, its results and output."""
import json
import os
import tempfile

from junitparser import JUnitXml

with tempfile.NamedTemporaryFile("w", suffix=".xml", encoding="utf-8", delete=False) as document:
    document.write(os.environ["JUNIT_DOCUMENT"])
xml = JUnitXml.fromfile(document.name)
os.unlink(document.name)
for suite in xml:
    # The attributes first: junitparser recounts them from the cases later.
    summary = {"tests": suite.tests, "failures": suite.failures, "skipped": suite.skipped, "cases": {}}
    for case in suite:
        summary["cases"][case.name] = {
            "passed": case.is_passed,
            "results": [[type(r).__name__, r.type, r.message] for r in case.result],
            "system_out": case.system_out,
        }
    print(json.dumps(summary))
