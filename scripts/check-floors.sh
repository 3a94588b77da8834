#!/usr/bin/env bash
# Checks that every folder includes only folders below it. The floors, lowest first:
#   platform, io, engine, gl, gfx, input, effects, app (app/window included), then tools and bench.
# Tests may include anything. Prints each offending include with its file and line; exit 1 if any.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

floors=(platform io engine gl gfx input effects app tools bench)
declare -A level
for i in "${!floors[@]}"; do level[${floors[$i]}]=$i; done
# tools and bench stand side by side on the top floor: neither includes the other.
level[bench]=${level[tools]}

bad=0
while IFS= read -r file; do
  own=${file%%/*}
  [ -n "${level[$own]+x}" ] || continue
  while IFS=: read -r line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    [ -n "${level[$target]+x}" ] || continue
    if [ "$target" != "$own" ] && [ "${level[$target]}" -ge "${level[$own]}" ]; then
      echo "$file:$line: $own/ includes $target/: ${text#"${text%%[![:space:]]*}"}"
      bad=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$file" || true)
done < <(git ls-files '*.h' '*.hpp' '*.cpp' '*.cc' '*.c')

if [ "$bad" -ne 0 ]; then
  echo "includes run up the floors (see docs/DEVELOPING.md)" >&2
  exit 1
fi
echo "floors: every include points down"
