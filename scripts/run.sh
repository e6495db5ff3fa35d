#!/usr/bin/env bash
# Installs what is needed, builds, and starts the window on the built-in simulated chip.
# Extra arguments go to the tool (e.g. --trace FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DTALVIK_BUILD_TESTS=OFF -DTALVIK_BUILD_BENCH=OFF
exec build/app/talvik --simulate "$@"
