#!/usr/bin/env bash
# The test command (CI runs it through .ci/run): builds everything and runs
# every test, stage by stage, printing each stage's wall time:
#   the release build and its tests (the Windows DLLs under Wine: 64-bit
#   programs always, 32-bit ones natively, under emulation or skipped, as
#   this machine allows;
#   the layout of every C++ file against .clang-format);
#   the release's artefacts, made twice alike from HEAD, installed and run;
#   the same tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   the aarch64 cross build and, under qemu-aarch64 emulation, the tests
#   that add coverage there (skipped, saying why, where emulation cannot run);
#   bounded fuzzing under ASan + UBSan; the concurrency tests under
#   ThreadSanitizer; every documented combination of build options.
# Installs the Debian packages it needs when they are missing.
# `scripts/test.sh aarch64` runs the aarch64 stage alone.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh

only=""
case "${1:-}" in
  "") ;;
  aarch64) only=aarch64 ;;
  *)
    echo "usage: scripts/test.sh [aarch64]" >&2
    exit 2
    ;;
esac

jobs=$(nproc)
started=$SECONDS
summary=()

# stage NAME COMMAND...: runs one stage and reports its wall time.
stage() {
  local name=$1 begun=$SECONDS
  shift
  echo
  echo "== $name"
  "$@"
  local took=$((SECONDS - begun))
  summary+=("$(printf '%5ds  %s' "$took" "$name")")
  echo "== $name: ${took}s"
}

install_packages() {
  ensure_build_tools
  ensure_packages libgtest-dev libbenchmark-dev
  ensure_packages clang-format # the layout check (format.clang_format)
  # The checks of the DLLs' version resources and of the release, and the
  # virtual environment its wheel is installed into.
  ensure_packages python3 python3-venv
  # Quorvant.dll: clang, lld-link, llvm-dlltool and llvm-readobj; Wine for
  # both loaders (32-bit Wine comes from the i386 architecture).
  ensure_packages clang lld llvm
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    unset QUORVANT_APT_UPDATED # the package lists must now include i386
  fi
  ensure_packages wine wine64 wine32:i386
  # The VapourSynth tests built for 64-bit Windows, against the x64 DLL.
  ensure_packages g++-mingw-w64-x86-64-posix
  # The runner's FfmpegInterop tests pipe Y4M through ffmpeg both ways.
  ensure_packages ffmpeg
  # libFuzzer and the sanitizer runtimes for clang.
  ensure_packages "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
  ensure_aarch64_build_tools
}

install_aarch64_packages() {
  ensure_build_tools
  ensure_aarch64_build_tools
}

# How 32-bit Windows programs run here: natively, under qemu-i386, or not
# at all (then their tests are skipped, saying why).
wine32_line=""
prepare_32bit() {
  local assignments
  assignments=$(windows/wine32/prepare.sh build/wine32)
  eval "$assignments"
  export QUORVANT_WINE32 QUORVANT_WINE32_PRELOAD QUORVANT_WINE32_REASON
  case "$QUORVANT_WINE32" in
    native) wine32_line="32-bit Windows DLL: built, checked statically and run under Wine natively" ;;
    emulated) wine32_line="32-bit Windows DLL: built, checked statically and run under Wine with qemu-i386 emulation ($QUORVANT_WINE32_REASON)" ;;
    unavailable) wine32_line="32-bit Windows DLL: built and checked statically but NOT run: $QUORVANT_WINE32_REASON" ;;
  esac
  echo "$wine32_line"
}
QUORVANT_WINE32=""
QUORVANT_WINE32_PRELOAD=""
QUORVANT_WINE32_REASON=""
QUORVANT_WINE32_CLEANUP=""
QUORVANT_AARCH64_CLEANUP=""
# The emulator entries are ours only for this run.
remove_emulator_entries() {
  local entry
  for entry in "$QUORVANT_WINE32_CLEANUP" "$QUORVANT_AARCH64_CLEANUP"; do
    if [ -n "$entry" ] && [ -e "$entry" ]; then echo -1 >"$entry"; fi
  done
}
trap remove_emulator_entries EXIT

export QUORVANT_REQUIRE_WINE=1   # Wine tests must run, not skip for want of Wine
export QUORVANT_REQUIRE_FFMPEG=1 # the ffmpeg tests must run, not skip

release() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build build/release -j "$jobs"
  ctest --test-dir build/release --output-on-failure -j "$jobs"
}

# The release's artefacts of this machine's architecture and of Windows,
# made twice from the commit at HEAD in two folders and compared byte for
# byte, then installed as users install them and run with the release
# build's test programs (tests/release/install_test.sh). `scripts/release.sh
# --check` compares all of them, aarch64's too.
release_artefacts() {
  scripts/release.sh --check --only windows,linux-x86_64 --out build/release-artefacts
  tests/release/install_test.sh build/release-artefacts build/release
}

