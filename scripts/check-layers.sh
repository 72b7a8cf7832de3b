#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Includes point down only: each folder may include itself and the folders
# listed for it (tests, benchmarks and fuzz targets may include anything).
set -euo pipefail
cd "$(dirname "$0")/.."

allowed_for() {
  case "$1" in
    link/base) echo "link/base" ;;
    link) echo "link link/base" ;;
    sim) echo "sim link link/base" ;;
    app) echo "app link link/base" ;;
    pages) echo "pages app link link/base" ;;
    gui | cli) echo "$1 pages app link link/base sim" ;;
  esac
}

layer_of() {
  case "$1" in
    link/base/*) echo "link/base" ;;
    link/*) echo "link" ;;
    sim/* | app/* | pages/* | gui/* | cli/*) echo "${1%%/*}" ;;
  esac
}

status=0
while IFS= read -r file; do
  from=$(layer_of "$file")
  [ -n "$from" ] || continue
  allowed=" $(allowed_for "$from") "
  while IFS= read -r target; do
    to=$(layer_of "$target")
    [ -n "$to" ] || continue
    if [[ "$allowed" != *" $to "* ]]; then
      echo "$file includes $target: $from may include only$allowed" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'app/*' 'link/*' 'pages/*' 'sim/*' 'gui/*' 'cli/*' | grep -E '\.(h|cpp)$')

[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
