#!/bin/sh
# Captures the texts in this folder from real programs: the cases in
# tests/frameworks/ built with each framework release, run from the tree's
# root so that source positions read tests/frameworks/NAME.cpp. Arguments:
# the folder where the releases in ../shared/data/frameworks/ were built
# (Catch2 3.7.1 in c3build, GoogleTest 1.18.0 in g18build, doctest headers in
# d25/doctest and d2412/doctest) and this folder. Debian's releases come from
# the system. Rerun it only to add a release; the tests read what it wrote.
set -eu
fw=$1
out=$2
F=tests/frameworks
b=$(mktemp -d)
g++ -std=c++17 -o $b/gtest_1.12.1 $F/gtest_program.cpp -lgtest_main -lgtest -pthread
g++ -std=c++17 -I $fw/googletest-1.18.0/googletest/include -o $b/gtest_1.18.0 $F/gtest_program.cpp \
  $fw/g18build/lib/libgtest_main.a $fw/g18build/lib/libgtest.a -pthread
g++ -std=c++17 -o $b/doctest_2.4.9 $F/doctest_program.cpp
g++ -std=c++17 -I $fw/d2412 -o $b/doctest_2.4.12 $F/doctest_program.cpp
g++ -std=c++17 -I $fw/d25 -o $b/doctest_2.5.2 $F/doctest_program.cpp
g++ -std=c++17 -o $b/catch2_2.13.10 $F/catch2_program.cpp
g++ -std=c++17 -I $fw/Catch2-3.7.1/src -I $fw/c3build/generated-includes -o $b/catch2_3.7.1 \
  $F/catch2_program.cpp $fw/c3build/src/libCatch2Main.a $fw/c3build/src/libCatch2.a
cd $b
for p in gtest_1.12.1 gtest_1.18.0 doctest_2.4.9 doctest_2.4.12 doctest_2.5.2 catch2_2.13.10 catch2_3.7.1; do
  ./$p --help > $out/$p.help.txt 2>&1 || true
done
for p in gtest_1.12.1 gtest_1.18.0; do
  ./$p --gtest_list_tests --gtest_output=xml:$out/$p.list.xml > $out/$p.list.txt
  ./$p --gtest_color=no --gtest_filter=-Hostile.* > $out/$p.run.txt || true
  ./$p --gtest_color=no --gtest_filter=Plain.Passes:Hostile.ExitsWithZero:Plain.Fails \
    > $out/$p.exits.txt || true
done
for p in doctest_2.4.9 doctest_2.5.2; do
  ./$p --dt-list-test-cases --dt-reporters=xml --dt-out=$out/$p.list.xml
  ./$p --dt-reporters=xml --dt-order-by=file --dt-first=1 --dt-last=7 --dt-out=$out/$p.run.xml \
    > /dev/null 2>&1 || true
  ./$p --dt-reporters=xml --dt-order-by=file --dt-first=8 --dt-last=8 --dt-out=$out/$p.abort.xml \
    > /dev/null 2>&1 || true
  ./$p --dt-reporters=xml --dt-order-by=file --dt-first=9 --dt-last=9 --dt-out=$out/$p.exits.xml \
    > /dev/null 2>&1 || true
done
# Catch2 lists with the number of cases as its exit status.
./catch2_2.13.10 --list-test-names-only --verbosity high > $out/catch2_2.13.10.list.txt || true
./catch2_3.7.1 --list-tests --reporter xml --out $out/catch2_3.7.1.list.xml || true
for p in catch2_2.13.10 catch2_3.7.1; do
  ./$p --reporter xml --out $out/$p.run.xml --order decl '~[hostile]' > /dev/null 2>&1 || true
  ./$p --reporter xml --out $out/$p.exits.xml --order decl 'passes,exits with zero' \
    > /dev/null 2>&1 || true
done
# A program of no test framework: coreutils' ls.
ls --help > $out/not_a_test_program.help.txt
rm -rf $b
