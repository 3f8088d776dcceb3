#!/usr/bin/env bash
# Builds the card for the browser with emscripten. OUTDIR (default build-web/site) receives
# only what is served: index.html, qmr92_page.js, qmr92.js, qmr92.wasm and FONT-LICENCE.txt,
# with the screen library and the font inside the module. Objects, generated sources and the
# native build of the library go to QMR92_WEB_WORK (default build-web/work).
#   web/build.sh [OUTDIR] [Qmr.Qmr]
# Without a library path the shipped one is built natively first.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-web/site}" && cd "${1:-$root/build-web/site}" && pwd)
work=$(mkdir -p "${QMR92_WEB_WORK:-$root/build-web/work}" && cd "${QMR92_WEB_WORK:-$root/build-web/work}" && pwd)
library=${2:-}
font=${QMR92_FONT:-/usr/share/consolefonts/default8x16.psf.gz}
jobs=${JOBS:-6}
# Debian's emscripten runs offline with the system's Node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
step() { echo "build.sh: $*"; }

command -v em++ >/dev/null || { echo "build.sh: em++ not found (apt-get install emscripten)" >&2; exit 1; }
[ -r "$font" ] || { echo "build.sh: no font at $font (apt-get install console-data)" >&2; exit 1; }
case "$out/" in
  "$work/"*) echo "build.sh: the output folder must not be inside the work folder $work" >&2; exit 1 ;;
esac
case "$work/" in
  "$out/"*) echo "build.sh: the work folder must not be inside the served folder $out" >&2; exit 1 ;;
esac

if [ -z "$library" ]; then
  step "1/4 the screen library, built natively in $work/native"
  cmake -S "$root" -B "$work/native" -DQMR92_WERROR=ON -DQMR92_TESTS=OFF -DQMR92_BENCH=OFF >/dev/null
  cmake --build "$work/native" -j"$jobs" --target screen_library >/dev/null
  library=$work/native/run/Qmr.Qmr
else
  step "1/4 the screen library: $library"
fi
[ -r "$library" ] || { echo "build.sh: no screen library at $library" >&2; exit 1; }

# The card's directory as the page will have it (whatever the library's file was called).
rm -rf "$work/gen/card"
mkdir -p "$work/gen/card" "$work/obj"
cp "$library" "$work/gen/card/Qmr.Qmr"

# The font goes in inflated, so the browser needs no zlib.
step "2/4 the font, inflated: $font"
python3 - "$font" "$work/gen/font_data.inc" <<'PY'
import gzip, sys
src, dst = sys.argv[1], sys.argv[2]
with open(src, "rb") as f:
    data = f.read()
if data[:2] == b"\x1f\x8b":
    data = gzip.decompress(data)
lines = [",".join(str(b) for b in data[i:i + 32]) + "," for i in range(0, len(data), 32)]
with open(dst + ".tmp", "w") as f:
    f.write("\n".join(lines) + "\n")
PY
if cmp -s "$work/gen/font_data.inc.tmp" "$work/gen/font_data.inc"; then
  rm "$work/gen/font_data.inc.tmp"
else
  mv "$work/gen/font_data.inc.tmp" "$work/gen/font_data.inc"
fi

sources=()
for dir in pc pc/chips pc/bios pc/dos toolkit runtime FILECRPT SCRNDISP VERTMENU MSGBOX QMR92 frontends/web app/web; do
  sources+=("$root/$dir"/*.cpp)
done
sources+=("$root/frontends/raster/raster.cpp" "$root/frontends/raster/font.cpp" "$root/frontends/raster/canvas.cpp")

flags=(-std=c++20 -O2 -fexceptions -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter
       -Werror -I"$root" -I"$root/frontends/web/no_zlib" -I"$work/gen")
# One object per source, $jobs at a time; an object is kept while it is newer than its
# source, every header it read (its .d file) and this script.
obj_of() { echo "$work/obj/$(echo "${1#"$root"/}" | tr / _).o"; }
up_to_date() {
  local obj=$1 dep=${1%.o}.d f
  [ -f "$obj" ] && [ -f "$dep" ] && [ "$obj" -nt "$root/web/build.sh" ] || return 1
  for f in $(sed -e 's/^[^:]*://' -e 's/\\$//' "$dep"); do
    [ "$f" -nt "$obj" ] && return 1
  done
  return 0
}
export -f obj_of up_to_date
export root work
stale=0
for src in "${sources[@]}"; do up_to_date "$(obj_of "$src")" || stale=$((stale + 1)); done
step "3/4 compiling $stale of ${#sources[@]} sources with em++, $jobs at a time (objects in $work/obj)"
printf '%s\n' "${sources[@]}" |
  xargs -P "$jobs" -I{} bash -c 'o=$(obj_of "$1"); up_to_date "$o" ||
    em++ "${@:2}" -MMD -MF "${o%.o}.d" -c "$1" -o "$o"' _ {} "${flags[@]}"

objects=()
for src in "${sources[@]}"; do objects+=("$(obj_of "$src")"); done

# ASYNCIFY lets the card's blocking loops sleep in the browser; the card's directory is
# /card in the memory file system, holding the shipped library.
step "4/4 linking qmr92.js and qmr92.wasm into $out"
em++ -O2 -fexceptions "${objects[@]}" -o "$out/qmr92.js" \
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web \
  -sEXPORTED_FUNCTIONS=_main,_qmr_key_word,_malloc,_free -sEXPORTED_RUNTIME_METHODS=FS \
  --embed-file "$work/gen/card@/card"

cp "$root/web/index.html" "$root/web/qmr92_page.js" "$out/"
cp "$root/third_party/console-data/README" "$out/FONT-LICENCE.txt"
ls -l "$out/qmr92.js" "$out/qmr92.wasm" | awk '{print "build.sh: " $NF ": " $5 " bytes"}'
step "done; to play: python3 -m http.server --bind 127.0.0.1 --directory $out 8000, then http://127.0.0.1:8000/"
