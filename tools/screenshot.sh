#!/usr/bin/env bash
# Starts the window on the simulated chip under a virtual X server and saves
# a picture of it: tools/screenshot.sh [BUILD_DIR] [OUTPUT_PNG]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/window.png}
mkdir -p "$(dirname "$out")"
if [ ! -x "$build/app/talvik" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target talvik
fi
# The window grabs itself once it has painted, then closes.
xvfb-run -a -s "-screen 0 1024x768x24" "$build/app/talvik" --simulate --screenshot "$out"
echo "saved $out"
