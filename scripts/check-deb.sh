#!/usr/bin/env bash
# Installs the Debian package for real (as root: apt-get), runs the card from an empty folder
# as a user would, removes the package and checks that nothing of it is left.
# Usage: scripts/check-deb.sh [build-dir]   (after cpack -G DEB there)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
deb=$(ls "$build"/qmr92_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-deb: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root"
dpkg-query -W qmr92 >/dev/null 2>&1 && fail "qmr92 is installed already"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg -L qmr92)
qmr92 --version | head -1
man -w qmr92 >/dev/null && man -w scrnlib >/dev/null || fail "man does not find the pages"
sed "s| dump | dump $work/|" "$src/examples/card.script" > "$work/card.script"
mkdir "$work/empty"
before=$(ls -A "${TMPDIR:-/tmp}" | grep -c '^qmr92-' || true)
(cd "$work/empty" && env -u XDG_RUNTIME_DIR qmr92 --display=headless --audio=none \
   --script="$work/card.script" --trace="$work/trace.jsonl" </dev/null) || fail "the card ended with status $?"
grep -q '"name":"qmrend2","code":0' "$work/trace.jsonl" || fail "the show did not reach its end"
! grep '"event":"screen"' "$work/trace.jsonl" | grep -qv '"code":0,' || fail "a screen was not shown"
[ -z "$(ls -A "$work/empty")" ] || fail "files left in the folder"
after=$(ls -A "${TMPDIR:-/tmp}" | grep -c '^qmr92-' || true)
[ "$before" -eq "$after" ] || fail "a private folder was left in ${TMPDIR:-/tmp}"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq qmr92 >/dev/null
left=$(while read -r f; do
  [ -e "$f" ] && ! [ -d "$f" ] && echo "$f"
  case "$f" in /usr/share/qmr92|/usr/share/doc/qmr92) [ -e "$f" ] && echo "$f" ;; esac
done <<<"$files" || true)
[ -z "$left" ] || fail "left behind: $left"
! dpkg-query -W -f='${Status}' qmr92 2>/dev/null | grep -q installed || fail "still installed"
echo "check-deb: installed, ran the whole card from an empty folder, removed; nothing left"
