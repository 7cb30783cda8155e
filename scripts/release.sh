#!/usr/bin/env bash
# Makes the release from the commit at HEAD, into dist/:
#   quorvant-<version>-windows.zip            both DLLs (x86/, x64/) and the documents
#   quorvant-<version>-linux-<arch>.tar.gz    an installed tree (bin/, lib/avisynth/, share/)
#   vapoursynth_quorvant-<version>-py3-none-<platform>.whl   VapourSynth wheels
#   quorvant-<version>-vsrepo.json, quorvant-<version>-avsrepo.json, SHA256SUMS
#
#   scripts/release.sh [--check] [--only PLATFORMS] [--out DIR]
#     --check       build everything twice, in two folders, and compare the
#                   artefacts byte for byte (the first run's land in DIR)
#     --only        a comma-separated subset of windows, linux-x86_64,
#                   linux-aarch64 (default: all three)
#     --out         where the artefacts go (default: dist)
#
# It builds a clean copy of the committed tree (saying so when the working
# tree has changes that are left out), with every time stamp taken from the
# commit and the build folders mapped away, so that two runs of one commit
# make the same bytes. Installs the Debian packages it needs when they are
# missing, and stops with one line when something is still missing. A failed
# run leaves nothing in the output folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/install-deps.sh

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

check=""
platforms="windows,linux-x86_64,linux-aarch64"
out=dist
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1 ;;
    --only)
      [ $# -ge 2 ] || fail "--only needs a list of platforms"
      platforms=$2
      shift
      ;;
    --out)
      [ $# -ge 2 ] || fail "--out needs a folder"
      out=$2
      shift
      ;;
    *)
      echo "usage: scripts/release.sh [--check] [--only windows,linux-x86_64,linux-aarch64] [--out DIR]" >&2
      exit 2
      ;;
  esac
  shift
done
IFS=, read -r -a platform_list <<< "$platforms"
for platform in "${platform_list[@]}"; do
  case "$platform" in
    windows | linux-x86_64 | linux-aarch64) ;;
    *) fail "unknown platform $platform (windows, linux-x86_64 or linux-aarch64)" ;;
  esac
done
wants() { [[ ",$platforms," == *",$1,"* ]]; }

# What the release needs, installed when missing; then each tool must be there.
install_missing() {
  ensure_packages "$@" > /dev/null 2>&1 || fail "could not install the Debian packages $*"
}
install_missing cmake ninja-build g++ pkg-config git python3
if wants windows; then install_missing clang lld llvm; fi
if wants linux-aarch64; then install_missing g++-aarch64-linux-gnu; fi
need() {
  command -v "$1" > /dev/null 2>&1 || fail "$1 is missing (Debian package $2)"
}
need git git
need python3 python3
need cmake cmake
need ninja ninja-build
need readelf binutils
if wants windows; then
  need clang++ clang
  need lld-link lld
  need llvm-dlltool llvm
  need llvm-rc llvm
fi
wants linux-aarch64 && need aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
wants linux-x86_64 && need g++ g++

git rev-parse --verify -q HEAD > /dev/null 2>&1 || fail "$root is not a git checkout with a commit"
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the working tree has uncommitted changes; the release is built from" \
    "the commit ${commit:0:12} without them" >&2
fi
# The version of the commit built, not of the working tree.
version=$(git show "$commit:CMakeLists.txt" | sed -n 's/^project(Quorvant VERSION \([0-9.]*\).*/\1/p')
[ -n "$version" ] || fail "CMakeLists.txt names no project version"
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
jobs=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvant-release.XXXXXX")
staging=""
cleanup() {
  rm -rf "$work"
  [ -z "$staging" ] || rm -rf "$staging"
}
trap cleanup EXIT

# logged LOG WHAT COMMAND...: runs the command with its output in LOG;
# when it fails, the end of LOG and one line.
logged() {
  local log=$1 what=$2
  shift 2
  if ! "$@" >> "$log" 2>&1; then
    tail -n 30 "$log" >&2
    fail "$what failed (the end of its output is above)"
  fi
}

