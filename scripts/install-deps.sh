#!/usr/bin/env bash
# Installs every Debian 12 package the engine, its tools and its tests need.
# Idempotent: packages already present are skipped, so a second run is quick. Runs as the user:
# sudo is called only when something is missing (and not at all as root, as in CI).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libturbojpeg0-dev
  libmpg123-dev libmp3lame-dev libopenmpt-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev libavdevice-dev
  portaudio19-dev libasound2-dev librtmidi-dev libaubio-dev ableton-link-dev
  libzip-dev libfreetype-dev libfontconfig-dev fonts-liberation
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  liblo-dev libcivetweb-dev nlohmann-json3-dev
  xvfb xauth  # a virtual X display: the control window's run test
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Root is needed only here, to install what is missing; a user is asked through sudo.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "missing packages: ${missing[*]}; install them as root (apt-get install --no-install-recommends ...)" >&2
    exit 1
  fi
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
echo "installing: ${missing[*]}" >&2
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
