#!/bin/sh
# Checks that every tracked C++ file is laid out as .clang-format says:
#   scripts/check_format.sh [CLANG_FORMAT]
# Exits with 77 (which CTest reports as skipped) outside a git checkout or
# without clang-format; scripts/test.sh installs Debian's clang-format.
set -eu
cd "$(dirname "$0")/.."
format=${1:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
  echo "$format is not installed: skipped"
  exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: skipped"
  exit 77
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run -Werror
