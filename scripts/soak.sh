#!/usr/bin/env bash
# Soak run: the show and the performance mode, each for MINUTES of show time (default 60) at a
# fixed step, off-screen, recording nothing. Each writes a --stats line per minute of show time
# (resident memory, open files, live GL objects, GL errors so far); the run fails when either
# program fails, a GL error appears, or a figure grows past its level after the warm-up.
#
# The show: after its scripted rows the timeline keeps switching the left side between sets 0
# and 3 and their presets every 1.65 s, so a long run keeps loading layer sets.
# The performance mode: a key script repeats a cycle that switches effects, loads the show's and
# the catalogue's layer sets, saves a side, undoes loads, copies and pastes a layer and saves and
# loads an effect preset, on both sides. It runs in a copy of the runtime folder, so nothing the
# build made is changed.
#
# Usage: scripts/soak.sh [MINUTES]
# Environment: TORK_BUILD_DIR (default build/), SOAK_STEP_MS (show time per frame, default 40),
# SOAK_WARMUP_MINUTES (minutes whose highest figures are the levels; default a quarter of the
# run, at least 1), SOAK_RSS_TOLERANCE_KB (default 16384), SOAK_FD_TOLERANCE (default 2),
# SOAK_GL_TOLERANCE (objects of each kind, default 2), SOAK_KEEP=1 keeps the work folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORK_BUILD_DIR:-$root/build}"
minutes="${1:-60}"
step="${SOAK_STEP_MS:-40}"
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 2 ]; then
  echo "usage: scripts/soak.sh [MINUTES]   (at least 2)" >&2
  exit 2
fi
if ! [[ "$step" =~ ^[0-9]+$ ]] || [ "$step" -lt 1 ]; then
  echo "SOAK_STEP_MS must be a positive number of milliseconds" >&2
  exit 2
fi
warmup="${SOAK_WARMUP_MINUTES:-$(( minutes / 4 < 1 ? 1 : minutes / 4 ))}"
rss_tolerance="${SOAK_RSS_TOLERANCE_KB:-16384}"
fd_tolerance="${SOAK_FD_TOLERANCE:-2}"
gl_tolerance="${SOAK_GL_TOLERANCE:-2}"
tork="$build/bin/tork"
if [ ! -x "$tork" ] || [ ! -d "$build/runtime/data" ]; then
  echo "no build in $build: run scripts/build.sh first" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tork-soak.XXXXXX")"
if [ "${SOAK_KEEP:-0}" != 1 ]; then
  trap 'rm -rf "$work"' EXIT
fi
# One copy per program: the performance mode writes layer sets, presets and its undo slot.
cp -a "$build/runtime" "$work/show-runtime"
cp -a "$build/runtime" "$work/perform-runtime"

frames=$(( minutes * 60000 / step + 1 ))

# The performance mode's key script: a cycle of 30 presses, one every `gap` ms of loop time (two
# frames at least, so each press's keys are up again before the next), repeated until the run's
# end. Cycle k loads preset k of each bank in turn, so every layer set of banks 0-2 comes by.
keys="$work/keys.txt"
gap=$(( step * 2 > 200 ? step * 2 : 200 ))
{
  echo "# soak cycle: effects, loads, saves, undo, clipboard and effect presets on both sides"
  cycle=0
  for (( c = 1000; c < minutes * 60000; c += 30 * gap )); do
    f=$(( cycle % 8 + 1 ))
    g=$(( cycle % 5 + 1 ))
    n=$(( cycle % 10 ))
    i=0
    for press in 1 T T ctrl+shift+9 shift+9 ctrl+F1 ctrl+shift+0 shift+0 "F$f" ctrl+c F12 \
        ctrl+v ctrl+shift+1 "F$g" R "ctrl+Num$n" 5 ctrl+shift+2 "F$g" T "Num$n" ctrl+shift+1 \
        "F$(( (cycle + 2) % 7 + 1 ))" F12 ctrl+shift+9 shift+9 1 F1 F12 Tab; do
      echo "$(( c + i * gap )) $press"
      i=$(( i + 1 ))
    done
    cycle=$(( cycle + 1 ))
  done
} > "$keys"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
common=(--windowed --fixed-step "$step" --frames "$frames" --check-gl)
echo "soak: $minutes minutes of show time at $step ms a frame ($frames frames) in each of the"
echo "show and the performance mode; levels from the first $warmup minutes; work folder $work"
nice "$tork" --data "$work/show-runtime" "${common[@]}" --stats "$work/show.tsv" \
  > "$work/show.log" 2>&1 &
show_pid=$!
nice "$tork" --perform --data "$work/perform-runtime" --user-dir "$work/perform-runtime" "${common[@]}" --keys "$keys" \
  --stats "$work/perform.tsv" > "$work/perform.log" 2>&1 &
perform_pid=$!
show_status=0
perform_status=0
wait "$show_pid" || show_status=$?
wait "$perform_pid" || perform_status=$?

failed=0
# Checks one stats file: every figure after the warm-up must stay within its tolerance of the
# highest level seen during the warm-up, and no GL error may appear.
check() {
  local name="$1" file="$2"
  if [ ! -s "$file" ] || [ "$(wc -l < "$file")" -lt 2 ]; then
    echo "$name: no figures written"
    return 1
  fi
  awk -F'\t' -v name="$name" -v warm=$(( warmup * 60 )) -v rss="$rss_tolerance" \
      -v fds="$fd_tolerance" -v glt="$gl_tolerance" '
    NR == 1 { for (i = 1; i <= NF; ++i) col[i] = $i; next }
    {
      if ($11 + 0 > 0 && !glerr) { printf "%s: GL errors by %s s: %s\n", name, $1, $11; glerr = 1; bad = 1 }
      if ($1 <= warm) {
        for (i = 2; i <= 10; ++i) if (!(i in level) || $i + 0 > level[i]) level[i] = $i + 0
        next
      }
      later = 1
      for (i = 2; i <= 10; ++i) {
        tol = (i == 2) ? rss : (i == 3) ? fds : glt
        if ($i + 0 > level[i] + tol && !(i in told)) {
          printf "%s: %s grew to %s at %s s (level %s, tolerance %s)\n", name, col[i], $i, $1, level[i], tol
          told[i] = 1; bad = 1
        }
      }
    }
    END {
      if (!later) { printf "%s: no figures after the warm-up\n", name; bad = 1 }
      exit bad
    }' "$file"
}

for run in show perform; do
  echo
  echo "== $run (show time in s; memory in KiB; GL objects alive) =="
  if [ -s "$work/$run.tsv" ]; then column -t -s $'\t' "$work/$run.tsv"; fi
done
echo
if [ "$show_status" -ne 0 ]; then
  echo "show: exit status $show_status; its last lines:"; tail -n 5 "$work/show.log"; failed=1
fi
if [ "$perform_status" -ne 0 ]; then
  echo "perform: exit status $perform_status; its last lines:"; tail -n 5 "$work/perform.log"; failed=1
fi
check show "$work/show.tsv" || failed=1
check perform "$work/perform.tsv" || failed=1
echo "tolerances after the first $warmup minutes: memory +$rss_tolerance KiB, open files" \
  "+$fd_tolerance, GL objects +$gl_tolerance of each kind; GL errors: none"
if [ "$failed" -ne 0 ]; then
  echo "soak: FAILED"
  exit 1
fi
echo "soak: flat"
