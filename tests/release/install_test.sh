#!/usr/bin/env bash
# Installs the release's artefacts as users do and runs what they installed,
# with the test programs of a build with tests (BUILD):
#   install_test.sh DIST BUILD
#  - the Linux wheel of this machine's architecture, installed offline with
#    pip into a fresh virtual environment: the library lands in
#    site-packages/vapoursynth/plugins/, where our VapourSynth host, loading
#    plugins as VapourSynth does, finds it and runs it; pip uninstalls it;
#  - the Linux tarball of this architecture, extracted into a scratch
#    prefix: the runner's version, the bundled example run by the installed
#    runner, and the library in lib/avisynth/ through our hosts of the C
#    interface and of interface version 2;
#  - the Windows zip, opened: each DLL through the Windows conformance hosts
#    under Wine (32-bit as the test command runs 32-bit programs: natively,
#    emulated or skipped, saying why), the x64 one also through the
#    VapourSynth tests; the Windows wheel holds that same DLL.
set -euo pipefail
dist=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
source_root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(git -C "$source_root" show HEAD:CMakeLists.txt |
  sed -n 's/^project(Quorvant VERSION \([0-9.]*\).*/\1/p')
arch=$(uname -m)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

step() { echo "-- $*"; }
fail() {
  echo "install_test.sh: $*" >&2
  exit 1
}
only_file() {
  local matches=("$@")
  [ ${#matches[@]} -eq 1 ] && [ -f "${matches[0]}" ] || fail "expected one file, found: ${matches[*]}"
  echo "${matches[0]}"
}

step "the $arch wheel, installed with pip into a fresh virtual environment"
wheel=$(only_file "$dist"/vapoursynth_quorvant-"$version"-py3-none-manylinux_*_"$arch".whl)
python3 -m venv "$scratch/venv"
"$scratch/venv/bin/pip" install --quiet --no-index --no-deps --disable-pip-version-check "$wheel"
site=$("$scratch/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["platlib"])')
[ -f "$site/vapoursynth/plugins/libquorvant.so" ] ||
  fail "the wheel did not put libquorvant.so in $site/vapoursynth/plugins/"
QUORVANT_VAPOURSYNTH_CORE="$site/vapoursynth" "$build/tests/vapoursynth/vapoursynth_tests" \
  --gtest_filter='VapourSynthAutoload.TheInstalledLibraryIsFoundAndRuns' --gtest_brief=1
"$scratch/venv/bin/pip" uninstall --quiet --yes vapoursynth-quorvant
[ ! -e "$site/vapoursynth/plugins/libquorvant.so" ] || fail "pip uninstall left the library behind"

step "the linux-$arch tarball, extracted into a prefix"
prefix="$scratch/prefix"
mkdir -p "$prefix"
tar -xzf "$(only_file "$dist/quorvant-$version-linux-$arch.tar.gz")" -C "$prefix"
[ "$("$prefix/bin/quorvant" --version)" = "quorvant $version" ] ||
  fail "the installed runner's version is not $version"
"$prefix/bin/quorvant" --quiet "$prefix/share/quorvant/examples/example.avs" -o "$scratch/example.y4m"
[ "$(grep -c FRAME "$scratch/example.y4m")" -ge 150 ] || fail "the example made too few frames"
library="$prefix/lib/avisynth/libquorvant.so"
"$build/conformance/quorvant_c_conformance" \
  "$build/conformance/libquorvant_c_test_host_private.so" "$library" | tail -n 1
"$build/conformance/quorvant_conformance" "$library" | tail -n 1

step "the Windows zip, opened"
unpacked="$scratch/windows"
mkdir -p "$unpacked"
python3 -m zipfile -e "$(only_file "$dist/quorvant-$version-windows.zip")" "$unpacked"
wine=("$source_root/windows/run_under_wine.sh" "$build/wine-prefix")
for pair in i686:x86 x86_64:x64; do
  architecture=${pair%%:*}
  dll="$unpacked/${pair##*:}/Quorvant.dll"
  programs="$build/windows-$architecture"
  status=0
  "${wine[@]}" "$architecture" "$programs/conformance_host.exe" "$dll" | tail -n 1 || status=$?
  if [ $status -eq 77 ]; then
    continue # 32-bit programs cannot run here; run_under_wine.sh said why
  fi
  [ $status -eq 0 ] || fail "$dll failed the version-2 conformance suite"
  "${wine[@]}" "$architecture" "$programs/c_conformance_host.exe" "$programs/AviSynth.dll" "$dll" |
    tail -n 1
done
QUORVANT_PLUGIN="$unpacked/x64/Quorvant.dll" "${wine[@]}" x86_64 \
  "$build/windows-vapoursynth-tests/vapoursynth_tests.exe" --gtest_brief=1 | tail -n 1
python3 -m zipfile -e "$(only_file "$dist/vapoursynth_quorvant-$version-py3-none-win_amd64.whl")" \
  "$scratch/windows-wheel"
cmp "$scratch/windows-wheel/vapoursynth/plugins/Quorvant.dll" "$unpacked/x64/Quorvant.dll" ||
  fail "the Windows wheel's DLL is not the zip's x64 DLL"
echo "-- every artefact installed and ran"
