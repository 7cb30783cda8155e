#!/usr/bin/env bash
# Runs scripts/docs.sh with the built runner into a scratch folder and checks
# the pictures against the pages that show them (docs/*.md and the README):
# every picture a page links is made (a PNG) and committed, and the script
# makes, and docs/images holds, no picture that no page links. The bytes are
# not compared: another ffmpeg may encode them otherwise. The docs folder
# stays small.
#   pictures_test.sh RUNNER
# Exits with 77 (skipped) without ffmpeg, unless QUORVANT_REQUIRE_FFMPEG=1.
set -euo pipefail
runner=$(realpath "$1")
cd "$(dirname "$0")/../.."

if ! command -v ffmpeg >/dev/null 2>&1; then
  echo "ffmpeg is not installed"
  [ "${QUORVANT_REQUIRE_FFMPEG:-}" = 1 ] && exit 1
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QUORVANT_RUNNER=$runner scripts/docs.sh "$scratch/images"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The pictures the pages link, by file name: each ![...](path) resolved from
# its page's folder must lie in docs/images.
linked=()
for page in README.md docs/*.md; do
  while IFS= read -r path; do
    resolved=$(realpath -m --relative-to=. "$(dirname "$page")/$path")
    [ "$(dirname "$resolved")" = docs/images ] ||
      fail "$page links $path, which is not in docs/images"
    linked+=("$(basename "$resolved")")
  done < <(grep -o '!\[[^]]*\]([^)]*)' "$page" | sed 's/.*](\([^)]*\))/\1/')
done
[ ${#linked[@]} -gt 0 ] || fail "no page links a picture"

for name in "${linked[@]}"; do
  made="$scratch/images/$name"
  if [ ! -f "$made" ]; then
    fail "scripts/docs.sh does not make $name"
  elif [ "$(head -c 8 "$made" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    fail "$name is not a PNG"
  fi
  [ -f "docs/images/$name" ] || fail "$name is linked but not in docs/images"
done

is_linked() {
  local name
  for name in "${linked[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}
for made in "$scratch"/images/* docs/images/*; do
  [ -e "$made" ] || continue
  is_linked "$(basename "$made")" || fail "$made is linked by no page"
done

# Well under a megabyte, pictures included.
size=$(du -sb docs | cut -f1)
[ "$size" -le 512000 ] || fail "docs/ holds $size bytes, more than 500 kB"

[ "$failures" -eq 0 ] || exit 1
echo "${#linked[@]} pictures linked, made and committed; docs/ holds $size bytes"
