#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, build, runtime folder) and runs the show.
# Extra arguments go to the program (see `build/bin/tork --help`), e.g. --windowed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cd "$build/runtime"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ $# -eq 0 ]; then
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  out="$build/show.png"
  echo "No display: rendering 600 frames off-screen; the last frame goes to $out" >&2
  exec "$build/bin/tork" --frames 600 --fixed-step 40 --screenshot "$out"
fi
exec "$build/bin/tork" "$@"
