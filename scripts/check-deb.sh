#!/usr/bin/env bash
# Checks the Debian packages: lintian (an error or a warning fails), then, as root, installs
# them for real with apt-get: the card alone, run from an empty folder as a user would; then
# its video module, and a --video. Removes and purges both and checks that nothing of them is
# left, in the file system or in dpkg's state.
# Usage: scripts/check-deb.sh [build-dir]   (default build-deb, made by scripts/build-deb.sh)
set -euo pipefail
build=$(cd "${1:-build-deb}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
deb=$(ls "$build"/qmr92_*.deb)
video_deb=$(ls "$build"/qmr92-video_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }

# lintian exits 0 with warnings; its tags are read instead (informational ones shown too).
report=$(lintian --display-info --tag-display-limit 0 "$deb" "$video_deb" 2>&1 | grep -v '^running with root' || true)
[ -z "$report" ] || echo "$report"
! grep -Eq '^(E|W):' <<<"$report" || fail "lintian found errors or warnings"
echo "check-deb: lintian: no errors, no warnings"
if [ "$(id -u)" -ne 0 ]; then
  echo "check-deb: installing the packages needs root: skipped"
  exit 0
fi
# One check at a time on a machine (runs of CI side by side), and dpkg's own lock waited for.
exec 8>/tmp/qmr92-check-deb.lock
flock 8
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)
dpkg-query -W -f='${Status}' qmr92 2>/dev/null | grep -q "install ok installed" && fail "qmr92 is installed already"
installed=false
# A failure half-way removes the package too.
trap 'if $installed; then "${apt[@]}" remove qmr92 qmr92-video >/dev/null 2>&1 || true; fi; rm -rf "$work"' EXIT

# The card's package does without FFmpeg; only the video module needs it.
! dpkg-deb -f "$deb" Depends | grep -q libav || fail "qmr92 depends on FFmpeg: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$video_deb" Depends | grep -q "qmr92 (= " || fail "qmr92-video does not depend on its qmr92"
"${apt[@]}" install "$deb" >/dev/null
installed=true
files=$(dpkg -L qmr92)
qmr92 --version | head -1
man -w qmr92 >/dev/null && man -w scrnlib >/dev/null || fail "man does not find the pages"
sed "s| dump out/| dump $work/|" "$src/examples/card.script" > "$work/card.script"
# Without XDG_RUNTIME_DIR (as under sudo or cron) the private folder goes in TMPDIR: one
# of the check's own, to see it emptied.
mkdir "$work/empty" "$work/tmp"
(cd "$work/empty" && env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" qmr92 --display=headless --audio=none \
   --script="$work/card.script" --trace="$work/trace.jsonl" </dev/null) || fail "the card ended with status $?"
grep -q '"name":"qmrend2","code":0' "$work/trace.jsonl" || fail "the show did not reach its end"
! grep '"event":"screen"' "$work/trace.jsonl" | grep -qv '"code":0,' || fail "a screen was not shown"
[ -z "$(ls -A "$work/empty")" ] || fail "files left in the folder"
[ -z "$(ls -A "$work/tmp")" ] || fail "the private folder was left in TMPDIR"
# A card of one's own (photo, ANSI art, greeting), made from the installed library: its
# libraries (chafa, libjpeg, toml++) come with the package.
cp -r "$src/examples/own-card" "$work/card"
before=$(cd "$work/card" && ls -l && md5sum ./*)
(cd "$work/empty" && env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" qmr92 --card="$work/card" --display=headless \
   --audio=none --script="$work/card.script" </dev/null) || fail "the card of one's own ended with status $?"
[ "$before" = "$(cd "$work/card" && ls -l && md5sum ./*)" ] || fail "--card changed its folder"
[ -z "$(ls -A "$work/empty")" ] && [ -z "$(ls -A "$work/tmp")" ] || fail "--card left files behind"
# A video from an empty folder: without the module a clear refusal naming its package; with
# it (from /usr/lib/qmr92, FFmpeg with its package) the file.
mkdir "$work/video"
video() {
  (cd "$work/video" && env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" qmr92 --display=headless --audio=none \
     --play="T240 L8 C E G" --video=x.mp4 </dev/null 2>"$work/video.err")
}
status=0
video || status=$?
[ "$status" -eq 6 ] && grep -q "package qmr92-video" "$work/video.err" ||
  fail "--video without its module: status $status, $(cat "$work/video.err")"
[ -z "$(ls -A "$work/video")" ] || fail "--video without its module left: $(ls -A "$work/video")"
"${apt[@]}" install "$video_deb" >/dev/null
files+=$'\n'$(dpkg -L qmr92-video)
video || fail "--video ended with status $?: $(cat "$work/video.err")"
[ "$(ls -A "$work/video")" = x.mp4 ] && [ -s "$work/video/x.mp4" ] || fail "--video left: $(ls -A "$work/video")"

"${apt[@]}" remove qmr92 >/dev/null  # and qmr92-video, which depends on it
installed=false
left=$(while read -r f; do
  [ -e "$f" ] && ! [ -d "$f" ] && echo "$f"
  case "$f" in /usr/share/qmr92|/usr/share/doc/qmr92|/usr/share/doc/qmr92-video|/usr/lib/qmr92) [ -e "$f" ] && echo "$f" ;; esac
done <<<"$files" || true)
[ -z "$left" ] || fail "left behind: $left"
# Removed, neither package is left even in dpkg's config-files state; purged, dpkg forgets them.
state() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || echo unknown; }
for p in qmr92 qmr92-video; do
  [ "$(state $p)" = not-installed ] || [ "$(state $p)" = unknown ] || fail "$p is $(state $p) after its removal"
done
dpkg --purge qmr92-video qmr92 >/dev/null 2>&1
for p in qmr92 qmr92-video; do
  [ "$(state $p)" = not-installed ] || [ "$(state $p)" = unknown ] || fail "$p is $(state $p) after the purge"
done
echo "check-deb: installed qmr92 and ran the whole card from an empty folder; --video refused without"
echo "check-deb: qmr92-video and made with it; both removed and purged; nothing left, dpkg clean"
