#!/usr/bin/env python3
"""What the public headers cost a case file to compile, beside the peers.

Two measurements, each as the compiler's CPU time (user + system of the g++
driver and everything it starts), in interleaved rounds so that the
machine's drift hits every file alike, reported as medians and ratios:

  headers    `-fsyntax-only` of a file that includes only <string>, against
             the same file with the two headers a case file includes, and
             with doctest's and GoogleTest's header for comparison;
  100 cases  a file of 100 cases with 3 checks each, written for each
             framework, compiled to an object file at -O0 and at -O2.

Usage: compile_cost.py --include DIR [--rounds N] [--compiler g++]
where DIR holds bridle/harness/*.hpp (an install's include directory or a
build tree's).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

CASES = 100

HEADER_FILES = {
    "<string> only": "#include <string>\n",
    "<string> + Bridle's two headers": (
        "#include <string>\n"
        "#include <bridle/harness/check.hpp>\n"
        "#include <bridle/harness/registry.hpp>\n"
    ),
    "<string> + doctest.h": (
        "#include <string>\n"
        "#include <doctest/doctest.h>\n"
    ),
    "<string> + gtest.h": "#include <string>\n#include <gtest/gtest.h>\n",
}


def case_file(header, case, checks):
    lines = ["#include <string>", header, ""]
    for number in range(CASES):
        lines.append(case.format(n=number))
        lines.append("  int value = %d;" % number)
        lines.append('  std::string text = "case %d";' % number)
        lines.extend("  " + check.format(n=number) for check in checks)
        lines.append("}")
    return "\n".join(lines) + "\n"


CASE_FILES = {
    "Bridle": case_file(
        "#include <bridle/harness/check.hpp>\n#include <bridle/harness/registry.hpp>",
        "BRIDLE_CASE(case_{n}) {{",
        ["bridle::check_eq(value, {n});", 'bridle::check_eq(text, "case {n}");',
         "bridle::check_lt(value, 1000);"]),
    "Bridle, BRIDLE_CHECK": case_file(
        "#include <bridle/harness/check.hpp>\n#include <bridle/harness/registry.hpp>",
        "BRIDLE_CASE(case_{n}) {{",
        ["BRIDLE_CHECK(value == {n});", 'BRIDLE_CHECK(text == "case {n}");',
         "BRIDLE_CHECK(value < 1000);"]),
    "doctest": case_file(
        "#include <doctest/doctest.h>",
        'TEST_CASE("case_{n}") {{',
        ["REQUIRE(value == {n});", 'REQUIRE(text == "case {n}");', "REQUIRE(value < 1000);"]),
    "GoogleTest": case_file(
        "#include <gtest/gtest.h>",
        "TEST(Cases, case_{n}) {{",
        ["ASSERT_EQ(value, {n});", 'ASSERT_EQ(text, "case {n}");', "ASSERT_LT(value, 1000);"]),
}


def cpu_seconds(command):
    """Runs `command` and gives the CPU time it and its children took."""
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit("compile_cost: %s failed" % " ".join(command))
    return usage.ru_utime + usage.ru_stime


def measure(variants, rounds):
    """Median CPU seconds per variant; variants maps a name to a command."""
    times = {name: [] for name in variants}
    for _ in range(rounds):
        for name, command in variants.items():
            times[name].append(cpu_seconds(command))
    return {name: statistics.median(values) for name, values in times.items()}


def print_table(title, medians, base):
    print("\n| %s | CPU time | ratio |" % title)
    print("| --- | --- | --- |")
    for name, seconds in medians.items():
        print("| %s | %.3f s | %.2f× |" % (name, seconds, seconds / medians[base]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--include", required=True)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--compiler", default="g++")
    arguments = parser.parse_args()
    base = [arguments.compiler, "-std=c++23", "-I", os.path.abspath(arguments.include)]

    with tempfile.TemporaryDirectory() as work:
        def source(name, text):
            path = os.path.join(work, name)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
            return path

        headers = {name: base + ["-fsyntax-only", "-x", "c++", source("h%d.cpp" % i, text)]
                   for i, (name, text) in enumerate(HEADER_FILES.items())}
        print("Compile cost, %d interleaved rounds, medians (%s)" %
              (arguments.rounds, arguments.compiler))
        print_table("headers, `-fsyntax-only`", measure(headers, arguments.rounds),
                    "<string> only")
        sources = {name: source("c%d.cpp" % i, text)
                   for i, (name, text) in enumerate(CASE_FILES.items())}
        for level in ["-O0", "-O2"]:
            objects = {name: base + [level, "-c", path, "-o", path + ".o"]
                       for name, path in sources.items()}
            print_table("%d cases × 3 checks, `%s -c`" % (CASES, level),
                        measure(objects, arguments.rounds), "doctest")


if __name__ == "__main__":
    main()
