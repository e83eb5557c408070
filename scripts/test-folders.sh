#!/usr/bin/env bash
# Runs a test command with per-user folders of its own and answers the
# command's exit status.
#
# The system keeps its settings, logs and data in the user's folders
# (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME) and its scratch files in
# TMPDIR. A test run must neither read the settings of the user who runs it
# nor write into that user's folders, and two test processes running at the
# same time (ctest -j, one process per test case) must not share a settings
# file. Each run therefore gets a fresh folder below STRATA_TEST_FOLDERS (the
# build tree's "test-homes") holding config/, data/, cache/, tmp/ and run/
# (XDG_RUNTIME_DIR, private as that folder must be), and no session bus: a
# test never reaches the user's desktop session or keyring. The folder is
# removed when the command succeeds and kept, with its path on standard
# error, when it fails, so that what the test left can be read.
#
# Mesa's shader cache would move into the fresh cache folder too and start
# cold in every process; it lives in one folder shared by all the runs of the
# build tree instead (STRATA_TEST_FOLDERS/mesa_shader_cache), unless the
# caller names one. Mesa locks its cache entries, so runs side by side can
# share it.
set -uo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 command [arguments...]" >&2
  exit 2
fi

root="${STRATA_TEST_FOLDERS:-}"
if [ -z "$root" ] || [ "${root#/}" = "$root" ]; then
  echo "test-folders: STRATA_TEST_FOLDERS must name an absolute folder" >&2
  exit 2
fi
mkdir -p "$root" || exit 1
# A short name: sockets made below tmp/ and run/ must stay within the
# 108 bytes a socket path may have.
work="$(mktemp -d "$root/XXXXXXXX")" || exit 1
if ! mkdir -p "$work/config" "$work/data" "$work/cache" "$work/tmp" "$work/run" ||
   ! chmod 700 "$work" "$work/run"; then
  echo "test-folders: cannot make the folders in $work" >&2
  rm -rf "$work"
  exit 1
fi
printf '%q ' "$@" >"$work/command"

export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run"
export TMPDIR="$work/tmp"
export MESA_SHADER_CACHE_DIR="${MESA_SHADER_CACHE_DIR:-$root}"
unset DBUS_SESSION_BUS_ADDRESS

"$@"
status=$?
if [ "$status" -eq 0 ]; then
  # A test may leave a folder it made read-only to test a refused save.
  rm -rf "$work" 2>/dev/null || { chmod -R u+rwx "$work" && rm -rf "$work"; }
else
  echo "test-folders: the user folders of the failed run are kept in $work" >&2
fi
exit "$status"
