#!/usr/bin/env bash
# The recordings of the built-in tour (menu, the whole greeting show, the goodbye): the video
# as MP4 and as WebM, and the terminal cast, each made in fast pacing; then a headless
# realtime cast of the first SECONDS (default 10) of the card. For each: host wall and CPU
# time, peak resident memory (with GNU time), the file's size, the emulated length and how
# many times faster than real time it was made; for the realtime cast, the share of a core.
# Usage: bench/recordings.sh [build-dir] [--cores=LIST] [--seconds=N] [--video-size=WxH]
#   --cores=0,1   pinned to those cores (taskset), as on a CI machine with two
set -euo pipefail
build=${1:-build}
shift || true
pin=()
seconds=10
extra=()
for a in "$@"; do
  case $a in
    --cores=*) pin=(taskset -c "${a#--cores=}") ;;
    --seconds=*) seconds=${a#--seconds=} ;;
    *) extra+=("$a") ;;
  esac
done
. "$(dirname "$0")/common.sh"
card_work "$build"
gnu_time=()
[ -x /usr/bin/time ] && gnu_time=(/usr/bin/time -f '%e %U %S %M' -o "$work/time")

# run NAME FILE OPTIONS...: the card headless with the options, measured into $wall $cpu $rss
run_card() {
  if [ ${#gnu_time[@]} -gt 0 ]; then
    "${gnu_time[@]}" "${pin[@]}" "$run/qmr92" --dir="$work" --display=headless --time-of-day=12:00:00 \
      "$@" --trace="$work/trace" >/dev/null 2>"$work/err" || true
    read -r wall user sys rss_kb <"$work/time"
  else
    TIMEFORMAT='%R %U %S'
    read -r wall user sys < <({ time "${pin[@]}" "$run/qmr92" --dir="$work" --display=headless \
      --time-of-day=12:00:00 "$@" --trace="$work/trace" >/dev/null 2>"$work/err" || true; } 2>&1 | tail -1)
    rss_kb=0
  fi
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')
  length=$(tail -1 "$work/trace" | sed 's/.*"t":\([0-9.]*\).*/\1/')
}

measure() {  # name, file, then the recording's options
  local name=$1 file=$2
  shift 2
  run_card "$@"
  grep -q '"event":"exit","status":0' "$work/trace" || { echo "$name: the run did not end through the menu"; cat "$work/err"; exit 1; }
  local size
  size=$(stat -c %s "$work/$file")
  awk -v n="$name" -v w="$wall" -v c="$cpu" -v r="$rss_kb" -v s="$size" -v l="$length" 'BEGIN {
    printf "%-5s wall %6.2f s  cpu %6.2f s  peak %4s MB  size %6.2f MB  emulated %.1f s (%.0fx real time)\n",
      n, w, c, (r > 0 ? sprintf("%4.0f", r / 1024) : "   ?"), s / 1e6, l, l / w }'
}

[ ${#pin[@]} -gt 0 ] && echo "pinned to cores ${pin[2]}"
measure mp4 show.mp4 --video="$work/show.mp4" "${extra[@]}"
measure webm show.webm --video="$work/show.webm" "${extra[@]}"
measure cast card.cast --cast="$work/card.cast"
# A realtime recording beside no display: it should sleep through the card's waits.
run_card --clock=realtime --audio=none --cast="$work/live.cast" --max-time="$seconds"
awk -v w="$wall" -v c="$cpu" 'BEGIN {
  printf "realtime cast: wall %.2f s  cpu %.3f s  %.1f%% of one core\n", w, c, 100 * c / w }'
