"""The rules by which compare_verdicts.py reads the frameworks' JUnit reports:
a case with sections or subcases is one case, failed with any of them."""
import os
import sys
import tempfile
import unittest

# The tree stays as it was: no compiled module beside the source.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_verdicts  # noqa: E402


def report_cases(text):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "report.xml")
        with open(path, "w", encoding="utf-8") as report:
            report.write(text)
        return compare_verdicts.junit_cases(path)


class JunitCases(unittest.TestCase):
    def test_a_case_takes_its_verdict_from_its_children(self):
        cases = report_cases(
            '<testsuites><testsuite name="p">'
            '<testcase classname="c" name="passes"><system-out>x</system-out></testcase>'
            '<testcase classname="c" name="fails"><failure message="m"/></testcase>'
            '<testcase classname="c" name="throws"><error message="e"/></testcase>'
            '<testcase classname="c" name="skips"><skipped message="s"/></testcase>'
            '<testcase classname="c" name="both"><skipped/><failure/></testcase>'
            '<testcase classname="c" name="DISABLED_x" status="notrun"/>'
            '</testsuite></testsuites>')
        self.assertEqual(cases, [("passes", "c", "passed"), ("fails", "c", "failed"),
                                 ("throws", "c", "failed"), ("skips", "c", "skipped"),
                                 ("both", "c", "failed"), ("DISABLED_x", "c", "skipped")])

    def test_a_case_line_of_bridle_run_may_say_why_it_is_ignored(self):
        lines = {"test a, b [c] ... ok": ("a, b [c]", "ok"),
                 "test Suite.Skips ... ignored, file.cpp:9: Skipped": ("Suite.Skips", "ignored"),
                 "test plain ... ignored": ("plain", "ignored"),
                 "test fails ... FAILED": ("fails", "FAILED")}
        for line, (name, verdict) in lines.items():
            matched = compare_verdicts.CASE_LINE.match(line)
            self.assertIsNotNone(matched, line)
            self.assertEqual((matched.group(1), matched.group(2)), (name, verdict))
        self.assertIsNone(compare_verdicts.CASE_LINE.match("test result: ok. 1 passed"))

    def test_a_report_cut_short_is_no_report(self):
        self.assertIsNone(report_cases('<testsuites><testsuite name="p"><testcase name="a"'))


class MergedVerdicts(unittest.TestCase):
    TABLE = [
        # Catch2: the case's own element, then one per section.
        ("Catch2", [("s", "", "passed"), ("s/first", "", "passed"), ("s/second", "", "failed"),
                    ("t", "", "passed")], {"s", "t"}, [("s", "failed"), ("t", "passed")]),
        # doctest: only the subcases' elements.
        ("doctest", [("p", "", "passed"), ("s/first", "", "failed"), ("s/second", "", "passed")],
         {"p", "s"}, [("p", "passed"), ("s", "failed")]),
        # Two cases of one name, apart, stay two.
        ("doctest", [("fails", "", "failed"), ("other", "", "passed"), ("fails", "", "passed")],
         {"fails", "other"}, [("fails", "failed"), ("other", "passed"), ("fails", "passed")]),
        # A listed name with a slash of its own is its own case.
        ("Catch2", [("a", "", "passed"), ("a/b", "", "failed"), ("a/b/c", "", "passed")],
         {"a", "a/b"}, [("a", "passed"), ("a/b", "failed")]),
        # A skipped section skips its case, unless another fails.
        ("Catch2", [("s", "", "passed"), ("s/one", "", "skipped"), ("s/two", "", "passed"),
                    ("u/one", "", "skipped"), ("u/two", "", "failed")],
         {"s", "u"}, [("s", "skipped"), ("u", "failed")]),
        # GoogleTest: suite and name, slashes and all, each element a case.
        ("googletest", [("IsSmall/2", "Some/Numbers", "failed"), ("HasSize", "Typed/0", "passed"),
                        ("HasSize", "Typed/1", "passed")], set(),
         [("Some/Numbers.IsSmall/2", "failed"), ("Typed/0.HasSize", "passed"),
          ("Typed/1.HasSize", "passed")]),
    ]

    def test_each_case_gets_one_verdict(self):
        for framework, cases, names, expected in self.TABLE:
            with self.subTest(framework=framework, cases=cases):
                self.assertEqual(compare_verdicts.merged_verdicts(framework, cases, names),
                                 expected)


class Differences(unittest.TestCase):
    def test_only_names_whose_verdicts_differ_are_shown(self):
        bridle = [("fails", "passed"), ("x", "passed"), ("fails", "passed")]
        own = [("fails", "failed"), ("fails", "passed"), ("x", "passed"), ("gone", "skipped")]
        self.assertEqual(compare_verdicts.differences(bridle, own), [
            "  fails: bridle run passed, passed; its own report failed, passed",
            "  gone: bridle run nothing; its own report skipped",
        ])
        self.assertEqual(compare_verdicts.differences(bridle, list(reversed(bridle))), [])


if __name__ == "__main__":
    unittest.main()
