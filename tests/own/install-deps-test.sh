#!/usr/bin/env bash
# The package installer asks for root only to install what is missing: nothing missing runs no
# sudo and no apt-get; a user gets sudo apt-get for the missing packages only; root (as in CI)
# runs apt-get itself. The system's tools are stood in for by small scripts on PATH that log
# their calls. Usage: install-deps-test.sh <repository root>
set -euo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
# Every package is installed except those named in $MISSING.
for last in "$@"; do :; done
for p in $MISSING; do [ "$p" = "$last" ] && exit 1; done
printf 'install ok installed'
STUB
cat > "$work/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
for tool in sudo apt-get; do
  cat > "$work/bin/$tool" <<STUB
#!/bin/sh
echo "$tool \$*" >> "$work/calls"
[ "$tool" = sudo ] && exec "\$@"
exit 0
STUB
done
chmod +x "$work/bin/"*
fail=0
check() {  # check NAME UID MISSING EXPECTED-CALLS
  rm -f "$work/calls"; touch "$work/calls"
  if ! PATH="$work/bin:$PATH" FAKE_UID="$2" MISSING="$3" bash "$root/scripts/install-deps.sh" 2>/dev/null; then
    echo "FAIL $1: the installer failed"; fail=1; return
  fi
  got="$(cat "$work/calls")"
  if [ "$got" != "$4" ]; then
    printf 'FAIL %s:\n  expected: %s\n  got:      %s\n' "$1" "$4" "$got"; fail=1
  else
    echo "ok $1"
  fi
}
check "nothing missing, as a user" 1000 "" ""
check "nothing missing, as root" 0 "" ""
check "a user gets sudo for the missing packages" 1000 "cmake ccache" \
"sudo apt-get update -qq
apt-get update -qq
sudo apt-get install -y -qq --no-install-recommends cmake ccache
apt-get install -y -qq --no-install-recommends cmake ccache"
check "root installs without sudo" 0 "libpng-dev" \
"apt-get update -qq
apt-get install -y -qq --no-install-recommends libpng-dev"
exit $fail
