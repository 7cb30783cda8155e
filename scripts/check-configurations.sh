#!/usr/bin/env bash
# check-configurations.sh DIR: configures every combination of the build
# options that the README names (QUORVANT_TESTS, QUORVANT_BENCHMARKS and
# QUORVANT_WINDOWS_DLL on and off, QUORVANT_SANITIZE empty,
# address,undefined and thread, QUORVANT_FUZZ off with the default compiler
# and on with clang), each in a scratch folder under DIR.
#
# The options only add or leave out whole targets, and the configure step
# refuses a target that links one of ours that a combination leaves out
# (cmake/CheckTargetReferences.cmake), so a combination that configures
# builds once its compiler and flags build: the test command builds each
# distinct compiler and sanitizer setting, in full except ThreadSanitizer's,
# of which it builds the library, the runner and the concurrency tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$1
mkdir -p "$root"

failures=0
count=0
for fuzz in OFF ON; do
  for sanitize in "" address,undefined thread; do
    for tests in ON OFF; do
      for benchmarks in ON OFF; do
        for dll in ON OFF; do
          name="fuzz-${fuzz}_sanitize-${sanitize:-none}_tests-${tests}_bench-${benchmarks}_dll-${dll}"
          compiler=()
          [ "$fuzz" = ON ] && compiler=(-DCMAKE_CXX_COMPILER=clang++)
          dir="$root/${name//,/+}"
          rm -rf "$dir"
          count=$((count + 1))
          if ! cmake -S . -B "$dir" -G Ninja "${compiler[@]}" -DQUORVANT_FUZZ="$fuzz" \
            -DQUORVANT_SANITIZE="$sanitize" -DQUORVANT_TESTS="$tests" \
            -DQUORVANT_BENCHMARKS="$benchmarks" -DQUORVANT_WINDOWS_DLL="$dll" \
            >"$dir.log" 2>&1; then
            echo "configuration fails: $name (log: $dir.log)" >&2
            tail -n 20 "$dir.log" >&2
            failures=$((failures + 1))
          fi
          rm -rf "$dir"
        done
      done
    done
  done
done
echo "$count configurations, $failures failed"
[ "$failures" -eq 0 ]
