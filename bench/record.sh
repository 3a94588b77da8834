#!/usr/bin/env bash
# Recording speed: records SECONDS (default 60) of the show with `tork --record` and prints the
# wall-clock time, the processor time and how many times faster than real time it ran.
# Usage: bench/record.sh [SECONDS] [TORK]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
tork="${2:-$root/build/bin/tork}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
start=$(date +%s.%N)
times="$( { /usr/bin/time -f '%U %S' "$tork" --record "$out/show.mp4" --duration "$seconds" \
  2>&1 >/dev/null | tr '\r' '\n' | tail -1; } )"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v len="$seconds" -v t="$times" 'BEGIN {
  split(t, c, " "); wall = e - s;
  printf "--record of %d s of show: %.1f s wall (%.1f s user + %.1f s system), %.2fx real time\n",
         len, wall, c[1], c[2], len / wall }'
