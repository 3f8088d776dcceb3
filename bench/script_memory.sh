#!/usr/bin/env bash
# Peak resident memory of a headless run with the largest scripts accepted (1 MiB, 100,000
# lines), beside a one-line script: what a script can cost at most.
#   bench/script_memory.sh [build-dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/run/Qmr.Qmr" "$work/"
# Each ends with a quit at 5 s, the run with 0.
printf '0 key Up\n5 quit\n' >"$work/one.script"
# 100,000 actions, keys and the quit (the most actions the bounds allow).
awk 'BEGIN { for (i = 1; i < 100000; i++) print "0 key Up"; print "5 quit" }' >"$work/lines.script"
# One action typing almost 1 MiB of text (the most bytes in one action).
{ printf '0 text '; head -c $(( (1 << 20) - 15 )) /dev/zero | tr '\0' 'x'; printf '\n5 quit\n'; } >"$work/text.script"
for s in one lines text; do
  size=$(stat -c %s "$work/$s.script")
  lines=$(wc -l <"$work/$s.script")
  status=0
  /usr/bin/time -o "$work/peak" -f '%M' "$build/run/qmr92" --dir="$work" --display=headless --audio=none \
    --script="$work/$s.script" >/dev/null 2>&1 || status=$?
  peak=$(tail -n 1 "$work/peak")
  printf '%-6s %8d bytes %7d lines  exit %d  peak RSS %6d KiB\n' "$s" "$size" "$lines" "$status" "$peak"
done
