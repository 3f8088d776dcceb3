#!/usr/bin/env bash
# Wall time against emulated time over the whole card in realtime pacing (menu, pages, the
# full show, exit): about 8.5 minutes of wall time. Prints both and the drift.
# Usage: bench/realtime_drift.sh [build-dir]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/common.sh"
card_work "$build"
printf '%s\n' "1 key Enter" "2 key Space" "3 key Enter" "4 key Space" "5 key Enter" "6 key Space" \
  "7 key Enter" "12 key Space" "480 key Space" "490 key Space" "500 key Enter" > "$work/script"
start=$(date +%s.%N)
"$run/qmr92" --dir="$work" --display=headless --clock=realtime --audio=none \
  --script="$work/script" --trace="$work/trace" >/dev/null 2>&1
end=$(date +%s.%N)
emulated=$(tail -1 "$work/trace" | sed 's/.*"t":\([0-9.]*\).*/\1/')
awk -v s="$start" -v e="$end" -v m="$emulated" 'BEGIN {
  w = e - s; printf "wall %.3f s, emulated %.3f s, drift %.3f%%\n", w, m, 100 * (w - m) / m }'
