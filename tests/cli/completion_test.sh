#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion offers what servotrim-cli takes: every subcommand and
# option its own help lists, and the values of the options that have a list.
# usage: completion_test.sh SERVOTRIM_CLI COMPLETION_FILE
set -uo pipefail
cli=$1
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$2"

failures=0
offered() { # the words offered for a command line whose last word is being typed
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _servotrim_cli servotrim-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}"
}
expect() { # expect WORD offered-for ARGS...
  local word=$1 got
  shift
  # Taken whole first: grep -q leaving early would fail the pipe.
  got=$(offered "$@")
  if ! grep -qxF -- "$word" <<< "$got"; then
    echo "FAIL: '$word' not offered for: $*" >&2
    failures=$((failures + 1))
  fi
}
# What a --help lists: subcommands, or long options.
listed_commands() { "$cli" "$@" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'; }
listed_options() { "$cli" "$@" --help | grep -oE '^ +(-[a-z],)?--[a-z-]+' | sed -E 's/.*(--[a-z-]+)/\1/'; }

for command in $(listed_commands); do expect "$command" servotrim-cli ""; done
for option in $(listed_options); do expect "$option" servotrim-cli --; done
for command in restore batch diff get; do
  for option in $(listed_options "$command"); do
    [ "$option" = --help ] || expect "$option" servotrim-cli "$command" --
  done
done
for option in $(listed_options points load); do
  [ "$option" = --help ] || expect "$option" servotrim-cli points load --
done
for sub in $(listed_commands points); do expect "$sub" servotrim-cli points ""; done
for type in pulse io direct unknown plus; do expect "--simulate=$type" servotrim-cli --simulate=; done
expect 115200 servotrim-cli --baud 1
expect auto servotrim-cli --baud ""
expect K22 servotrim-cli get K2
# An option's value is not taken for the subcommand.
expect save servotrim-cli --port /dev/ttyUSB0 points ""

if [ "$failures" -ne 0 ]; then
  echo "$failures completion(s) missing" >&2
  exit 1
fi
echo "completion offers every subcommand and option"
