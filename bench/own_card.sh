#!/usr/bin/env bash
# A card of one's own: `scrnlib import` of a 4000 x 3000 JPEG (wall time and peak memory of
# the whole tool), and the start of `qmr92 --card` against the shipped card's (the library is
# made at start): the median of N starts that end at once (a script that quits at 0).
#
# usage: bench/own_card.sh BUILD_DIR [--starts=N]
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [--starts=N]}
shift
starts=21
for a in "$@"; do
  case $a in
    --starts=*) starts=${a#--starts=} ;;
    *) echo "unknown option $a" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
run=$build/run
for f in "$run/qmr92" "$run/scrnlib" "$run/Qmr.Qmr" "$build/bench/bench_photo"; do
  [ -e "$f" ] || { echo "$f is not built" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_photo" --write-jpeg="$work/photo.jpg"
echo "photo: 4000 x 3000 JPEG, $(stat -c %s "$work/photo.jpg") bytes"
/usr/bin/env time -f "%e %M" -o "$work/time" "$run/scrnlib" import "$work/photo.jpg" -o "$work/out" >/dev/null
read -r wall rss <"$work/time"
echo "scrnlib import: ${wall} s wall, peak resident ${rss} KiB"

# Medians of the start, in milliseconds.
median_ms() {
  local times=()
  for _ in $(seq "$starts"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}
echo "0 quit" >"$work/quit"
mkdir -p "$work/card"
cp "$work/photo.jpg" "$work/card/photo.jpg"
printf 'greeting = "Happy Holidays from us"\n[pictures]\nSANTA1 = "photo.jpg"\n' >"$work/card/card.toml"
shipped=$(median_ms "$run/qmr92" --dir="$run" --script="$work/quit")
example=$(median_ms "$run/qmr92" --dir="$run" --card="$root/examples/own-card" --script="$work/quit")
big=$(median_ms "$run/qmr92" --dir="$run" --card="$work/card" --script="$work/quit")
echo "start, median of $starts: shipped card ${shipped} ms; examples/own-card ${example} ms;" \
  "a card with the 4000 x 3000 JPEG ${big} ms"
