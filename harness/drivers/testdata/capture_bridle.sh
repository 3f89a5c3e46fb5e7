#!/bin/sh
# Captures the texts of Bridle's own programs in this folder: the programs of
# tests/frameworks/ as this tree builds them (bridle_program, a program of
# BRIDLE_CASE cases, and adopted_program, a GoogleTest suite built against the
# adoption), run from the tree's root so that source positions read
# tests/frameworks/NAME.cpp. Arguments: the build's bin folder and this
# folder. Rerun it only when Bridle's own texts change; the tests read what it
# wrote.
set -eu
bin=$1
out=$2
export HARNESS_DEV_BUILD=1
for p in bridle_program adopted_program; do
  (cd $bin && ./$p --help > $out/$p.help.txt 2>&1) || true
done
$bin/bridle_program -Z unstable-options --list --format=json > $out/bridle_program.list.json
$bin/bridle_program -Z unstable-options --format=json --test-threads=1 \
  > $out/bridle_program.run.json || true
$bin/adopted_program --bridle_unstable_options --bridle_list --bridle_format=json \
  > $out/adopted_program.list.json
$bin/adopted_program --bridle_unstable_options --bridle_format=json --bridle_test_threads=1 \
  > $out/adopted_program.run.json || true
