#!/usr/bin/env bash
# Configures and builds one flavour: build.sh DIR [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ci-budget.sh
dir=$1; shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$ci_jobs"
