#!/usr/bin/env bash
# The terminal display, measured as a whole process (run by hand, not in CI):
#   - CPU of one core while it runs               (goal: under 3 %)
#   - bytes written to the terminal per second    (goal: under 30 KB/s)
#     and their ratio to a full redraw at every frame (goal: under 5 %)
#   - time from start to the first frame          (goal: under 100 ms; see terminal_startup.sh)
# It runs in a private tmux server at 80 x 25 under script(1), which logs every byte the
# program writes with its time.
#
# usage: bench/terminal_bench.sh BUILD_DIR [--card] [--seconds=N]
#   default: the test program terminal_demo with its moving ticker;
#   --card:  qmr92 --display=terminal, the greeting show started from the menu, with the
#            library of BUILD_DIR/run (or of the directory $QMR92_DIR).
set -euo pipefail

. "$(dirname "$0")/common.sh"
terminal_options "$0 BUILD_DIR [--card] [--seconds=N]" seconds 10 "$@"
seconds=$value
need tmux script python3 ps

run_for=$((seconds + 4))
if [ $card -eq 1 ]; then
  prog=$build/run/qmr92
  name=qmr92
  dir=${QMR92_DIR:-$build/run}  # where Qmr.Qmr is
  cmd="$prog --display=terminal --audio=none --dir=$dir --max-time=$((run_for + 2))"
else
  prog=$build/frontends/terminal/terminal_demo
  name=terminal_demo
  cmd="$prog --animate --max-seconds=$run_for"
fi
[ -x "$prog" ] || { echo "$prog is not built" >&2; exit 2; }

tmux_work

origin=$(date +%s.%N)
tmx new-session -d -s bench -x 80 -y 25 \
  "$(under_script "$work/timing" "$work/typescript")"

# The program's own process: a descendant of the pane named like it.
find_pid() {
  local root=$1
  ps -e -o pid=,ppid=,comm= | awk -v root="$root" -v name="${name:0:15}" '
    { parent[$1] = $2; comm[$1] = $3 }
    END { for (p in parent) { q = p; while (q in parent && q != root && q > 1) q = parent[q];
          if (q == root && comm[p] == name) { print p; exit } } }'
}
pane=$(tmx display -p -t bench '#{pane_pid}')
pid=
for _ in $(seq 100); do
  pid=$(find_pid "$pane")
  [ -n "$pid" ] && break
  sleep 0.02
done
[ -n "$pid" ] || { echo "$name did not start" >&2; exit 1; }

if [ $card -eq 1 ]; then
  for _ in $(seq 200); do
    tmx capture-pane -p -t bench | grep -q "Exit To DOS" && break
    sleep 0.05
  done
  for key in Down Down Down Enter; do  # "Run The Holiday Greeting For 1992"
    sleep 0.3
    tmx send-keys -t bench $key
  done
  sleep 2
  tmx send-keys -t bench Space  # past the opening picture's press-key line, into the show
fi
sleep 1
tcont=$(date +%s.%N)
kill -CONT "$pid"  # the frontend repaints everything: the size of a full redraw
sleep 1

ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
cpu0=$(cpu)
t0=$(date +%s.%N)
sleep "$seconds"
cpu1=$(cpu)
t1=$(date +%s.%N)

# Wait for the end of the run, so that the log is complete.
for _ in $(seq 400); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done

python3 - "$work/timing" "$work/typescript" "$cpu0" "$cpu1" "$ticks" "$origin" "$tcont" "$t0" "$t1" <<'EOF'
import re, sys
timing, typescript, cpu0, cpu1, ticks = sys.argv[1:6]
origin, tcont, t0, t1 = (float(x) for x in sys.argv[6:])
# Times of the log count from the start of script(1), which is close to the origin.
tcont, t0, t1 = tcont - origin, t0 - origin, t1 - origin
seconds = t1 - t0
cpu_share = (float(cpu1) - float(cpu0)) / float(ticks) / seconds

chunks, t = [], 0.0
for line in open(timing):
    delay, size = line.split()
    t += float(delay)
    chunks.append((t, int(size)))
raw = open(typescript, "rb").read()
start = raw.index(b"\n") + 1  # after the "Script started" line
data, pos = [], start
for at, size in chunks:
    data.append((at, raw[pos:pos + size]))
    pos += size

escape = re.compile(rb"\x1b(\[[0-9;?$]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>]|.)")
first = next((at for at, b in data if len(re.findall(rb"[A-Za-z0-9]", escape.sub(b"", b))) >= 10), None)

# The full repaint after SIGCONT: it begins with clearing the screen.
full, full_at = 0, None
for i, (at, b) in enumerate(data):
    if at >= tcont - 0.05 and (b"\x1b[H\x1b[J" in b or b"\x1b[2J" in b):
        full_at = at
        for at2, b2 in data[i:]:
            if at2 - at > 0.005:
                break
            full += len(b2)
        break

rate = sum(len(b) for at, b in data if t0 < at <= t1) / seconds
print(f"CPU of one core:           {100 * cpu_share:6.2f} %   (goal < 3 %)")
print(f"bytes to the terminal:     {rate / 1000:6.2f} KB/s (goal < 30 KB/s)")
if full:
    print(f"full redraw:               {full:6d} bytes")
    print(f"against a full redraw at every frame (70 Hz): {100 * rate / (70 * full):5.2f} % (goal < 5 %)")
else:
    print("full redraw:               not found in the log")
if first is not None:
    print(f"start to first frame:      {1000 * first:6.1f} ms  (goal < 100 ms)")
EOF
