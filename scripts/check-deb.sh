#!/usr/bin/env bash
# Installs the Debian package for real (as root: apt-get), runs the card from an empty folder
# as a user would, removes the package and checks that nothing of it is left.
# Usage: scripts/check-deb.sh [build-dir]   (after cpack -G DEB there)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
deb=$(ls "$build"/qmr92_*.deb)
work=$(mktemp -d)
fail() { echo "check-deb: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root"
# One check at a time on a machine (runs of CI side by side), and dpkg's own lock waited for.
exec 8>/tmp/qmr92-check-deb.lock
flock 8
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)
dpkg-query -W -f='${Status}' qmr92 2>/dev/null | grep -q "install ok installed" && fail "qmr92 is installed already"
installed=false
# A failure half-way removes the package too.
trap 'if $installed; then "${apt[@]}" remove qmr92 >/dev/null 2>&1 || true; fi; rm -rf "$work"' EXIT

"${apt[@]}" install "$deb" >/dev/null
installed=true
files=$(dpkg -L qmr92)
qmr92 --version | head -1
man -w qmr92 >/dev/null && man -w scrnlib >/dev/null || fail "man does not find the pages"
sed "s| dump | dump $work/|" "$src/examples/card.script" > "$work/card.script"
# Without XDG_RUNTIME_DIR (as under sudo or cron) the private folder goes in TMPDIR: one
# of the check's own, to see it emptied.
mkdir "$work/empty" "$work/tmp"
(cd "$work/empty" && env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" qmr92 --display=headless --audio=none \
   --script="$work/card.script" --trace="$work/trace.jsonl" </dev/null) || fail "the card ended with status $?"
grep -q '"name":"qmrend2","code":0' "$work/trace.jsonl" || fail "the show did not reach its end"
! grep '"event":"screen"' "$work/trace.jsonl" | grep -qv '"code":0,' || fail "a screen was not shown"
[ -z "$(ls -A "$work/empty")" ] || fail "files left in the folder"
[ -z "$(ls -A "$work/tmp")" ] || fail "the private folder was left in TMPDIR"
# A video from an empty folder: the module comes from /usr/lib/qmr92, FFmpeg with the package.
mkdir "$work/video"
(cd "$work/video" && env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" qmr92 --display=headless --audio=none \
   --play="T240 L8 C E G" --video=x.mp4 </dev/null) || fail "--video ended with status $?"
[ "$(ls -A "$work/video")" = x.mp4 ] && [ -s "$work/video/x.mp4" ] || fail "--video left: $(ls -A "$work/video")"

"${apt[@]}" remove qmr92 >/dev/null
installed=false
left=$(while read -r f; do
  [ -e "$f" ] && ! [ -d "$f" ] && echo "$f"
  case "$f" in /usr/share/qmr92|/usr/share/doc/qmr92|/usr/lib/qmr92) [ -e "$f" ] && echo "$f" ;; esac
done <<<"$files" || true)
[ -z "$left" ] || fail "left behind: $left"
! dpkg-query -W -f='${Status}' qmr92 2>/dev/null | grep -q installed || fail "still installed"
echo "check-deb: installed, ran the whole card and a --video from an empty folder, removed; nothing left"
