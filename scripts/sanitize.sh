#!/usr/bin/env bash
# Builds the tests with sanitizers in a build folder of their own and runs them.
#   scripts/sanitize.sh address   AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/):
#                                 the whole suite; every report ends its test as a failure
#   scripts/sanitize.sh thread    ThreadSanitizer (build-tsan/): the test groups whose code
#                                 starts threads (loader jobs, video decoding, music and module
#                                 playback, audio capture and its file stand-in, MIDI input and
#                                 its file stand-in, the control window, recording)
# Only what the run needs is built (no benchmarks; for the thread run only its groups, the
# program and the runtime folder). Needs no display or sound card.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-address}"

"$root/scripts/install-deps.sh"
launcher=()
# The compiler cache hashes paths below the root relative to it, so a clone elsewhere still hits.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# The groups whose code starts threads in the test process, by test executable: loader jobs
# (gfx), video decoding (effects_video, media), music and module playback (media), audio
# capture, MIDI input and their file stand-ins (inputs), the control window (control), the
# recorder (app), the performance mode's loop (perform), the beat tracker's thread and the MIDI
# clock (tempo). The groups that run the program as a child process run it plainly and under
# AddressSanitizer; under ThreadSanitizer they would only repeat these paths many times slower.
thread_groups=(gfx_tests effects_video_logic_tests effects_video_gl_tests tork_media_tests
  tork_media_gl_tests inputs_tests control_tests app_tests perform_tests tempo_tests)

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
case "$kind" in
  address)
    build="${TORK_ASAN_BUILD_DIR:-$root/build-asan}"
    sanitizers="address,undefined"
    targets=(all)
    labels=()
    # Leak checking stays off: the GL driver and fontconfig keep allocations until exit.
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ;;
  thread)
    build="${TORK_TSAN_BUILD_DIR:-$root/build-tsan}"
    sanitizers="thread"
    targets=(tork tork_runtime "${thread_groups[@]}")
    labels=(-L "^($(IFS='|'; echo "${thread_groups[*]}"))\$")
    # Races inside libraries we do not build (the GL driver, the sound server client) are
    # theirs; ours are reported with both stacks and fail the test.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4:suppressions=$root/scripts/tsan.supp"
    ;;
  *) echo "usage: $0 address|thread" >&2; exit 2 ;;
esac

# The data set is made by the plain build's generator when there is one: the same data, without
# the instrumented generator's long run.
gen=()
plain_gen="${TORK_BUILD_DIR:-$root/build}/bin/tork-gen"
[ -x "$plain_gen" ] && gen=(-DTORK_GEN_TOOL="$plain_gen")
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTORK_SANITIZE="$sanitizers" -DTORK_BENCH=OFF "${gen[@]}" "${launcher[@]}" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
ctest --test-dir "$build" -j "$(nproc)" "${labels[@]}" --output-on-failure --timeout 1800
