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

# folder NAME: a combination's scratch folder (its log and failure mark
# beside it).
folder() { echo "$root/${1//,/+}"; }

# configure NAME ARGS...: configures one combination in its scratch folder;
# on failure, leaves a .failed mark beside its log.
configure() {
  local dir
  dir=$(folder "$1")
  shift
  rm -rf "$dir" "$dir.failed"
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir.log" 2>&1 || touch "$dir.failed"
  rm -rf "$dir"
}

# Configuring is mostly one process waiting on the compiler's checks: as many
# at once as there are cores.
at_once=$(nproc 2>/dev/null || echo 2)
names=()
for fuzz in OFF ON; do
  for sanitize in "" address,undefined thread; do
    for tests in ON OFF; do
      for benchmarks in ON OFF; do
        for dll in ON OFF; do
          name="fuzz-${fuzz}_sanitize-${sanitize:-none}_tests-${tests}_bench-${benchmarks}_dll-${dll}"
          compiler=()
          [ "$fuzz" = ON ] && compiler=(-DCMAKE_CXX_COMPILER=clang++)
          while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
          configure "$name" "${compiler[@]}" -DQUORVANT_FUZZ="$fuzz" \
            -DQUORVANT_SANITIZE="$sanitize" -DQUORVANT_TESTS="$tests" \
            -DQUORVANT_BENCHMARKS="$benchmarks" -DQUORVANT_WINDOWS_DLL="$dll" &
          names+=("$name")
        done
      done
    done
  done
done
wait

failures=0
for name in "${names[@]}"; do
  dir=$(folder "$name")
  if [ -e "$dir.failed" ]; then
    echo "configuration fails: $name (log: $dir.log)" >&2
    tail -n 20 "$dir.log" >&2
    failures=$((failures + 1))
  fi
done
echo "${#names[@]} configurations, $failures failed"
[ "$failures" -eq 0 ]
