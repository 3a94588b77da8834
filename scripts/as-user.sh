# Sourced by the set-up scripts (build.sh, show.sh, test.sh). Started through sudo, a script
# installs the missing packages as root and then runs again as the user who asked, so nothing in
# the tree, the build or the user folder ends up owned by root. Started as root without sudo (as
# in CI) or as a user, it goes on as it is. Needs $root (the repository root).
# Usage: run_as_invoking_user "$0" "$@"
run_as_invoking_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    "$root/scripts/install-deps.sh"
    echo "packages checked as root; going on as $SUDO_USER" >&2
    exec sudo -u "$SUDO_USER" -H \
      --preserve-env=DISPLAY,WAYLAND_DISPLAY,XAUTHORITY,XDG_RUNTIME_DIR,TORK_BUILD_DIR,TORK_RECORD_MINUTES,SDL_VIDEODRIVER,SDL_AUDIODRIVER \
      -- "$@"
  fi
}
