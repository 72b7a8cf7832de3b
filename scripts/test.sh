#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up a fresh Debian 12 machine, then: every test with address and
# undefined-behaviour sanitizers, the lint gate, the command line's round
# trip, the core, command line and tests as Windows programs under Wine,
# the threaded parts under the thread sanitizer (a build without Qt),
# the Debian package (lintian, a start from a scratch root), and the fuzz
# targets for a short, bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage says how long the one before it took, so CI time stays visible.
stage_started=$SECONDS
stage_name="setup"
stage() {
  echo "-- $stage_name took $((SECONDS - stage_started)) s (total $SECONDS s)"
  stage_name="$1"
  stage_started=$SECONDS
  echo "== $1"
}
trap 'stage done' EXIT

bash scripts/setup.sh
# Compiler cache keys relative to the checkout: a fresh clone reuses objects.
export CCACHE_BASEDIR="$PWD"

stage "tests with address and undefined-behaviour sanitizers"
cmake --preset test
cmake --build --preset test
ctest --preset test

stage "lint"
bash scripts/lint.sh build/test

stage "command line round trip on two virtual motors"
build/test/sim/tq8sim --help > /dev/null
bash scripts/cli-roundtrip.sh build/test

stage "Windows: cross build, tests under Wine, zip, command line end to end"
bash scripts/windows.sh build/test

stage "thread sanitizer: link, virtual motor, integration"
cmake --preset tsan
cmake --build --preset tsan
# The thread sanitizer needs a fixed address layout on kernels with wide ASLR.
setarch "$(uname -m)" -R ctest --preset tsan

stage "Debian package: build, lintian, install into a scratch root and start"
bash scripts/package.sh

stage "fuzz"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-12}"