# build_release FOLDER: the committed sources built in FOLDER/src and their
# artefacts made in FOLDER/artefacts. Every path under FOLDER is mapped to
# /quorvant in what the compilers write, so that the folder leaves no trace.
build_release() {
  local folder=$1
  mkdir -p "$folder/src" "$folder/stage" "$folder/artefacts"
  git archive --format=tar "$commit" | tar -x -C "$folder/src"
  local map="-ffile-prefix-map=$folder=/quorvant"
  local common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANT_TESTS=OFF
    -DQUORVANT_BENCHMARKS=OFF -DCMAKE_SKIP_RPATH=ON "-DCMAKE_CXX_FLAGS=$map")
  if wants linux-x86_64 || wants windows; then
    local dll=OFF what="x86-64" targets=(--target all)
    if wants windows; then
      dll=ON what="both Windows DLLs"
      wants linux-x86_64 && what="x86-64 and both Windows DLLs"
      wants linux-x86_64 || targets=(--target quorvant_windows_i686 quorvant_windows_x86_64)
    fi
    local log="$folder/build-x86_64.log"
    echo "   building for $what"
    logged "$log" "configuring the x86-64 build" \
      cmake -S "$folder/src" -B "$folder/build/x86_64" "${common[@]}" -DQUORVANT_WINDOWS_DLL=$dll
    logged "$log" "the x86-64 build" cmake --build "$folder/build/x86_64" -j "$jobs" "${targets[@]}"
    if wants linux-x86_64; then
      logged "$log" "installing the x86-64 build" cmake --install "$folder/build/x86_64" \
        --prefix "$folder/stage/linux-x86_64" --component runtime --strip
    fi
    if wants windows; then
      mkdir -p "$folder/stage/windows/x86" "$folder/stage/windows/x64"
      cp "$folder/build/x86_64/windows-i686/Quorvant.dll" "$folder/stage/windows/x86/"
      cp "$folder/build/x86_64/windows-x86_64/Quorvant.dll" "$folder/stage/windows/x64/"
    fi
  fi
  if wants linux-aarch64; then
    local log="$folder/build-aarch64.log"
    echo "   building for aarch64"
    logged "$log" "configuring the aarch64 build" cmake -S "$folder/src" \
      -B "$folder/build/aarch64" "${common[@]}" -DQUORVANT_WINDOWS_DLL=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$folder/src/aarch64/toolchain.cmake"
    logged "$log" "the aarch64 build" cmake --build "$folder/build/aarch64" -j "$jobs"
    logged "$log" "installing the aarch64 build" cmake --install "$folder/build/aarch64" \
      --prefix "$folder/stage/linux-aarch64" --component runtime --strip
  fi
  python3 "$folder/src/scripts/release/artefacts.py" --source "$folder/src" \
    --stage "$folder/stage" --out "$folder/artefacts" --version "$version" \
    --epoch "$SOURCE_DATE_EPOCH" --platforms "$platforms"
}

echo "== release $version of ${commit:0:12} ($platforms)"
build_release "$work/first"
if [ -n "$check" ]; then
  echo "== the same again in another folder, to compare"
  build_release "$work/second-build"
  differing=()
  for file in "$work/first/artefacts"/*; do
    name=$(basename "$file")
    cmp -s "$file" "$work/second-build/artefacts/$name" || differing+=("$name")
  done
  [ "$(ls "$work/first/artefacts")" = "$(ls "$work/second-build/artefacts")" ] ||
    differing+=("(the two runs made different files)")
  [ ${#differing[@]} -eq 0 ] || fail "two runs of one commit differ in: ${differing[*]}"
  echo "== two runs made the same bytes: $(ls "$work/first/artefacts" | wc -l) artefacts"
fi

# Into the output folder only once everything is made: copied beside it
# first, then each file renamed into place.
mkdir -p "$out"
staging=$(mktemp -d "$out/.partial.XXXXXX")
cp "$work/first/artefacts"/* "$staging/"
for file in "$staging"/*; do mv -f "$file" "$out/"; done
rmdir "$staging"
staging=""
echo "== in $out/:"
(cd "$out" && cat SHA256SUMS)
