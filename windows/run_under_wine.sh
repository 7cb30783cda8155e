#!/bin/sh
# Runs a Windows program under Wine for CTest:
#   run_under_wine.sh PREFIX ARCH PROGRAM ARGS...
# ARCH is i686 (a 32-bit program) or x86_64 (a 64-bit one, and Wine's own
# programs such as wineboot). The Wine prefix is PREFIX, a 64-bit prefix made
# with the 64-bit loader, so that Wine's services always run natively.
#
# Exits with 77, which CTest reports as skipped, when Wine is not installed
# (unless QUORVANT_REQUIRE_WINE is set: then that is a failure), and for a
# 32-bit program when this machine cannot run 32-bit code. How it runs
# 32-bit code comes from windows/wine32/prepare.sh through the environment
# (QUORVANT_WINE32=native|emulated|unavailable, QUORVANT_WINE32_PRELOAD,
# QUORVANT_WINE32_REASON); without it, 32-bit Wine's loader is asked.
set -eu
prefix=$1
arch=$2
shift 2

skip() {
  echo "skipped: $1"
  exit 77
}

# A missing part of Wine: a failure when Wine is required, else a skip.
missing() {
  if [ -n "${QUORVANT_REQUIRE_WINE:-}" ]; then
    echo "Wine is required (QUORVANT_REQUIRE_WINE): $1" >&2
    exit 1
  fi
  skip "$1"
}

wine64=""
for candidate in /usr/lib/wine/wine64 wine64; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine64=$(command -v "$candidate")
    break
  fi
done
[ -n "$wine64" ] || missing "Wine (64-bit loader) is not installed"

loader=$wine64
if [ "$arch" = i686 ]; then
  loader=/usr/lib/wine/wine
  [ -x "$loader" ] || missing "32-bit Wine (wine32) is not installed"
fi

case "${QUORVANT_WINE32:-}" in
  unavailable)
    [ "$arch" = i686 ] && skip "32-bit code cannot run here: ${QUORVANT_WINE32_REASON:-no reason given}"
    ;;
  emulated)
    LD_PRELOAD=${QUORVANT_WINE32_PRELOAD:?emulated 32-bit execution needs QUORVANT_WINE32_PRELOAD}
    export LD_PRELOAD
    ;;
  native) ;;
  "")
    if [ "$arch" = i686 ] && ! "$loader" --version >/dev/null 2>&1; then
      skip "32-bit Wine's loader does not start on this machine (scripts/test.sh sets up emulation)"
    fi
    ;;
  *)
    echo "QUORVANT_WINE32 must be native, emulated or unavailable" >&2
    exit 2
    ;;
esac

mkdir -p "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd) # Wine takes an absolute path only
WINEARCH=win64
WINEDEBUG=-all
# No prompts to install Mono or Gecko: the programs need neither.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
exec "$loader" "$@"
