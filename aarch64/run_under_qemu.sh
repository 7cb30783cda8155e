#!/bin/sh
# Runs an aarch64 program for CTest, the cross build's emulator
# (CMAKE_CROSSCOMPILING_EMULATOR of aarch64/toolchain.cmake):
#   run_under_qemu.sh [--starts-programs] PROGRAM ARGS...
# under qemu-aarch64 (Debian's qemu-user-static), with the arm64 loader and
# libraries of the multiarch packages. --starts-programs marks a test whose
# program starts aarch64 programs itself (the runner's tests start the
# runner): those run only where the kernel hands aarch64 programs to qemu
# (binfmt_misc, which aarch64/prepare.sh registers).
#
# Exits with 77, which CTest reports as skipped, saying why, where this
# machine cannot run the program. QUORVANT_AARCH64 (from aarch64/prepare.sh,
# through scripts/test.sh) says what it found: emulated, direct (no
# binfmt_misc) or unavailable, with QUORVANT_AARCH64_REASON; without it the
# same checks are made here.
set -eu

skip() {
  echo "skipped: $1"
  exit 77
}

starts_programs=""
if [ "${1:-}" = --starts-programs ]; then
  starts_programs=1
  shift
fi

loader=/lib/ld-linux-aarch64.so.1
case "${QUORVANT_AARCH64:-}" in
  unavailable) skip "aarch64 programs cannot run here: ${QUORVANT_AARCH64_REASON:-no reason given}" ;;
  direct | emulated | "") ;;
  *)
    echo "QUORVANT_AARCH64 must be emulated, direct or unavailable" >&2
    exit 2
    ;;
esac

qemu=$(command -v qemu-aarch64-static || command -v qemu-aarch64 || true)
[ -n "$qemu" ] || skip "qemu-aarch64 is not installed (Debian package qemu-user-static)"
[ -e "$loader" ] || skip "the arm64 C library is not installed (Debian package libc6:arm64)"
# The loader is itself a program: it shows that qemu runs aarch64 code here.
if ! failure=$("$qemu" "$loader" --version 2>&1 >/dev/null); then
  skip "qemu-aarch64 does not run aarch64 programs here: $failure"
fi

if [ -n "$starts_programs" ]; then
  if [ "${QUORVANT_AARCH64:-}" = direct ] || ! "$loader" --version >/dev/null 2>&1; then
    skip "the test starts aarch64 programs, and this kernel does not hand them to qemu: ${QUORVANT_AARCH64_REASON:-binfmt_misc has no entry for them (aarch64/prepare.sh makes one, as root)}"
  fi
fi

exec "$qemu" "$@"
