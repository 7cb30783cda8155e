#!/usr/bin/env bash
# Builds the plugin and the runner `quorvant`, then runs it. With no
# arguments: the bundled example (examples/example.avs, all six functions
# over the built-in test pattern) into out/example.y4m. With arguments: the
# runner with those arguments, e.g.
#   scripts/run.sh -e 'TestPattern(640, 360, 100).Sign' -o out/signed.y4m
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-deps.sh
source scripts/build-runner.sh

build_runner

if [ $# -gt 0 ]; then
  exec "$runner" "$@"
fi

mkdir -p out
"$runner" examples/example.avs -o out/example.y4m
echo
"$runner" examples/example.avs --info
echo
echo "Wrote $(pwd)/out/example.y4m"
echo "Watch it with: ffplay out/example.y4m   (or mpv, vlc)"
