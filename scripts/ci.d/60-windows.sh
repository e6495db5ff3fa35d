#!/usr/bin/env bash
# The core and talvik-cli cross-built for Windows and tested under wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/test-windows.sh
