#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them: every kernel's plane function
# in each instruction set and in its scalar form, a copy of as many bytes, and
# whole-filter GetFrame through the embedded host; the 16-bit kernels and
# their copy, and 16-bit GetFrame through the C entry against the host's copy
# of as many bytes, at 1920x1080 and 3840x2160; then prints the ratio
# summary. Then times the runner in a pipe against cat and against a file.
# Each benchmark runs 5 times, interleaved at random with the others, and the
# fastest repetition counts. Extra arguments go to Google
# Benchmark, e.g. --benchmark_filter=1920x1080 or --benchmark_repetitions=9.
# Last, where 64-bit Wine and the Windows toolchain are installed, the x64
# Quorvant.dll's own kernel forms against a copy of as many bytes, under
# Wine, with the machine's load at the time.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh

ensure_build_tools
ensure_packages libbenchmark-dev libgtest-dev

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench -j 2 --target quorvant_bench quorvant_runner_bench
build/bench/bench/quorvant_bench --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 "$@"
# The runner as a pipe stage, whole processes at 1080p (writes 933 MB to $TMPDIR).
build/bench/bench/quorvant_runner_bench --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true "$@"

if { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null; } &&
  cmake --build build/bench --target help | grep '^quorvant_windows_x86_64:' >/dev/null; then
  cmake --build build/bench -j 2 --target quorvant_windows_x86_64 >/dev/null
  echo
  echo "x64 Quorvant.dll under 64-bit Wine; load:$(uptime | sed 's/.*load average//')"
  windows/run_under_wine.sh build/bench/wine-prefix x86_64 build/bench/windows-x86_64/kernel_timing.exe
fi
