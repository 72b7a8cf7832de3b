#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds with sanitizers and runs every test,
# then builds the fuzz targets and runs each one for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset test
cmake --build --preset test
ctest --preset test

if [ -d fuzz ] && [ -f fuzz/CMakeLists.txt ]; then
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
fi