# The aarch64 build, once (no sanitizer, no fuzzing, no Windows DLLs), and
# under qemu-aarch64 the tests that add coverage there
# (tests/emulated_tests.cmake): how this machine runs aarch64 programs comes
# from aarch64/prepare.sh, and what it cannot run is skipped, saying why.
aarch64_line=""
aarch64_tests() {
  local assignments
  assignments=$(aarch64/prepare.sh)
  eval "$assignments"
  export QUORVANT_AARCH64 QUORVANT_AARCH64_REASON
  cmake -S . -B build/aarch64 -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=aarch64/toolchain.cmake -DQUORVANT_WINDOWS_DLL=OFF
  cmake --build build/aarch64 -j "$jobs"
  ctest --test-dir build/aarch64 --output-on-failure -j "$jobs"
  case "$QUORVANT_AARCH64" in
    emulated) aarch64_line="aarch64: library, runner, tests and benchmark built; the tests run under qemu-aarch64 user-mode emulation, the benchmark only briefly (its times mean nothing there)" ;;
    direct) aarch64_line="aarch64: built and its tests run under qemu-aarch64, but NOT those that start aarch64 programs (the runner's): $QUORVANT_AARCH64_REASON" ;;
    unavailable) aarch64_line="aarch64: built but its tests NOT run: $QUORVANT_AARCH64_REASON" ;;
  esac
  echo "$aarch64_line"
}
QUORVANT_AARCH64=""
QUORVANT_AARCH64_REASON=""

# The sanitizer builds compile at -O1 with line tables only: the checks are
# the same, stack traces still name the lines, and the build takes less than
# half the time of -O2 -g.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

address_sanitizer() {
  cmake -S . -B build/asan -G Ninja "${sanitizer_flags[@]}" \
    -DQUORVANT_SANITIZE=address,undefined -DQUORVANT_BENCHMARKS=OFF
  cmake --build build/asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"
}

# Each fuzz target for QUORVANT_FUZZ_SECONDS (default 60) of wall time, from
# a copy of its corpus. The three targets run at once, sharing the cores,
# so the stage takes one target's time whatever the number of cores.
fuzzing() {
  CXX=clang++ cmake -S . -B build/fuzz -G Ninja "${sanitizer_flags[@]}" \
    -DQUORVANT_FUZZ=ON -DQUORVANT_SANITIZE=address,undefined \
    -DQUORVANT_TESTS=OFF -DQUORVANT_BENCHMARKS=OFF \
    -DQUORVANT_FUZZ_SECONDS="${QUORVANT_FUZZ_SECONDS:-60}"
  cmake --build build/fuzz -j "$jobs"
  ctest --test-dir build/fuzz/fuzz -L fuzz --no-tests=error --output-on-failure -j 3
}

# Threads asking filters for frames at once: the tests labelled concurrency,
# whose programs alone are built (the others' tests show up as *_NOT_BUILT,
# unlabelled, and do not run).
thread_sanitizer() {
  cmake -S . -B build/tsan -G Ninja "${sanitizer_flags[@]}" \
    -DQUORVANT_SANITIZE=thread -DQUORVANT_BENCHMARKS=OFF
  cmake --build build/tsan -j "$jobs" --target concurrency_test_programs
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build/tsan -L concurrency --no-tests=error --output-on-failure -j "$jobs"
}

# Every combination of options configures; the one compiler setting not
# built above, fuzzing on alone (clang, no sanitizer, tests and benchmarks
# on), builds and its fuzz targets run briefly (a fuzzing build leaves the
# Windows DLLs to the release stage).
configurations() {
  scripts/check-configurations.sh build/configurations
  CXX=clang++ cmake -S . -B build/fuzz-only -G Ninja -DQUORVANT_FUZZ=ON -DQUORVANT_FUZZ_SECONDS=5
  cmake --build build/fuzz-only -j "$jobs"
  ctest --test-dir build/fuzz-only/fuzz -L fuzz --no-tests=error --output-on-failure -j "$jobs"
}

if [ "$only" = aarch64 ]; then
  stage "packages for aarch64" install_aarch64_packages
  stage "aarch64 cross build, tests under emulation" aarch64_tests
  echo
  echo "== the aarch64 stage passed in $((SECONDS - started))s"
  printf '%s\n' "${summary[@]}"
  echo "$aarch64_line"
  exit 0
fi

stage "packages" install_packages
stage "32-bit execution for Wine" prepare_32bit
stage "release build and tests" release
stage "release artefacts: made twice alike, installed and run" release_artefacts
stage "aarch64 cross build, tests under emulation" aarch64_tests
stage "AddressSanitizer + UndefinedBehaviorSanitizer" address_sanitizer
stage "fuzzing with libFuzzer (clang), ASan + UBSan" fuzzing
stage "ThreadSanitizer: concurrency tests" thread_sanitizer
stage "build configurations" configurations

echo
echo "== all tests passed in $((SECONDS - started))s"
printf '%s\n' "${summary[@]}"
echo "$wine32_line"
# The 64-bit runs need no 32-bit execution and may not skip (QUORVANT_REQUIRE_WINE).
echo "64-bit Windows DLL: built, checked statically and run under 64-bit Wine"
echo "$aarch64_line"
