#!/usr/bin/env bash
# prepare.sh: finds out how this machine can run the aarch64 build's
# programs and prepares that, in this order:
#   emulated     qemu-aarch64 runs them, and the kernel hands aarch64
#                programs to it (binfmt_misc: an entry that was there, or
#                one registered here, which needs root), so that programs
#                the tests start (the runner) run too;
#   direct       qemu-aarch64 runs them when CTest starts them through it,
#                but the kernel does not: the tests that start aarch64
#                programs themselves are skipped;
#   unavailable  qemu-aarch64 does not run them: every test of the aarch64
#                build is skipped.
# Prints shell assignments for the caller to evaluate:
#   QUORVANT_AARCH64=emulated|direct|unavailable
#   QUORVANT_AARCH64_REASON=...    (why, when not emulated)
#   QUORVANT_AARCH64_CLEANUP=...   (binfmt entry to remove when done, if we made it)
# Everything else goes to standard error. Needs the packages of
# ensure_aarch64_build_tools (scripts/install-deps.sh).
# QUORVANT_AARCH64_MODE=emulated|direct|unavailable forces a mode, to check
# each path on any machine.
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
entry=quorvant-aarch64
# The arm64 loader, a program itself: what qemu and the kernel are asked to run.
loader=/lib/ld-linux-aarch64.so.1

say() {
  printf 'QUORVANT_AARCH64=%q\n' "$1"
  [ -z "${2:-}" ] || printf 'QUORVANT_AARCH64_REASON=%q\n' "$2"
  echo "aarch64 execution: $1${2:+: $2}" >&2
}

# Removes our binfmt entry, when there is one: one left over from an
# interrupted run must not make this machine look as if it had its own.
remove_entry() { if [ -e "$binfmt/$entry" ]; then echo -1 >"$binfmt/$entry"; fi; }
remove_entry

qemu=$(command -v qemu-aarch64-static || true)
mode=${QUORVANT_AARCH64_MODE:-}
case "$mode" in
  unavailable)
    say unavailable "forced by QUORVANT_AARCH64_MODE"
    exit 0
    ;;
  direct | emulated | "") ;;
  *)
    echo "QUORVANT_AARCH64_MODE must be emulated, direct or unavailable" >&2
    exit 2
    ;;
esac

if [ -z "$qemu" ]; then
  say unavailable "qemu-aarch64-static is not installed (Debian package qemu-user-static)"
  exit 0
fi
if [ ! -e "$loader" ]; then
  say unavailable "the arm64 C library is not installed (Debian package libc6:arm64)"
  exit 0
fi
if ! failure=$("$qemu" "$loader" --version 2>&1 >/dev/null); then
  say unavailable "qemu-aarch64 does not run aarch64 programs here: $failure"
  exit 0
fi
if [ "$mode" = direct ]; then
  say direct "forced by QUORVANT_AARCH64_MODE"
  exit 0
fi

runs_directly() { "$loader" --version >/dev/null 2>&1; }
if runs_directly; then
  say emulated
  exit 0
fi

# Our own entry: aarch64 ELF executables and shared objects (class 64-bit,
# little-endian, version 1, any OS ABI, type 2 or 3, machine 183). `F` opens
# the emulator now, so it is found whatever the program's file system view.
direct() {
  say direct "$1"
  exit 0
}
[ "$(id -u)" -eq 0 ] || direct "registering qemu-aarch64 with binfmt_misc needs root"
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || direct "binfmt_misc cannot be mounted here"
fi
magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
printf '%s' ":$entry:M::$magic:$mask:$qemu:F" >"$binfmt/register" 2>/dev/null ||
  direct "registering qemu-aarch64 with binfmt_misc failed"
if ! runs_directly; then
  remove_entry
  direct "the kernel does not start aarch64 programs through binfmt_misc"
fi
say emulated
printf 'QUORVANT_AARCH64_CLEANUP=%q\n' "$binfmt/$entry"
