#!/usr/bin/env bash
# The web control surface in a real browser: starts `tork --perform --web 0` headless in a
# working copy of the runtime folder, drives the page with Debian's Chromium (headless) through
# puppeteer-core (from npm; it never downloads a browser of its own) and keeps the screenshots.
#   scripts/browser-test.sh [SCREENSHOT_DIR]    (default build/browser-test)
# Installs chromium and Node.js (Debian packages) when missing. Exit status 0 when every check
# of tests/web/browser-test.mjs passed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TORK_BUILD_DIR:-$root/build}"
runtime="${TORK_RUNTIME:-$build/runtime}"
shots="$(realpath -m "${1:-$build/browser-test}")"
mkdir -p "$shots"

need=()
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_DOWNLOAD=1
(cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)

# A working copy of the runtime folder (the page from the sources), so loads and saves stay in it.
work="$(mktemp -d /tmp/tork-browser-XXXXXX)"
for entry in data shaders blow.job archive.cfg; do
  [ -e "$runtime/$entry" ] && ln -s "$runtime/$entry" "$work/$entry"
done
cp -r "$runtime/presets" "$work/presets"
cp -r "$root/content/web" "$work/web"

log="$work/tork.txt"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/bin/tork" --data "$work" --windowed \
  --perform --frames 100000 --web 0 2> "$log" &
tork=$!
cleanup() { kill -INT "$tork" 2>/dev/null || true; wait "$tork" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
url=""
for _ in $(seq 1 300); do
  url="$(sed -n 's/^web control surface: //p' "$log" | head -n 1)"
  [ -n "$url" ] && break
  kill -0 "$tork" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.2
done
[ -n "$url" ] || { echo "the engine did not say its web address" >&2; cat "$log" >&2; exit 1; }
echo "engine at $url"
node "$root/tests/web/browser-test.mjs" "$url" "$shots"
