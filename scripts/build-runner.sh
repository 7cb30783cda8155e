# Sourced by the scripts (after install-deps.sh): builds the plugin and the
# runner `quorvant` as a user's build, Release without tests or benchmarks,
# into ${QUORVANT_BUILD_DIR:-build/run}, and sets `runner` to the program.

build_runner() {
  ensure_build_tools
  local build=${QUORVANT_BUILD_DIR:-build/run}
  local jobs=${QUORVANT_JOBS:-$(nproc)}
  mkdir -p "$build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVANT_TESTS=OFF -DQUORVANT_BENCHMARKS=OFF > "$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; return 1; }
  cmake --build "$build" -j "$jobs" --target quorvant_runner
  runner="$build/quorvant"
}
