#!/usr/bin/env bash
# Makes the pictures of docs/functions.md and of the README: for each
# function its inputs and its output side by side, and the sharpening chain
# before and after. The runner `quorvant` computes every panel from one frame
# of its test pattern and of ffmpeg's testsrc2; ffmpeg stacks the panels
# into small PNGs, luma as grey levels (byte 0 black, 255 white).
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
# scene smoothed (`soft`), and the soft scene smoothed once more (`softer`).
size=256x144
"$runner" --quiet -e 'TestPattern(256, 144, 50)' --frames 16 -o pattern.y4m
y4m() { ffmpeg -v error -y "$@" -frames:v 1 -pix_fmt yuv420p -f yuv4mpegpipe -; }
y4m -f lavfi -i "testsrc2=size=$size:rate=25" > scene.y4m
y4m -i scene.y4m -vf gblur=sigma=1.2 > soft.y4m
y4m -i soft.y4m -vf gblur=sigma=1.5 > softer.y4m
sources='pattern = Y4MSource("pattern.y4m")
scene = Y4MSource("scene.y4m")
soft = Y4MSource("soft.y4m")
softer = Y4MSource("softer.y4m")'

# panel NAME EXPRESSION: the expression's frame, computed by the runner, as
# NAME.y4m.
panel() {
  "$runner" --quiet -e "$sources
$2" -o "$1.y4m"
}

# picture NAME PANEL...: the panels' luma side by side, 4 white pixels
# apart, as NAME.png in the folder.
picture() {
  local name=$1 inputs=() graph="" stacked="" i=0
  shift
  for input; do
    inputs+=(-i "$input.y4m")
    graph+="[$i:v]extractplanes=y"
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

# The README's sharpening recipe on the soft scene, before and after: the
# top left quarter (the clock), enlarged twice.
panel sharpened 'src = soft
blurred = softer
sharp = Unsign(SubtractAndSign(src, Unsign(SubtractAndSign(blurred, src))))
MergeChroma(Clamp(sharp, src, src, 8, 8), src)'
zoom='extractplanes=y,crop=128:72:0:0,scale=iw*2:ih*2:flags=neighbor'
ffmpeg -v error -y -i soft.y4m -i sharpened.y4m \
  -filter_complex "[0:v]$zoom,pad=iw+4:ih:0:0:white[a];[1:v]$zoom[b];[a][b]hstack" \
  -frames:v 1 "$folder/sharpening.png"

echo "Wrote the pictures into $folder"
