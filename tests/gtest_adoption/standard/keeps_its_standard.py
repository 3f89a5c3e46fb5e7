#!/usr/bin/python3
"""An adopted suite builds as it did natively.

Installs Bridle from a build tree, then builds the project beside this file
natively against GoogleTest and adopted through the installed package (CMake
and pkg-config), once as C++14 and once as C++17, and compares: the standard
each program says compiled it, and each source's compile command, which must
be the native one with only the adoption's header folder added.

Usage: keeps_its_standard.py CMAKE BRIDLE_BUILD_DIR WORK_DIR CXX CXX_FLAGS LINKER_FLAGS
(the compiler and flags of Bridle's build, which both builds use alike).
"""

import json
import os
import shlex
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# What __cplusplus says under each standard the project is written in.
CPLUSPLUS = {"14": 201402, "17": 201703}
PROGRAMS = ("standard_suite", "mock_suite", "legacy_suite")
PKG_CONFIG_NAMES = ("gtest", "gtest_main", "gmock", "gmock_main")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        sys.exit("failed (%d): %s\n%s%s" % (done.returncode, shlex.join(command), done.stdout,
                                            done.stderr))
    return done.stdout


def said_standard(program):
    """The values of __cplusplus the program's cases printed."""
    environment = dict(os.environ, HARNESS_NOCAPTURE="1")
    output = run([program], env=environment)
    return [int(line.split()[1]) for line in output.splitlines() if line.startswith("__cplusplus ")]


def compile_commands(build):
    """Each source's compile command, as its words, by source path."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as file:
        return {entry["file"]: shlex.split(entry["command"]) for entry in json.load(file)}


def without_folder(words, folder):
    """The command without the one -isystem FOLDER pair the adoption adds."""
    kept = []
    skip = False
    for index, word in enumerate(words):
        if skip:
            skip = False
            continue
        following = words[index + 1] if index + 1 < len(words) else ""
        if word == "-isystem" and os.path.normpath(following) == folder:
            skip = True
            continue
        kept.append(word)
    return kept


def build_project(cmake, toolchain, build, standard, prefix_path):
    compiler, cxx_flags, linker_flags = toolchain
    command = [cmake, "-S", HERE, "-B", build, "-G", "Ninja", "-DSUITE_STANDARD=" + standard,
               "-DCMAKE_CXX_COMPILER=" + compiler, "-DCMAKE_CXX_FLAGS=" + cxx_flags,
               "-DCMAKE_EXE_LINKER_FLAGS=" + linker_flags, "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"]
    if prefix_path:
        command.append("-DCMAKE_PREFIX_PATH=" + prefix_path)
    run(command)
    run([cmake, "--build", build])


def compare_cmake_builds(cmake, toolchain, work, adoption, adoption_headers):
    for standard, expected in CPLUSPLUS.items():
        failed_before = len(failures)
        native = os.path.join(work, "native-" + standard)
        adopted = os.path.join(work, "adopted-" + standard)
        build_project(cmake, toolchain, native, standard, None)
        build_project(cmake, toolchain, adopted, standard, adoption)
        with open(os.path.join(adopted, "CMakeCache.txt"), encoding="utf-8") as cache:
            check("GTest_DIR:PATH=%s/lib/cmake/GTest\n" % adoption in cache.read(),
                  "C++%s: find_package(GTest) did not find the adoption folder" % standard)
        for program in PROGRAMS:
            native_said = said_standard(os.path.join(native, program))
            adopted_said = said_standard(os.path.join(adopted, program))
            check(native_said == [expected],
                  "C++%s: native %s said %s" % (standard, program, native_said))
            check(adopted_said == native_said,
                  "C++%s: adopted %s said __cplusplus %s, native %s" %
                  (standard, program, adopted_said, native_said))
        native_commands = compile_commands(native)
        adopted_commands = compile_commands(adopted)
        check(sorted(native_commands) == sorted(adopted_commands),
              "C++%s: not the same sources compiled" % standard)
        for source, native_words in native_commands.items():
            adopted_words = adopted_commands.get(source, [])
            check(len(without_folder(adopted_words, adoption_headers)) == len(adopted_words) - 2,
                  "C++%s: %s compiled without the adoption's headers" % (standard, source))
            check(without_folder(adopted_words, adoption_headers) == native_words,
                  "C++%s: %s compiled adopted as\n  %s\nnatively as\n  %s" %
                  (standard, os.path.basename(source), shlex.join(adopted_words),
                   shlex.join(native_words)))
        if len(failures) == failed_before:
            print("C++%s: %d programs say __cplusplus %d in both builds, the same compile commands" %
                  (standard, len(PROGRAMS), expected))


def pkg_config_cflags(name, path):
    environment = dict(os.environ, PKG_CONFIG_PATH=path)
    if path is None:
        environment.pop("PKG_CONFIG_PATH", None)
    return shlex.split(run(["pkg-config", "--cflags", name], env=environment))


def compare_pkg_config(toolchain, work, adoption, adoption_headers):
    failed_before = len(failures)
    pc_path = os.path.join(adoption, "lib", "pkgconfig")
    for name in PKG_CONFIG_NAMES:
        native = pkg_config_cflags(name, None)
        adopted = pkg_config_cflags(name, pc_path)
        check(len(without_folder(adopted, adoption_headers)) == len(adopted) - 2,
              "pkg-config %s: no adoption folder in %s" % (name, adopted))
        check(without_folder(adopted, adoption_headers) == native,
              "pkg-config %s: adopted cflags %s, native %s" % (name, adopted, native))
    # And a program built by one g++ command, as C++14, says so.
    environment = dict(os.environ, PKG_CONFIG_PATH=pc_path)
    flags = shlex.split(run(["pkg-config", "--cflags", "--libs", "gtest_main"], env=environment))
    program = os.path.join(work, "pkg_config_suite")
    compiler, cxx_flags, linker_flags = toolchain
    run([compiler, "-std=c++14", "-Wall", "-Wextra", "-Wpedantic", "-Werror"] +
        shlex.split(cxx_flags) + ["-o", program, os.path.join(HERE, "standard_test.cc")] + flags +
        shlex.split(linker_flags))
    said = said_standard(program)
    check(said == [CPLUSPLUS["14"]], "pkg-config: the C++14 program said __cplusplus %s" % said)
    if len(failures) == failed_before:
        print("pkg-config: the same cflags as GoogleTest's but the adoption's folder; C++14 kept")


def main():
    cmake, bridle_build, work = sys.argv[1:4]
    toolchain = tuple(sys.argv[4:7])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prefix = os.path.join(work, "prefix")
    run([cmake, "--install", bridle_build, "--prefix", prefix, "--component", "development"])
    adoption = os.path.join(prefix, "lib", "bridle", "gtest-adoption")
    adoption_headers = os.path.join(prefix, "include", "bridle", "adoption")
    compare_cmake_builds(cmake, toolchain, work, adoption, adoption_headers)
    compare_pkg_config(toolchain, work, adoption, adoption_headers)
    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
