#!/usr/bin/env bash
# CPU use of the card's window under Xvfb (software rendering) side by side with the
# terminal's in tmux, in one run: at the menu, and during the greeting show. Each display
# runs the card in realtime for SECONDS (default 10) of each phase; the share of one core
# comes from the process's own user + system time (/proc), and for the window the X
# server's beside it. The window is measured on a 1280 x 800 screen, the terminal at 80 x 25.
#   bench/window_cpu.sh [build-dir] [seconds]
# Needs Xvfb, tmux and python3.
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
qmr92=$(cd "$build/run" && pwd)/qmr92
work=$(mktemp -d)
xpid=""
trap '[ -n "$xpid" ] && kill "$xpid" 2>/dev/null; tmux -S "$work/tmux" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cp "$(dirname "$qmr92")/Qmr.Qmr" "$work/"
tick=$(getconf CLK_TCK)

# The show: the menu's bar down to it, the title's key.
printf '1 key Down\n+0.2 key Down\n+0.2 key Down\n+0.3 key Enter\n+3 key Space\n' > "$work/show.script"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# share FROM_S PID...: each one's share of one core between FROM_S and FROM_S + seconds
# after now, separated by " + ".
share() {
  local from=$1 pid a=() b=() i out=""
  shift
  sleep "$from"
  for pid in "$@"; do a+=("$(cpu_ticks "$pid")"); done
  sleep "$seconds"
  for pid in "$@"; do b+=("$(cpu_ticks "$pid")"); done
  for i in "${!a[@]}"; do
    out+=$(awk -v a="${a[$i]}" -v b="${b[$i]}" -v t="$tick" -v s="$seconds" 'BEGIN {printf "%.1f%%", 100 * (b - a) / t / s}')
    [ "$i" -lt $((${#a[@]} - 1)) ] && out+=" + "
  done
  echo "$out"
}

display=$((300 + $$ % 5000))
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
sleep 1

window() {  # SCRIPT_ARGS... ; prints the share
  DISPLAY=":$display" "$qmr92" --dir="$work" --display=window --audio=none "$@" >/dev/null 2>&1 &
  local pid=$!
  share 6 "$pid" "$xpid"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}
terminal() {
  tmux -S "$work/tmux" -f /dev/null new-session -d -x 80 -y 25 \
    "exec env LC_ALL=C.UTF-8 TERM=tmux-256color '$qmr92' --dir='$work' --display=terminal --audio=none $*"
  local pid
  pid=$(tmux -S "$work/tmux" display-message -p '#{pane_pid}')
  share 6 "$pid"
  tmux -S "$work/tmux" kill-server 2>/dev/null || true
}

printf '%-6s %-24s %s\n' "" "window + X server" terminal
printf '%-6s %-24s %s\n' menu "$(window)" "$(terminal)"
printf '%-6s %-24s %s\n' show "$(window --script="$work/show.script")" "$(terminal --script="$work/show.script")"
