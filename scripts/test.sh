#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (packages, build, runtime folder) and runs the whole test
# suite through ctest. Needs no display or sound card. Runs as the user; sudo is asked for only
# to install missing packages.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORK_BUILD_DIR:-$root/build}"
. "$root/scripts/as-user.sh"
run_as_invoking_user "$0" "$@"
"$root/scripts/build.sh"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure --timeout 900
