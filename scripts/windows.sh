#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The core, the command line and their tests as Windows programs: built with
# MinGW-w64 (preset windows), the unit tests run under Wine, the zip packed
# and checked, then the unpacked servotrim-cli.exe end to end against the
# Linux virtual motor on Wine COM ports, its backup compared byte for byte
# with the Linux command line's.
#
#   scripts/windows.sh [LINUX_BUILD_DIR]       (default build/test)
#
# LINUX_BUILD_DIR holds the Linux tq8sim and servotrim-cli.
# SERVOTRIM_BUILD_JOBS sets the compile jobs (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

linux_build="${1:-build/test}"
linux_cli="$PWD/$linux_build/cli/servotrim-cli"
sim="$PWD/$linux_build/sim/tq8sim"
for program in "$linux_cli" "$sim"; do
  if [ ! -x "$program" ]; then
    echo "windows: $program is missing: build $linux_build first" >&2
    exit 2
  fi
done

build="$PWD/build/windows"
# No CCACHE_BASEDIR here: the test programs' precompiled header names this
# tree's headers by absolute path, and one compiled in another checkout would
# defeat their #pragma once here. So the cross build's cache is per checkout.
unset CCACHE_BASEDIR
# The test programs' sources share a precompiled header.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# Headless and quiet: console programs need no display, and no prompt for
# Wine's Mono or Gecko may appear.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$build/wineprefix"
# Wine hands arguments and file names over in the locale's encoding.
export LANG=C.UTF-8
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver64)"

stage_started=$SECONDS
stage_name="start"
stage() {
  echo "-- $stage_name took $((SECONDS - stage_started)) s (total $SECONDS s)"
  stage_name="$1"
  stage_started=$SECONDS
  echo "== windows: $1"
}

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do
    kill "$p" 2> /dev/null || true
    wait "$p" 2> /dev/null || true
  done
  "$wineserver" -k 2> /dev/null || true
  rm -rf "$work"
  rm -f "$WINEPREFIX"/dosdevices/com2[0-9]
}
trap 'cleanup; stage done' EXIT

stage "cross build (MinGW-w64), Wine prefix beside it"
# A scratch prefix of our own under build/, made once (it takes a while, so
# while the compiler runs) and then reused. Wine's list of serial ports lives
# only as long as its server: keep that up, quietly (at its end it lists what
# it still held).
mkdir -p "$WINEPREFIX"
"$wineserver" -p > /dev/null 2>&1
"$wine" wineboot --init > /dev/null 2>&1 &
wineboot=$!
cmake --preset windows
# Both cores: in CI nothing else runs meanwhile.
cmake --build --preset windows -j "${SERVOTRIM_BUILD_JOBS:-2}"
wait "$wineboot"

# Waits for a far end's link to its pseudo-terminal.
wait_for() {
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.05
  done
  echo "windows: $1 did not appear" >&2
  exit 1
}

# A COM port is a dosdevices link; listing it needs the driver's registry entry.
map_port() {
  ln -sfn "$work/$1" "$WINEPREFIX/dosdevices/com$2"
  "$wine" reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v "\\Device\\Serial$2" /t REG_SZ /d "COM$2" /f > /dev/null
}

# Serves one virtual motor on a pty and maps COM$2 to it.
start_motor() {
  "$sim" --type direct --link "$work/$1" > "$work/$1.out" &
  pids+=($!)
  wait_for "$work/$1"
  map_port "$1" "$2"
}

stage "unit tests under Wine"
# The serial device's own cases: the virtual motor, a far end that hangs up
# after three bytes and one that never reads.
start_motor device-motor 21
socat "PTY,link=$work/hangs-up,raw,echo=0" "EXEC:head -c 3" &
pids+=($!)
socat -u "PTY,link=$work/never-reads,raw,echo=0" "EXEC:sleep 600" &
pids+=($!)
wait_for "$work/hangs-up"
wait_for "$work/never-reads"
map_port hangs-up 22
map_port never-reads 23
SERVOTRIM_TEST_MOTOR_PORT=COM21 SERVOTRIM_TEST_HANGUP_PORT=COM22 SERVOTRIM_TEST_STALLED_PORT=COM23 \
  ctest --preset windows

stage "zip"
rm -rf "$build/package"
cpack --preset windows-zip > /dev/null
zip_file="$(ls "$build"/package/servotrim-cli-*-windows-x64.zip | head -n 1)"
name="$(basename "$zip_file" .zip)"
listing="$(cmake -E tar tf "$zip_file")"
for entry in servotrim-cli.exe servotrim-cli.txt LICENSE.txt data/set/SetFile.set data/set/AccessCodes.set \
  data/Parameter/DirectTypePara.txt; do
  grep -qx "$name/$entry" <<< "$listing" || {
    echo "windows: the zip lacks $entry" >&2
    exit 1
  }
done
echo "zip: $(grep -c . <<< "$listing") entries in $zip_file"
(mkdir "$work/unpacked" && cd "$work/unpacked" && cmake -E tar xf "$zip_file")

stage "the unpacked servotrim-cli.exe end to end on the virtual motor"
# Run from a folder without set\, as an operator would: the first start
# seeds %APPDATA%\servotrim (Wine decides where that is) from data\.
cd "$work"
appdata="$("$wine" winepath -u "$("$wine" cmd /c echo %APPDATA% | tr -d '\r')" 2> /dev/null)"
rm -rf "$appdata/servotrim"
win() { "$wine" "$work/unpacked/$name/servotrim-cli.exe" --quiet "$@"; }
start_motor first 24
start_motor second 25

identity="$(win --port COM24 --json identify)"
echo "$identity"
grep -q '"type":"direct"' <<< "$identity"
grep -q '"baud":38400' <<< "$identity"
cmp "$appdata/servotrim/set/AccessCodes.set" "$OLDPWD/data/set/AccessCodes.set"
cmp "$appdata/servotrim/Parameter/DirectTypePara.txt" "$OLDPWD/data/Parameter/DirectTypePara.txt"
echo "data: the first start seeded $appdata/servotrim"

ports="$(win --json ports)"
echo "$ports"
for port in COM24 COM25; do
  grep -q "\"path\":\"$port\"" <<< "$ports" || {
    echo "windows: ports does not list $port" >&2
    exit 1
  }
done

win --port COM24 set K3=17 K20=5 K22=-3
[ "$(win --port COM24 get K3 K20 K22)" = "$(printf 'K3=17\nK20=5\nK22=-3')" ]

# A file name beyond ASCII, as Windows users name them.
windows_backup="$work/Sicherung-größe.txt"
win --port COM24 backup "$("$wine" winepath -w "$windows_backup" 2> /dev/null)"
# The restore reads the motor's listing back and compares it with the file;
# the second motor is restored while the first one is backed up again.
win --port COM25 restore "$("$wine" winepath -w "$windows_backup" 2> /dev/null)" &
restore=$!
"$linux_cli" --quiet --port "$work/first" backup "$work/linux.txt"
cmp "$windows_backup" "$work/linux.txt"
# Standard output carries the file untouched too.
win --port COM24 backup - > "$work/stdout.txt"
cmp "$work/stdout.txt" "$work/linux.txt"
echo "backup: Windows and Linux wrote the same $(wc -l < "$work/linux.txt") lines"
wait "$restore"
echo "restore: the second motor holds the backup"
