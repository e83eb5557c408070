#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and answers the command's
# exit status.
#
# Tests that draw into windows and read the picture back from the X server
# cannot share a server: without a window manager every test's main window
# opens at the same place, and where one covers another the picture read back
# is the other program's. CTest runs several such tests at once, so each gets
# a server here. The server picks a free display number itself (-displayfd),
# so servers started at the same moment do not race for one; it ends with this
# script, also when the script is killed.
set -uo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX")" || exit 1
server=""
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The screen's size: STRATA_TEST_SCREEN (as "<width>x<height>x<depth>") when
# a test sets it, else the size that scripts/test.sh gives the shared server.
screen="${STRATA_TEST_SCREEN:-1280x1024x24}"

mkfifo "$work/display"
setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
  3>"$work/display" 2>"$work/server.log" &
server=$!

# The server writes its display number once it accepts connections; if it
# ends first the pipe closes and nothing is read.
number=""
read -r number <"$work/display"
if [ -z "$number" ]; then
  echo "own-display: the virtual X server did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi

DISPLAY=":$number" "$@"
