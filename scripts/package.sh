#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package (build/package/servotrim_*.deb), checks it with
# lintian, and tries it as an operator would: unpacked into a scratch root,
# started offscreen with a fresh HOME on the virtual motor, then left with
# EXIT; the data folder must be seeded and the settings written there.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset package
cmake --build --preset package
cpack --preset deb
deb=$(ls build/package/servotrim_*.deb | head -n 1)
echo "package: $deb"

# Errors fail the run; warnings are shown.
lintian --no-tag-display-limit "$deb" > build/package/lintian.txt 2>&1 || true
cat build/package/lintian.txt
if grep -q '^E:' build/package/lintian.txt; then
  echo "lintian reports errors" >&2
  exit 1
fi
# Every program has its manual page, and groff reads each without a complaint.
if grep -Eq 'manual-page|groff-message' build/package/lintian.txt; then
  echo "lintian finds fault with the manual pages" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
export HOME="$scratch/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
cd "$scratch" # a working folder without set/

"$scratch/root/usr/bin/servotrim-cli" --simulate=io identify | grep -q 'IO Type'
echo "servotrim-cli from the package identifies the virtual motor"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -euo pipefail
  "$1/root/usr/bin/servotrim" --simulate=direct --trace "$1/trace.txt" &
  app=$!
  for _ in $(seq 100); do grep -q "< K91.1=" "$1/trace.txt" 2>/dev/null && break; sleep 0.2; done
  grep -q "< K91.1=" "$1/trace.txt" || { echo "the packaged tool did not identify the virtual motor" >&2; exit 1; }
  # EXIT (top right) runs the exit sequence, as Escape would.
  xdotool search --sync --name ServotrimV1 mousemove --window %1 815 13 click 1
  wait $app
' _ "$scratch"

settings="$HOME/.config/servotrim/SetFile.set"
test -f "$HOME/.local/share/servotrim/set/CommandDoc.txt" || { echo "the data folder was not seeded" >&2; exit 1; }
test -f "$HOME/.config/servotrim/AccessCodes.set" || { echo "the access codes were not seeded" >&2; exit 1; }
test "$(wc -l < "$settings")" -eq 15 || { echo "the settings were not written to $settings" >&2; exit 1; }
test "$settings" -nt "$scratch/root/usr/share/servotrim/set/SetFile.set" || { echo "settings not rewritten at exit" >&2; exit 1; }
echo "the packaged tool seeded $HOME/.local/share/servotrim, connected and saved its settings in $HOME/.config/servotrim"
