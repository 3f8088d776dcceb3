#!/usr/bin/env bash
# The whole card headless in fast pacing: the menu, every page, the full show and the exit.
# Prints the emulated length of the run and of the show, and the host CPU time (user + sys).
# Usage: bench/card_fast_run.sh [build-dir]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/common.sh"
card_work "$build"
cat > "$work/script" <<'SCRIPT'
1 key Enter
2 key Space
3 key Enter
4 key Space
5 key Enter
6 key Space
7 key Enter
12 key Space
480 key Space
490 key Space
500 key Enter
SCRIPT
best=""
for i in 1 2 3 4 5; do
  TIMEFORMAT='%U %S'
  t=$( { time "$run/qmr92" --dir="$work" --display=headless --clock=fast \
          --script="$work/script" --trace="$work/trace" >/dev/null 2>&1; } 2>&1 | tail -1 )
  cpu=$(echo "$t" | awk '{printf "%.3f", $1 + $2}')
  if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$cpu; fi
done
grep -q '"event":"exit","status":0' "$work/trace" || { echo "the run did not leave through the menu"; exit 1; }
show_start=$(grep '"name":"divider"' "$work/trace" | head -1 | sed 's/.*"t":\([0-9.]*\).*/\1/')
show_end=$(grep '"name":"qmrend2"' "$work/trace" | head -1 | sed 's/.*"t":\([0-9.]*\).*/\1/')
run_end=$(tail -1 "$work/trace" | sed 's/.*"t":\([0-9.]*\).*/\1/')
echo "emulated run: ${run_end} s; show (divider to qmrend2): $(awk -v a="$show_start" -v b="$show_end" 'BEGIN{printf "%.1f", b-a}') s"
echo "host CPU (best of 5): ${best} s"
