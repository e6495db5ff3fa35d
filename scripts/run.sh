#!/usr/bin/env bash
# Installs what is needed, builds, and starts the window on the built-in
# simulated chip. Extra arguments go to the window (e.g. --trace FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
scripts/build.sh build -DTALVIK_BUILD_TESTS=OFF -DTALVIK_BUILD_BENCH=OFF

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/talvik --simulate "$@"
fi

# No desktop to show the window on (a server, a container): show what the
# window would show, and let the command-line tool talk to the simulated chip.
mkdir -p out
xvfb-run -a build/app/talvik --simulate --screenshot out/window.png "$@"
echo "No display found: the window was started on a virtual display and its picture saved as out/window.png."
echo "The command-line tool on the simulated chip:"
set -x
build/cli/talvik-cli --simulate read-eeprom 0000 10
