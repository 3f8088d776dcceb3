#!/usr/bin/env bash
# Time from start to the first frame in the terminal (goal: under 100 ms), over several
# starts (run by hand, not in CI). Each start runs in a private tmux server at 80 x 25 under
# script(1), whose timing log says when the first frame with text went out.
#
# usage: bench/terminal_startup.sh BUILD_DIR [--card] [--starts=N]
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [--card] [--starts=N]}
shift
card=0
starts=10
for a in "$@"; do
  case $a in
    --card) card=1 ;;
    --starts=*) starts=${a#--starts=} ;;
    *) echo "unknown option $a" >&2; exit 2 ;;
  esac
done
for tool in tmux script python3; do
  command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 2; }
done
if [ $card -eq 1 ]; then
  prog=$build/run/qmr92
  dir=${QMR92_DIR:-$build/run}  # where Qmr.Qmr is
  cmd="$prog --display=terminal --audio=none --dir=$dir --max-time=1"
else
  prog=$build/frontends/terminal/terminal_demo
  cmd="$prog --max-seconds=0.5"
fi
[ -x "$prog" ] || { echo "$prog is not built" >&2; exit 2; }

work=$(mktemp -d)
sock=$work/tmux.sock
tmx() { tmux -S "$sock" -f /dev/null "$@"; }
cleanup() { tmx kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

tmx new-session -d -s keep -x 80 -y 25 "sleep 600"  # keeps the server between starts
for i in $(seq "$starts"); do
  tmx new-session -d -s "s$i" -x 80 -y 25 \
    "script -q -f -T $work/timing$i -c 'exec env LC_ALL=C.UTF-8 TERM=tmux-256color $cmd' $work/typescript$i; tmux -S $sock wait-for -S done$i"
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
