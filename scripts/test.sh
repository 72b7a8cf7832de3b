#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up a fresh Debian 12 machine, then: every test with address and
# undefined-behaviour sanitizers, the lint gate, the core and virtual motor
# built and tested without Qt, the threaded parts under the thread sanitizer,
# the Debian package (lintian, a start from a scratch root), and the fuzz
# targets for a short, bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Compiler cache keys relative to the checkout: a fresh clone reuses objects.
export CCACHE_BASEDIR="$PWD"

echo "== tests with address and undefined-behaviour sanitizers"
cmake --preset test
cmake --build --preset test
ctest --preset test

echo "== lint"
bash scripts/lint.sh build/test

echo "== headless: no Qt"
cmake --preset headless
cmake --build --preset headless
ctest --preset headless
build/headless/sim/tq8sim --help > /dev/null

echo "== command line round trip on two virtual motors"
bash scripts/cli-roundtrip.sh build/headless

echo "== thread sanitizer: link, virtual motor, integration"
cmake --preset tsan
cmake --build --preset tsan
# The thread sanitizer needs a fixed address layout on kernels with wide ASLR.
setarch "$(uname -m)" -R ctest --preset tsan

echo "== Debian package: build, lintian, install into a scratch root and start"
bash scripts/package.sh

echo "== fuzz"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-12}"
