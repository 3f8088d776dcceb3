#!/usr/bin/env bash
# Installs a build (DESTDIR, prefix /usr: a moved prefix) and checks the installed card and
# its files: the whole card headless from an empty folder (every screen found, ends 0, no
# file left there or where its private folder went), two such cards at once, --version of
# both programs, the manual pages, the desktop entry; then an install undone by the uninstall
# target. Usage: scripts/check-install.sh [build-dir]   (the Debian packages: build-deb.sh)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

DESTDIR="$work/dest" cmake --install "$build" --prefix /usr >/dev/null
prefix="$work/dest/usr"
for f in bin/qmr92 bin/scrnlib lib/qmr92/libqmr92-video.so share/qmr92/Qmr.Qmr share/doc/qmr92/copyright \
         share/man/man1/qmr92.1.gz share/man/man1/scrnlib.1.gz share/applications/qmr92.desktop \
         share/icons/hicolor/48x48/apps/qmr92.png share/icons/hicolor/256x256/apps/qmr92.png; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done

# The whole card, twice at once, from an empty folder; the example script's dumps go to the
# work folder.
sed "s| dump out/| dump $work/|" "$src/examples/card.script" > "$work/card.script"
mkdir "$work/empty" "$work/runtime"
chmod 700 "$work/runtime"
pids=()
for i in 1 2; do
  (cd "$work/empty" && XDG_RUNTIME_DIR="$work/runtime" "$prefix/bin/qmr92" --display=headless \
     --audio=none --script="$work/card.script" --trace="$work/trace$i.jsonl" </dev/null) &
  pids+=($!)
done
for i in 1 2; do
  wait "${pids[$((i - 1))]}" || fail "card $i ended with status $?"
  screens=$(grep -c '"event":"screen"' "$work/trace$i.jsonl" || true)
  [ "$screens" -ge 25 ] || fail "card $i showed $screens screens"
  ! grep '"event":"screen"' "$work/trace$i.jsonl" | grep -qv '"code":0,' || fail "card $i: a screen was not shown"
  grep -q '"name":"qmrend2","code":0' "$work/trace$i.jsonl" || fail "card $i did not reach the end of the show"
done
[ -z "$(ls -A "$work/empty")" ] || fail "files left in the folder: $(ls -A "$work/empty")"
[ -z "$(ls -A "$work/runtime")" ] || fail "files left in XDG_RUNTIME_DIR: $(ls -A "$work/runtime")"
echo "check-install: two installed cards from an empty folder: $screens screens each, status 0, nothing left"

# A video from an empty folder: the installed program finds its module in lib/qmr92.
mkdir "$work/video"
(cd "$work/video" && XDG_RUNTIME_DIR="$work/runtime" "$prefix/bin/qmr92" --display=headless --audio=none \
   --play="T240 L8 C E G" --video=x.mp4 </dev/null) || fail "--video ended with status $?"
[ "$(ls -A "$work/video")" = x.mp4 ] && [ -s "$work/video/x.mp4" ] || fail "--video left: $(ls -A "$work/video")"
! ldd "$prefix/bin/qmr92" | grep -q libavcodec || fail "qmr92 links FFmpeg itself"
echo "check-install: the installed qmr92 --video=x.mp4 from an empty folder writes it"

for program in qmr92 scrnlib; do
  "$prefix/bin/$program" --version | head -1 | grep -Eq "^$program [0-9]+\.[0-9]+" || fail "$program --version"
done
"$prefix/bin/qmr92" --version | head -1

for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
desktop-file-validate "$prefix/share/applications/qmr92.desktop" || fail "the desktop entry"
echo "check-install: manual pages render without warnings; the desktop entry validates"

# The desktop entry's command, in an X server of its own, from the empty folder: the window
# opens, the run ends at --max-time (0), nothing is left.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xnumber" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/xnumber" ] && break; sleep 0.1; done
  command=$(sed -n 's/^Exec=qmr92 //p' "$prefix/share/applications/qmr92.desktop")
  status=0
  # shellcheck disable=SC2086 # the entry's arguments, split as the desktop splits them
  (cd "$work/empty" && DISPLAY=":$(cat "$work/xnumber")" XDG_RUNTIME_DIR="$work/runtime" \
     "$prefix/bin/qmr92" $command --max-time=2 --audio=none </dev/null) || status=$?
  kill "$xvfb"; wait "$xvfb" 2>/dev/null || true
  [ "$status" -eq 0 ] || fail "the desktop entry's command ended with status $status"
  [ -z "$(ls -A "$work/empty")$(ls -A "$work/runtime")" ] || fail "the window's run left files"
  echo "check-install: the desktop entry's command opens the window from an empty folder"
fi

# The uninstall target: an install into a prefix that already has some of the usual folders
# (as /usr/local does), then the uninstall, leaves the prefix as it was.
mkdir -p "$work/prefix/bin" "$work/prefix/share/man/man1" "$work/prefix/share/doc/other"
before=$(cd "$work/prefix" && find . | sort)
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/qmr92" ] || fail "the install into a prefix"
cmake --build "$build" --target uninstall >/dev/null || fail "the uninstall target failed"
after=$(cd "$work/prefix" && find . | sort)
[ "$before" = "$after" ] || fail "the uninstall left: $(diff <(echo "$before") <(echo "$after") | grep '^>' | tr '\n' ' ')"
echo "check-install: the uninstall target leaves the prefix as it was before the install"
