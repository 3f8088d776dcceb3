#!/usr/bin/env bash
# The recordings of the built-in tour (menu, the whole greeting show, the goodbye): the video
# as MP4 and as WebM, and the terminal cast. Prints each one's host wall and CPU time, its size
# and the emulated length of the run.
# Usage: bench/recordings.sh [build-dir] [--video-size=WxH]
set -euo pipefail
build=${1:-build}
shift || true
. "$(dirname "$0")/common.sh"
card_work "$build"
measure() {  # name, then the recording's options
  local name=$1 file=$2
  shift 2
  local start end cpu
  TIMEFORMAT='%R %U %S'
  cpu=$( { time "$run/qmr92" --dir="$work" --display=headless "$@" --trace="$work/trace" >/dev/null 2>"$work/err"; } 2>&1 | tail -1 )
  grep -q '"event":"exit","status":0' "$work/trace" || { echo "$name: the run did not end through the menu"; cat "$work/err"; exit 1; }
  local length size
  length=$(tail -1 "$work/trace" | sed 's/.*"t":\([0-9.]*\).*/\1/')
  size=$(stat -c %s "$work/$file")
  echo "$cpu" | awk -v n="$name" -v s="$size" -v l="$length" \
    '{printf "%-5s wall %6.2f s  cpu %6.2f s  size %6.2f MB  emulated %.1f s (%.0fx real time)\n", n, $1, $2 + $3, s / 1e6, l, l / $1}'
}
measure mp4 show.mp4 --video="$work/show.mp4" "$@"
measure webm show.webm --video="$work/show.webm" "$@"
measure cast card.cast --cast="$work/card.cast"
