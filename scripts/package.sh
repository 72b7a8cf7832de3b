#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the two Debian packages (build/package/servotrim-cli_*.deb without
# Qt, build/package/servotrim_*.deb the window tool) with Debian's hardening
# flags, checks them with lintian and appstreamcli, and tries them as an
# operator would: unpacked side by side into a scratch root, started
# offscreen with a fresh HOME on the virtual motor, then left with EXIT; the
# data folder must be seeded and the settings written to the config folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

# The flags Debian builds its packages with, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake --preset package -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build --preset package
rm -f build/package/*.deb
cpack --preset deb
cli_deb=$(ls build/package/servotrim-cli_*.deb)
gui_deb=$(ls build/package/servotrim_*.deb)
echo "packages: $cli_deb $gui_deb"

# Errors fail the run; warnings are shown.
lintian --no-tag-display-limit "$cli_deb" "$gui_deb" > build/package/lintian.txt 2>&1 || true
cat build/package/lintian.txt
if grep -q '^E:' build/package/lintian.txt; then
  echo "lintian reports errors" >&2
  exit 1
fi
# Every program has its manual page, and groff reads each without a complaint;
# every program is built hardened.
if grep -Eq 'manual-page|groff-message|hardening' build/package/lintian.txt; then
  echo "lintian finds fault with the manual pages or the hardening" >&2
  exit 1
fi

# The command line's package pulls no Qt, not even through what it depends
# on: what apt would install on a machine with nothing installed at all.
fresh=$(mktemp)
: > "$fresh"
pulled=$(apt-get install -s -o Dir::State::status="$fresh" "./$cli_deb" | awk '/^Inst/ {print $2}' | tr '\n' ' ')
# ... and both install together there.
both=$(apt-get install -s -o Dir::State::status="$fresh" "./$cli_deb" "./$gui_deb")
grep -q '^Inst servotrim ' <<< "$both" || { echo "apt cannot install the two packages side by side" >&2; exit 1; }
rm -f "$fresh"
echo "apt-get install servotrim-cli on an empty machine installs: $pulled"
case " $pulled " in
  *" servotrim-cli "*) ;;
  *) echo "apt cannot install servotrim-cli" >&2; exit 1 ;;
esac
if grep -qi 'qt' <<< "$pulled"; then
  echo "servotrim-cli pulls Qt" >&2
  exit 1
fi
dpkg-deb -f "$gui_deb" Depends | grep -q "servotrim-cli (= " || { echo "servotrim does not depend on servotrim-cli" >&2; exit 1; }
# Side by side: no file in both packages.
shared=$(comm -12 <(dpkg-deb -c "$cli_deb" | grep -v '^d' | awk '{print $NF}' | sort) \
  <(dpkg-deb -c "$gui_deb" | grep -v '^d' | awk '{print $NF}' | sort))
if [ -n "$shared" ]; then
  echo "files in both packages: $shared" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$cli_deb" "$scratch/root"
dpkg -x "$gui_deb" "$scratch/root"
appstreamcli validate --no-net "$scratch"/root/usr/share/metainfo/*.metainfo.xml
export HOME="$scratch/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME"
cd "$scratch" # a working folder without set/

"$scratch/root/usr/bin/servotrim-cli" --simulate=io identify | grep -q 'IO Type'
echo "servotrim-cli from the package identifies the virtual motor"
bash "$source_dir/tests/cli/completion_test.sh" "$scratch/root/usr/bin/servotrim-cli" \
  "$scratch/root/usr/share/bash-completion/completions/servotrim-cli"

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
