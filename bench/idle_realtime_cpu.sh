#!/usr/bin/env bash
# CPU use of a realtime run that only waits: the menu waiting for a key, for SECONDS of
# wall time (default 10). Prints the share of one core used. (A card that cannot start no
# longer waits headless for a key, so the refusal box can no longer be the wait.)
# Usage: bench/idle_realtime_cpu.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
. "$(dirname "$0")/common.sh"
card_work "$build"
# A key due long after the end: without input still to come a headless wait ends at once.
echo "86400 key Esc" > "$work/script"
TIMEFORMAT='%R %U %S'
t=$( { time "$run/qmr92" --dir="$work" --display=headless --clock=realtime --audio=none \
        --script="$work/script" --max-time="$seconds" >/dev/null 2>&1 || true; } 2>&1 | tail -1 )
echo "$t" | awk '{printf "wall %.2f s, CPU %.3f s: %.2f%% of one core\n", $1, $2 + $3, 100 * ($2 + $3) / $1}'
