#!/usr/bin/env bash
# Makes the pictures of docs/functions.md and of the README: for each
# function its inputs and its output side by side, and the sharpening chain
# before and after, at 8 and at 16 bits. The runner `quorvant` computes every
# panel from one frame of its test pattern and of ffmpeg's testsrc2; ffmpeg
# stacks the panels into small PNGs, luma as grey levels (0 black, the
# largest sample white).
#   scripts/docs.sh [FOLDER]     (default: docs/images of this checkout)
# Builds the runner as scripts/run.sh does, unless QUORVANT_RUNNER names a
# built one (with the plugin beside it). Installs the Debian packages it
# needs when they are missing.
set -euo pipefail
folder=$(realpath -m "${1:-$(dirname "$0")/../docs/images}")
cd "$(dirname "$0")/.."
source scripts/install-deps.sh
source scripts/build-runner.sh

runner=${QUORVANT_RUNNER:-}
[ -n "$runner" ] || build_runner
runner=$(realpath "$runner")
ensure_packages ffmpeg

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder"
cd "$work"

# The sources, one frame each at 256x144: the runner's test pattern (stripes,
# a ramp, a checkered box), ffmpeg's testsrc2 (`scene`, hard edges), the
# scene smoothed (`soft`), and the soft scene smoothed once more (`softer`);
# `soft16` and `softer16` are made the same way from the scene at 16 bits.
size=256x144
"$runner" --quiet -e 'TestPattern(256, 144, 50)' --frames 16 -o pattern.y4m
y4m() { ffmpeg -v error -y "$@" -frames:v 1 -pix_fmt yuv420p -f yuv4mpegpipe -; }
y4m -f lavfi -i "testsrc2=size=$size:rate=25" > scene.y4m
y4m -i scene.y4m -vf gblur=sigma=1.2 > soft.y4m
y4m -i soft.y4m -vf gblur=sigma=1.5 > softer.y4m
y4m16() { ffmpeg -v error -y "$@" -frames:v 1 -pix_fmt yuv420p16le -strict -1 -f yuv4mpegpipe -; }
y4m16 -f lavfi -i "testsrc2=size=$size:rate=25" -vf format=yuv420p16le,gblur=sigma=1.2 > soft16.y4m
y4m16 -i soft16.y4m -vf gblur=sigma=1.5 > softer16.y4m
sources='pattern = Y4MSource("pattern.y4m")
scene = Y4MSource("scene.y4m")
soft = Y4MSource("soft.y4m")
softer = Y4MSource("softer.y4m")
soft16 = Y4MSource("soft16.y4m")
softer16 = Y4MSource("softer16.y4m")'

# panel NAME EXPRESSION: the expression's frame, computed by the runner, as
# NAME.y4m.
panel() {
  "$runner" --quiet -e "$sources
$2" -o "$1.y4m"
}

# picture NAME PANEL...: the panels' luma side by side, 4 white pixels
# apart, as NAME.png in the folder; each panel through the filter $look
# when set (the luma plane taken by it then). Every panel is marked full
# range, so that ffmpeg writes its samples as they are and does not stretch
# one tagged limited range (XCOLORRANGE=LIMITED) to 0..255.
picture() {
  local name=$1 inputs=() graph="" stacked="" i=0
  shift
  for input; do
    inputs+=(-i "$input.y4m")
    graph+="[$i:v]setrange=full,${look:-extractplanes=y}"
    [ $((i + 1)) -lt $# ] && graph+=",pad=iw+4:ih:0:0:white"
    graph+="[p$i];"
    stacked+="[p$i]"
    i=$((i + 1))
  done
  ffmpeg -v error -y "${inputs[@]}" -filter_complex "${graph}${stacked}hstack=inputs=$#" \
    -frames:v 1 "$folder/$name.png"
}

panel average 'SimpleAverage(pattern, scene)'
picture SimpleAverage pattern scene average

panel clamped 'Clamp(scene, pattern, pattern, 24, 24)'
picture Clamp scene pattern clamped

panel shifted 'ShiftedMinimum(scene, 64, pattern)'
picture ShiftedMinimum scene pattern shifted

panel difference 'SubtractAndSign(scene, softer)'
panel detail 'Unsign(SubtractAndSign(scene, softer))'
picture SubtractAndSign scene softer detail

panel signed 'Sign(pattern)'
picture Sign pattern signed

picture Unsign difference detail

# sharpening SOURCE BLURRED MARGIN: the README's sharpening recipe as a
# script, its Clamp margins both MARGIN.
sharpening() {
  echo "src = $1
blurred = $2
sharp = Unsign(SubtractAndSign(src, Unsign(SubtractAndSign(blurred, src))))
MergeChroma(Clamp(sharp, src, src, $3, $3), src)"
}

# The recipe on the soft scene, before and after: the top left quarter (the
# clock), enlarged twice.
panel sharpened "$(sharpening soft softer 8)"
zoom='extractplanes=y,crop=128:72:0:0,scale=iw*2:ih*2:flags=neighbor'
look=$zoom picture sharpening soft sharpened

# The same recipe at 16 bits, its margins 8 and 2048: 8 allows 8 of 65535,
# nothing visible; 2048 allows as much as 8 does at 8 bits.
panel margin8 "$(sharpening soft16 softer16 8)"
panel margin2048 "$(sharpening soft16 softer16 2048)"
look=$zoom picture margins16 soft16 margin8 margin2048

echo "Wrote the pictures into $folder"
