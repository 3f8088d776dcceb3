#!/usr/bin/env bash
# Time from start to the first frame in the terminal (goal: under 100 ms), over several
# starts (run by hand, not in CI). Each start runs in a private tmux server at 80 x 25 under
# script(1), whose timing log says when the first frame with text went out.
#
# usage: bench/terminal_startup.sh BUILD_DIR [--card] [--starts=N]
set -euo pipefail

. "$(dirname "$0")/common.sh"
terminal_options "$0 BUILD_DIR [--card] [--starts=N]" starts 10 "$@"
starts=$value
need tmux script python3
if [ $card -eq 1 ]; then
  prog=$build/run/qmr92
  dir=${QMR92_DIR:-$build/run}  # where Qmr.Qmr is
  cmd="$prog --display=terminal --audio=none --dir=$dir --max-time=1"
else
  prog=$build/frontends/terminal/terminal_demo
  cmd="$prog --max-seconds=0.5"
fi
[ -x "$prog" ] || { echo "$prog is not built" >&2; exit 2; }

tmux_work

tmx new-session -d -s keep -x 80 -y 25 "sleep 600"  # keeps the server between starts
for i in $(seq "$starts"); do
  tmx new-session -d -s "s$i" -x 80 -y 25 \
    "$(under_script "$work/timing$i" "$work/typescript$i"); tmux -S $sock wait-for -S done$i"
  tmx wait-for "done$i"
done

python3 - "$work" "$starts" <<'EOF'
import re, statistics, sys
work, starts = sys.argv[1], int(sys.argv[2])
escape = re.compile(rb"\x1b(\[[0-9;?$]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>]|.)")
times = []
for i in range(1, starts + 1):
    raw = open(f"{work}/typescript{i}", "rb").read()
    pos, t = raw.index(b"\n") + 1, 0.0
    for line in open(f"{work}/timing{i}"):
        delay, size = line.split()
        t += float(delay)
        chunk = raw[pos:pos + int(size)]
        pos += int(size)
        if len(re.findall(rb"[A-Za-z0-9]", escape.sub(b"", chunk))) >= 10:
            times.append(t)
            break
if not times:
    sys.exit("no frame with text in any log")
ms = sorted(1000 * t for t in times)
print(f"start to first frame over {len(ms)} starts: median {statistics.median(ms):.1f} ms, "
      f"max {ms[-1]:.1f} ms (goal < 100 ms)")
EOF
