#!/usr/bin/env bash
# CPU milliseconds a frame of the tork-bench cases matching FILTER, summed over every thread
# (llvmpipe draws on its own threads), for each tork-bench binary given: the difference between
# runs of 10 and 60 frames, so start-up and loading cancel out. Unlike wall time, this figure
# holds steady while other work loads the machine, which makes it the one to compare two builds
# by. The floor case runs in both, so the figure includes one screen pass a frame.
# Usage: bench/cpu-ab.sh FILTER [TORK-BENCH ...]   (default: build/bin/tork-bench)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
filter="${1:?usage: bench/cpu-ab.sh FILTER [TORK-BENCH ...]}"
shift
[ "$#" -eq 0 ] && set -- "$root/build/bin/tork-bench"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
times="$(mktemp)"
trap 'rm -f "$times"' EXIT
cpu() {  # binary, frames: user + system seconds of one run
  /usr/bin/time -o "$times" -f "%U %S" "$1" --data "$root/build/runtime" --filter "$filter" \
    --frames "$2" >/dev/null 2>&1
  awk '{print $1 + $2}' "$times"
}
for bench in "$@"; do
  short="$(cpu "$bench" 10)"
  long="$(cpu "$bench" 60)"
  echo "$bench: $(awk -v a="$short" -v b="$long" 'BEGIN {printf "%.1f", (b - a) * 1000 / 50}') CPU ms a frame"
done
