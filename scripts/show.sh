#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, build, runtime folder) and runs the show.
# Extra arguments go to the program (see `build/bin/tork --help`), e.g. --windowed.
# With no display, it records the first minutes of the show (with its music) to a video file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cd "$build/runtime"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ $# -eq 0 ]; then
  out="$build/show.mp4"
  minutes="${TORK_RECORD_MINUTES:-2}"
  echo "No display: recording the first $minutes minutes of the show to $out" >&2
  "$build/bin/tork" --record "$out" --duration "$((minutes * 60))"
  echo "The show was recorded to $out" >&2
  exit 0
fi
exec "$build/bin/tork" "$@"
