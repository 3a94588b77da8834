#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, build, runtime folder) and runs the show.
# Extra arguments go to the program (see `build/bin/tork --help`), e.g. --windowed or
# --music mysong.flac --pictures ~/photos; the files they name are found from the current folder.
# With no display, it records the first minutes of the show (with its music) to a video file.
# Runs as the user; sudo is asked for only to install missing packages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORK_BUILD_DIR:-$root/build}"
. "$root/scripts/as-user.sh"
run_as_invoking_user "$0" "$@"
"$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ $# -eq 0 ]; then
  out="$build/show.mp4"
  minutes="${TORK_RECORD_MINUTES:-2}"
  echo "No display: recording the first $minutes minutes of the show to $out" >&2
  "$build/bin/tork" --data "$build/runtime" --record "$out" --duration "$((minutes * 60))"
  echo "The show was recorded to $out" >&2
  exit 0
fi
# The build's runtime folder, unless the arguments name another.
data=(--data "$build/runtime")
for arg in "$@"; do
  case "$arg" in --data | --data=*) data=() ;; esac
done
exec "$build/bin/tork" "${data[@]}" "$@"
