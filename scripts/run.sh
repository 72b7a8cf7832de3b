#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up, builds and starts servotrim. With no arguments it runs on the
# virtual motor (no hardware needed); any arguments are passed to the tool,
# e.g. scripts/run.sh --port /dev/ttyUSB0
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake --preset app
cmake --build --preset app

args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--simulate=direct)
exec build/app/gui/servotrim --data-dir build/app/gui "${args[@]}"
