#!/usr/bin/env bash
# route.sh BINFMT_DIR PROBE_RAN PROGRAM...: how this machine starts 32-bit
# x86 programs, and so what the 32-bit Wine tests need. Prints one line:
#   native        no binfmt_misc entry takes them and the probe ran: the
#                 kernel runs them itself;
#   ours          the project's own entry (quorvant-i386) takes them:
#                 emulated, through that entry as it is;
#   foreign NAME  another entry takes them (qemu-i386 registered by something
#                 else): emulated, but without what the project's entry comes
#                 with, so the project's entry must be registered over it;
#   none          no entry takes them and the probe did not run: only the
#                 project's entry can run them.
# BINFMT_DIR is binfmt_misc's folder (/proc/sys/fs/binfmt_misc; a fake one in
# the tests), PROBE_RAN is yes or no (whether windows/wine32/probe.c's program
# ran), and each PROGRAM a 32-bit program whose first bytes the entries'
# magic is matched against, as the kernel matches them.
#
# What the kernel does, as seen on Linux 6.18 in a binfmt_misc instance of
# a user namespace's own: binfmt_misc comes before the kernel's own ELF
# loaders, so a matching entry takes a program even where the processor
# could run it; entries are tried newest first (a new one goes to the head
# of the list); disabled entries, and all of them while binfmt_misc's
# `status` says disabled, take nothing. The folder does not show the order,
# so where the project's entry and another both match, the project's is
# taken to win: it is only ever registered over what is there already.
set -euo pipefail
binfmt=$1
probe_ran=$2
shift 2
own_entry=quorvant-i386

# The first 256 bytes of a file as hex, two digits a byte: all that the
# kernel reads before choosing, and so all that an entry's magic may reach.
header_hex() { od -An -v -tx1 -N256 "$1" | tr -d ' \n'; }

# entry_matches ENTRY HEADER: whether the enabled magic entry ENTRY takes a
# program starting with HEADER. Entries by file name extension take none of
# the programs asked about, which have none.
entry_matches() {
  local state="" offset=0 magic="" mask="" key value
  {
    read -r state
    while read -r key value; do
      case "$key" in
        offset) offset=$value ;;
        magic) magic=$value ;;
        mask) mask=$value ;;
      esac
    done
  } <"$1"
  [ "$state" = enabled ] && [ -n "$magic" ] || return 1
  local header=$2 i byte want keep
  for ((i = 0; i < ${#magic}; i += 2)); do
    byte=${header:$((2 * offset + i)):2}
    [ -n "$byte" ] || return 1
    want=${magic:i:2}
    keep=${mask:i:2}
    [ $(((16#$byte ^ 16#$want) & 16#${keep:-ff})) -eq 0 ] || return 1
  done
}

# The entries that take any of the programs (none where binfmt_misc is not
# mounted or is disabled).
taking=()
if [ -e "$binfmt/status" ] && [ "$(cat "$binfmt/status")" = enabled ]; then
  for program in "$@"; do
    header=$(header_hex "$program")
    for path in "$binfmt"/*; do
      [ -f "$path" ] || continue
      case "${path##*/}" in register | status) continue ;; esac
      entry_matches "$path" "$header" && taking+=("${path##*/}")
    done
  done
fi

if [ ${#taking[@]} -eq 0 ]; then
  if [ "$probe_ran" = yes ]; then echo native; else echo none; fi
  exit 0
fi
for name in "${taking[@]}"; do
  if [ "$name" = "$own_entry" ]; then
    echo ours
    exit 0
  fi
done
echo "foreign ${taking[0]}"
