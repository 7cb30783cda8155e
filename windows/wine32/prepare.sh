#!/usr/bin/env bash
# prepare.sh DIR: finds out how this machine can run the 32-bit Wine tests
# and prepares that (route.sh tells how 32-bit x86 programs start here):
#   native     the kernel runs them itself, no binfmt_misc entry taking them;
#   emulated   they run under qemu-i386 through the project's binfmt_misc
#              entry, quorvant-i386: the one there already, or one
#              registered here (needs root) where the kernel refuses them or
#              another entry takes them (ours then takes precedence, as the
#              newest); a preloaded library lets 32-bit Wine map its memory
#              under the emulator;
#   unavailable neither works (not root, no binfmt_misc, no emulator, ...).
# Prints shell assignments for the caller to evaluate:
#   QUORVANT_WINE32=native|emulated|unavailable
#   QUORVANT_WINE32_PRELOAD=...   (the LD_PRELOAD value, when emulated)
#   QUORVANT_WINE32_REASON=...    (why, when not native)
#   QUORVANT_WINE32_CLEANUP=...   (binfmt entry to remove when done, if we made it)
# Everything else goes to standard error. Builds its two small helpers in DIR
# with clang and lld. QUORVANT_WINE32_MODE=native|emulated|unavailable forces
# a mode, to check each path on any machine ("emulated" then emulates even
# where the kernel would run the programs itself).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
source "$here/../../scripts/install-deps.sh"

binfmt=/proc/sys/fs/binfmt_misc
entry=quorvant-i386
wine32_loader=/usr/lib/wine/wine
preload_name=libquorvant_map_hint.so

say() { printf 'QUORVANT_WINE32=%q\n' "$1"; }
unavailable() {
  say unavailable
  printf 'QUORVANT_WINE32_REASON=%q\n' "$1"
  echo "32-bit execution: unavailable: $1" >&2
  exit 0
}

clang_for_i386() { clang --target=i686-linux-gnu -fuse-ld=lld -nostdlib -O2 "$@"; }

clang_for_i386 -static -ffreestanding "$here/probe.c" -o "$dir/probe32"
runs_32bit() { "$dir/probe32" 2>/dev/null; }

# How 32-bit programs start: the probe, and 32-bit Wine's loader where it is
# installed, against the entries in binfmt_misc.
programs=("$dir/probe32")
[ -e "$wine32_loader" ] && programs+=("$wine32_loader")
probe_ran=no
runs_32bit && probe_ran=yes
route=$("$here/route.sh" "$binfmt" "$probe_ran" "${programs[@]}")

mode=${QUORVANT_WINE32_MODE:-}
if [ -z "$mode" ]; then
  if [ "$route" = native ]; then mode=native; else mode=emulated; fi
fi

case "$mode" in
  native)
    say native
    echo "32-bit execution: native" >&2
    exit 0
    ;;
  unavailable) unavailable "forced by QUORVANT_WINE32_MODE" ;;
  emulated) ;;
  *) echo "QUORVANT_WINE32_MODE must be native, emulated or unavailable" >&2; exit 2 ;;
esac

case "$route" in
  ours) reason="this project's binfmt_misc entry $entry was there already" ;;
  foreign*) reason="this machine's binfmt_misc entry ${route#foreign } takes 32-bit x86 programs" ;;
  *) reason="this machine does not run 32-bit x86 programs" ;;
esac
[ -n "${QUORVANT_WINE32_MODE:-}" ] && reason="forced by QUORVANT_WINE32_MODE"

# Removes our emulator entry where this run registered it.
cleanup=""
remove_entry() { if [ -n "$cleanup" ] && [ -e "$cleanup" ]; then echo -1 >"$cleanup"; fi; }

# Emulation through our own entry: the one there, which is left as it is, or
# a new one (root, binfmt_misc, qemu-i386), removed when the caller is done.
if [ "$route" != ours ]; then
  [ "$(id -u)" -eq 0 ] || unavailable "$reason, and registering $entry with binfmt_misc needs root"
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
      unavailable "$reason, and binfmt_misc cannot be mounted here"
  fi
  ensure_packages qemu-user-static || unavailable "$reason, and qemu-user-static cannot be installed"
  qemu=$(command -v qemu-i386-static || true)
  [ -n "$qemu" ] || unavailable "$reason, and qemu-i386-static is missing"

  # i386 ELF executables and shared objects: class 32-bit, little-endian,
  # version 1, any OS ABI, type 2 or 3, machine 3. `F` opens the emulator
  # now, so it is found whatever the program's file system view. Another
  # entry for them stays, behind ours.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf '%s' ":$entry:M::$magic:$mask:$qemu:F" >"$binfmt/register" 2>/dev/null ||
    unavailable "$reason, and registering qemu-i386 with binfmt_misc failed"
  cleanup=$binfmt/$entry
  if [ -z "${QUORVANT_WINE32_MODE:-}" ] && [ "${route%% *}" = foreign ]; then
    reason="$reason; $entry goes before it for this run"
  fi
fi

# The map hint library for 32-bit processes, found through ld.so's $LIB;
# 64-bit processes find an empty library at their own $LIB and stay quiet.
mkdir -p "$dir/lib/i386-linux-gnu" "$dir/lib/x86_64-linux-gnu"
clang_for_i386 -shared -fPIC -ffreestanding "$here/map_hint.c" -o "$dir/lib/i386-linux-gnu/$preload_name"
printf '' | clang -x c -shared -fPIC -nostdlib - -o "$dir/lib/x86_64-linux-gnu/$preload_name"
preload="$dir/\$LIB/$preload_name"

if ! runs_32bit; then
  remove_entry
  unavailable "$reason, and qemu-i386 does not run the probe either"
fi
if [ -x "$wine32_loader" ] && ! LD_PRELOAD=$preload "$wine32_loader" --version >/dev/null 2>&1; then
  remove_entry
  unavailable "$reason, and 32-bit Wine does not start under qemu-i386"
fi

say emulated
printf 'QUORVANT_WINE32_PRELOAD=%q\n' "$preload"
printf 'QUORVANT_WINE32_REASON=%q\n' "$reason"
printf 'QUORVANT_WINE32_CLEANUP=%q\n' "$cleanup"
echo "32-bit execution: emulated through $entry ($reason)" >&2
