#!/usr/bin/env bash
# Launch to the first frame: runs the show (or, with TORK_STARTUP_MODE=perform, the performance
# mode) off-screen for one frame RUNS times (default 5) and prints the time of each start-up step
# that `tork --verbose` reports, then the median of "first show frame presented" (or "first
# performance frame presented"). Usage: [TORK_STARTUP_MODE=perform] bench/startup.sh [RUNS] [TORK]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
tork="${2:-$root/build/bin/tork}"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
mode="${TORK_STARTUP_MODE:-show}"
args=()
label="show"
[ "$mode" = perform ] && args=(--perform) && label="performance"
firsts=()
for ((i = 1; i <= runs; i++)); do
  steps="$("$tork" "${args[@]}" --windowed --frames 1 --verbose 2>&1 | grep '^start-up: ' || true)"
  echo "run $i: $(echo "$steps" | sed 's/^start-up: //' | paste -sd ';' -)"
  first="$(echo "$steps" | sed -n "s/^start-up: first $label frame presented at \\([0-9]*\\) ms\$/\\1/p")"
  [ -n "$first" ] && firsts+=("$first")
done
if [ "${#firsts[@]}" -eq 0 ]; then
  echo "no run reached its first $label frame" >&2
  exit 1
fi
median="$(printf '%s\n' "${firsts[@]}" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')"
echo "launch to first $label frame: median $median ms over ${#firsts[@]} runs"
