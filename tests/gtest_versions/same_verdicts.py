"""Compares the verdicts of a native and an adopted run of one program, per
test, as GoogleTest's XML reports give them on both sides:
    same_verdicts.py NATIVE.xml ADOPTED.xml
Prints "<tests> tests, <failed> failed" when every test has the same verdict
in both (passed, failed or skipped) and at least one test ran; otherwise says
which differ and exits 1."""
import sys
import xml.etree.ElementTree as tree


def verdicts(path):
    found = {}
    for case in tree.parse(path).iter("testcase"):
        if case.find("failure") is not None:
            verdict = "failed"
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            verdict = "skipped"
        elif case.get("status") == "notrun":
            verdict = "not run"
        else:
            verdict = "passed"
        found[(case.get("classname"), case.get("name"))] = verdict
    return found


def main(native_path, adopted_path):
    native, adopted = verdicts(native_path), verdicts(adopted_path)
    if not native:
        print("the native run reported no test")
        return 1
    differing = sorted(set(native) | set(adopted))
    differing = [name for name in differing if native.get(name) != adopted.get(name)]
    for suite, test in differing:
        print("%s.%s: native %s, adopted %s" % (suite, test, native.get((suite, test), "absent"),
                                                adopted.get((suite, test), "absent")))
    if differing:
        return 1
    failed = sum(1 for verdict in native.values() if verdict == "failed")
    print("%d tests, %d failed" % (len(native), failed))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
