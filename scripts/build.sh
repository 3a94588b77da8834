#!/usr/bin/env bash
# Installs what is missing, configures and builds everything (engine, tools, tests, runtime
# folder). Idempotent: a second run only rebuilds what changed.
# Usage: scripts/build.sh [extra cmake -D options...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORK_BUILD_DIR:-$root/build}"

. "$root/scripts/as-user.sh"
run_as_invoking_user "$0" "$@"

"$root/scripts/install-deps.sh"

# A build left by an older run through sudo belongs to root, and the user cannot write into it.
if [ "$(id -u)" -ne 0 ] && [ -e "$build" ]; then
  foreign="$(find "$build" -maxdepth 2 ! -user "$(id -u)" -print -quit 2>/dev/null || true)"
  if [ -n "$foreign" ]; then
    echo "$build holds files of another user (from an older run through sudo?), e.g. $foreign;" \
      "give it back with: sudo chown -R $(id -un): $build" >&2
    exit 1
  fi
fi

launcher=()
# The compiler cache hashes paths below the root relative to it, so a clone elsewhere still hits.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR=1
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
elif [ $# -gt 0 ]; then
  cmake "$build" "$@"
fi
cmake --build "$build" -j "$(nproc)"
