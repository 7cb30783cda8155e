#!/usr/bin/env bash
# route.sh against fake binfmt_misc folders: each case lays out a folder as
# the kernel shows it, runs route.sh over it with a 32-bit program header and
# the probe's outcome, and compares the line it prints. Never touches the
# machine's own binfmt_misc.
set -euo pipefail
route=$(dirname "$0")/route.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The first bytes of a 32-bit x86 Linux executable (class 32-bit,
# little-endian, version 1, OS ABI 0, type 2, machine 3), as the probe's.
program=$scratch/program32
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' >"$program"

i386_magic=7f454c4601010100000000000000000002000300
i386_mask=ffffffffffffff00fffffffffffffffffeffffff

# entry FOLDER NAME KIND: one entry as the kernel prints it.
entry() {
  local file=$1/$2 state=enabled magic=$i386_magic mask=$i386_mask
  case "$3" in
    i386) ;;
    i386-disabled) state=disabled ;;
    # OS ABI 3 (Linux) at byte 7, checked: not this program.
    i386-linux-abi) magic=${i386_magic:0:14}03${i386_magic:16} mask=ff${i386_mask:2:12}ff${i386_mask:16} ;;
    # The same byte 3 but masked out, and no mask for the rest: this program.
    i386-any-abi) magic=${i386_magic:0:14}03${i386_magic:16} mask=ffffffffffffff00ffffffffffffffffffffffff ;;
    aarch64) magic=7f454c460201010000000000000000000200b700 ;;
    jar)
      printf 'enabled\ninterpreter /usr/bin/jexec\nflags: \nextension .jar\n' >"$file"
      return
      ;;
  esac
  printf '%s\ninterpreter /usr/bin/qemu-static\nflags: F\noffset 0\nmagic %s\nmask %s\n' \
    "$state" "$magic" "$mask" >"$file"
}

# Expected line | whether the probe ran | the folder: "unmounted", "off"
# (binfmt_misc disabled) and NAME=KIND entries.
cases='
native            | yes | qemu-aarch64=aarch64 jar=jar
native            | yes | unmounted
none              | no  | unmounted
none              | no  |
foreign qemu-i386 | yes | qemu-i386=i386 qemu-aarch64=aarch64
foreign qemu-i386 | no  | qemu-i386=i386
foreign qemu-i386 | yes | qemu-i386=i386-any-abi
native            | yes | qemu-i386=i386-linux-abi
native            | yes | qemu-i386=i386-disabled
native            | yes | off qemu-i386=i386
ours              | yes | quorvant-i386=i386
ours              | yes | qemu-i386=i386 quorvant-i386=i386
foreign qemu-i386 | yes | qemu-i386=i386 quorvant-i386=i386-disabled
'

failures=0
count=0
while IFS='|' read -r expected probe_ran folder; do
  # Without the padding of the columns.
  read -r expected <<<"$expected"
  read -r probe_ran <<<"$probe_ran"
  read -r folder <<<"$folder"
  [ -n "$expected" ] || continue
  count=$((count + 1))
  binfmt=$scratch/binfmt$count
  mkdir "$binfmt"
  status=enabled
  for word in $folder; do
    case "$word" in
      unmounted | off) ;;
      *) entry "$binfmt" "${word%%=*}" "${word#*=}" ;;
    esac
  done
  case " $folder " in *" off "*) status=disabled ;; esac
  case " $folder " in
    *" unmounted "*) ;;
    *)
      : >"$binfmt/register"
      echo "$status" >"$binfmt/status"
      ;;
  esac
  got=$("$route" "$binfmt" "$probe_ran" "$program")
  if [ "$got" != "$expected" ]; then
    echo "FAILED: probe ran: $probe_ran, folder: [$folder]: got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
done <<<"$cases"

echo "$((count - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
