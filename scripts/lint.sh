#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The lint gate: includes point down, formatting of every tracked source,
# then clang-tidy over the compile database of a configured build (default
# build/test), warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"

bash scripts/check-layers.sh

# Every source file carries the licence line at its top.
missing=$(git ls-files '*.cpp' '*.h' | while read -r f; do
  head -n 1 "$f" | grep -q '^// SPDX-License-Identifier: Apache-2.0$' || echo "$f"; done)
if [ -n "$missing" ]; then
  echo "no SPDX-License-Identifier line at the top of:" >&2
  echo "$missing" >&2
  exit 1
fi

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files clean"

if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no compile database in $build (configure it first)" >&2
  exit 2
fi
# The product's own translation units (not the tests, nor Qt's generated ones),
# so the gate stays a few minutes on two cores.
run-clang-tidy -p "$build" -quiet -j 2 \
  "^$PWD/(app|link|pages|sim|gui|cli)/.*\.cpp$" > "$build/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u | head -n 60 >&2
  echo "clang-tidy found problems (all of them in $build/clang-tidy.log)" >&2
  exit 1
}
echo "clang-tidy: clean"
