#!/usr/bin/env bash
# prepare.sh DIR: finds out how this machine can run the 32-bit Wine tests
# and prepares that, in this order:
#   native     the kernel runs 32-bit x86 programs itself;
#   emulated   it refuses them, so qemu-i386 is registered for them with
#              binfmt_misc (needs root) and a preloaded library lets 32-bit
#              Wine map its memory under the emulator;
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

# Removes our emulator entry, when there is one.
remove_entry() { if [ -e "$binfmt/$entry" ]; then echo -1 >"$binfmt/$entry"; fi; }

# Our own emulator entry, left over from an interrupted run, must not make a
# machine that refuses 32-bit code look like one that runs it.
remove_entry

clang_for_i386 -static -ffreestanding "$here/probe.c" -o "$dir/probe32"
runs_32bit() { "$dir/probe32" 2>/dev/null; }

mode=${QUORVANT_WINE32_MODE:-}
if [ -z "$mode" ]; then
  if runs_32bit; then mode=native; else mode=emulated; fi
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

reason="this machine does not run 32-bit x86 programs"
[ -n "${QUORVANT_WINE32_MODE:-}" ] && reason="forced by QUORVANT_WINE32_MODE"

# Emulation: root, binfmt_misc, qemu-i386.
[ "$(id -u)" -eq 0 ] || unavailable "$reason, and emulating them needs root (binfmt_misc)"
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null ||
    unavailable "$reason, and binfmt_misc cannot be mounted here"
fi
ensure_packages qemu-user-static || unavailable "$reason, and qemu-user-static cannot be installed"
qemu=$(command -v qemu-i386-static || true)
[ -n "$qemu" ] || unavailable "$reason, and qemu-i386-static is missing"

# i386 ELF executables and shared objects: class 32-bit, little-endian,
# version 1, any OS ABI, type 2 or 3, machine 3. `F` opens the emulator now,
# so it is found whatever the program's file system view.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf '%s' ":$entry:M::$magic:$mask:$qemu:F" >"$binfmt/register" 2>/dev/null ||
  unavailable "$reason, and registering qemu-i386 with binfmt_misc failed"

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
printf 'QUORVANT_WINE32_CLEANUP=%q\n' "$binfmt/$entry"
echo "32-bit execution: emulated with $qemu ($reason)" >&2
