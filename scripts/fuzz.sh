#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) into build-fuzz/ and runs each of them.
#   scripts/fuzz.sh [SECONDS]      each target runs SECONDS (default 60) from its corpus
#   scripts/fuzz.sh --replay       only replays the kept crash reproducers (a regression check)
# Corpora grow in build-fuzz/corpus/<target>/ (seeded from the runtime folder and the test
# fixtures); a finding is written to build-fuzz/findings/<target>/ and fails the run. Keep a
# fixed finding's input in tests/fuzz/regressions/<target>/ so every later run replays it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runtime="${TORK_RUNTIME:-$root/build/runtime}"
mode="run"
seconds=60
if [ "${1:-}" = "--replay" ]; then mode="replay"; elif [ -n "${1:-}" ]; then seconds="$1"; fi

"$root/scripts/install-deps.sh"
# The fuzzers need clang with its runtime libraries (libFuzzer, the sanitizers).
if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "ok installed"; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi
launcher=()
# The compiler cache hashes paths below the root relative to it, so a clone elsewhere still hits.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORK_FUZZ=ON "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --target fuzz_targets -j "$(nproc)"

# The archive target decrypts the seeds' members with the runtime folder's password setting.
if [ -z "${TORK_ARCHIVE_PASSWORD:-}" ] && [ -f "$runtime/archive.cfg" ]; then
  TORK_ARCHIVE_PASSWORD="$(sed -n 's/^password=//p' "$runtime/archive.cfg" | head -n 1)"
  export TORK_ARCHIVE_PASSWORD
fi

# seeds TARGET: prints the seed files of a target, one a line.
seeds() {
  local fixtures="$root/tests/fixtures"
  case "$1" in
    fuzz_layer_records|fuzz_prl_text)
      find "$runtime/presets" "$fixtures/engine" -type f \( -name '*.prl' -o -name '*.prs' \) 2>/dev/null | head -n 40
      [ "$1" = fuzz_prl_text ] && find "$root/content/presets" -name '*.txt' | head -n 20 ;;
    fuzz_mesh) find "$runtime/data" "$fixtures/mesh" -type f \( -name '*.ob3' -o -name '*.lwd' \) 2>/dev/null | head -n 20 ;;
    fuzz_picture) find "$runtime/data" -type f \( -name '*.png' -o -name '*.jpg' \) -size -64k 2>/dev/null | head -n 30 ;;
    fuzz_data_file) find "$runtime/presets" -type f 2>/dev/null | head -n 10 ;;
    fuzz_archive) [ -f "$runtime/blow.job" ] && echo "$runtime/blow.job" ;;
    fuzz_midi_file) find "$root/tests/fixtures" -name '*.mid' 2>/dev/null ;;
    fuzz_key_script) find "$root/tests/fixtures" -name '*keys*.txt' 2>/dev/null ;;
    fuzz_demo_data) find "$runtime" "$root/tests/fixtures" -name '*.prd' 2>/dev/null | head -n 10 ;;
    fuzz_ribbon) find "$runtime/data" -name '*.dat' 2>/dev/null | head -n 10 ;;
    fuzz_osc_dispatch) find "$root/tests/fixtures/osc" -name '*.osc' 2>/dev/null ;;
    fuzz_json_commands) find "$root/tests/fixtures/web" -name '*.json' 2>/dev/null ;;
  esac
  return 0
}

status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  regressions="$root/tests/fuzz/regressions/$name"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    echo "== $name: replaying $(ls "$regressions" | wc -l) kept inputs"
    "$target" -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10 "$regressions"/* \
      >"$build/$name.replay.log" 2>&1 || { echo "$name: a kept input fails again"; tail -n 30 "$build/$name.replay.log"; status=1; }
  fi
  [ "$mode" = replay ] && continue
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  while IFS= read -r seed; do
    [ -n "$seed" ] && cp -f "$seed" "$corpus/seed-$(basename "$seed")"
  done < <(seeds "$name")
  echo "== $name: $seconds s"
  if ! "$target" "$corpus" -max_total_time="$seconds" -malloc_limit_mb=256 -rss_limit_mb=2048 \
       -timeout=10 -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 \
       >"$build/$name.log" 2>&1; then
    echo "$name: finding in $findings"; tail -n 40 "$build/$name.log"; status=1
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/$name.log" | tr '\n' ' '
  echo "corpus: $(ls "$corpus" | wc -l) inputs"
done
exit $status
