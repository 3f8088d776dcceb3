#!/usr/bin/env bash
# CPU use of a headless realtime recording: the built-in tour recorded as a cast for SECONDS
# of wall time (default 20). Prints the share of one core used per wall second.
# Usage: bench/recording_realtime_cpu.sh [build-dir] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-20}
. "$(dirname "$0")/common.sh"
card_work "$build"
TIMEFORMAT='%R %U %S'
t=$( { time "$run/qmr92" --dir="$work" --display=headless --clock=realtime --audio=none \
        --cast="$work/card.cast" --max-time="$seconds" >/dev/null 2>&1 || true; } 2>&1 | tail -1 )
echo "$t" | awk '{printf "wall %.2f s, CPU %.3f s: %.2f%% of one core\n", $1, $2 + $3, 100 * ($2 + $3) / $1}'
