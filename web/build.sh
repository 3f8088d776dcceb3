#!/usr/bin/env bash
# Builds the card for the browser with emscripten. OUTDIR (default build-web/site) receives
# only what is served: index.html, qmr92_page.js, qmr92.js, qmr92.wasm and FONT-LICENCE.txt,
# with the screen library and the font inside the module. Objects, generated sources and the
# native build of the library go to QMR92_WEB_WORK (default build-web/work).
#   web/build.sh [--single-file] [--greeting=TEXT] [--card=DIR] [OUTDIR] [Qmr.Qmr]
# Without a library path the shipped one is built natively first. --single-file writes one
# page instead, qmr92.html (default OUTDIR build-web/single), with everything inside it, that
# opens from disk; --greeting puts one's own line in the ticker (as qmr92 --greeting does);
# --card makes the page of the card of one's own in DIR (as qmr92 --card plays it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
single=0
greeting=
card=
positional=()
for arg in "$@"; do
  case "$arg" in
    --single-file) single=1 ;;
    --greeting=*) greeting=${arg#--greeting=}
                  [ -n "$greeting" ] || { echo "build.sh: --greeting: 0 characters; it takes 1 to 60" >&2; exit 2; } ;;
    --card=*) card=${arg#--card=}
              [ -d "$card" ] || { echo "build.sh: --card: $card is not a folder" >&2; exit 2; }
              card=$(cd "$card" && pwd) ;;
    --*) echo "build.sh: unknown option $arg" >&2; exit 2 ;;
    *) positional+=("$arg") ;;
  esac
done
set -- "${positional[@]+"${positional[@]}"}"
default_out=$root/build-web/site
[ "$single" = 1 ] && default_out=$root/build-web/single
out=$(mkdir -p "${1:-$default_out}" && cd "${1:-$default_out}" && pwd)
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

mkdir -p "$work/gen"
# The card's own greeting, unless --greeting gives one; scrnlib checks the whole folder below.
if [ -n "$card" ] && [ -z "$greeting" ]; then
  greeting=$(python3 -c 'import sys, tomllib
print(tomllib.load(open(sys.argv[1], "rb")).get("greeting", ""), end="")' "$card/card.toml" 2>/dev/null) || greeting=
fi
# One's own greeting as a C string of its UTF-8 bytes; the card checks it as qmr92 does, and
# so does this script first, against the code page's table in pc/cp437.cpp.
python3 - "$greeting" "$root/pc/cp437.cpp" "$work/gen/greeting.inc" <<'PY' || exit 2
import re, sys
text, table, dst = sys.argv[1], sys.argv[2], sys.argv[3]
src = open(table).read()
codes = {int(h, 16) for h in re.findall(r"0x([0-9A-F]{4})", src.split("make_table")[1].split("kTable")[0])}
codes |= set(range(32, 127))
if text:
    for n, ch in enumerate(text, 1):
        if ord(ch) not in codes:
            sys.exit(f'build.sh: --greeting: character {n}, "{ch}" (U+{ord(ch):04X}), is not in code page 437')
    if len(text) > 60:
        sys.exit(f"build.sh: --greeting: {len(text)} characters; it takes 1 to 60")
literal = '"' + "".join(f"\\x{b:02x}" for b in text.encode()) + '"'
new = literal + "\n"
try:
    old = open(dst).read()
except OSError:
    old = None
if old != new:
    open(dst, "w").write(new)
PY

if [ -z "$library" ]; then
  step "1/4 the screen library, built natively in $work/native"
  cmake -S "$root" -B "$work/native" -DQMR92_WERROR=ON -DQMR92_TESTS=OFF -DQMR92_BENCH=OFF >/dev/null
  cmake --build "$work/native" -j"$jobs" --target screen_library >/dev/null
  library=$work/native/run/Qmr.Qmr
else
  step "1/4 the screen library: $library"
fi
[ -r "$library" ] || { echo "build.sh: no screen library at $library" >&2; exit 1; }
if [ -n "$card" ]; then
  step "1/4 the card of $card, from $library"
  cmake -S "$root" -B "$work/native" -DQMR92_WERROR=ON -DQMR92_TESTS=OFF -DQMR92_BENCH=OFF >/dev/null
  cmake --build "$work/native" -j"$jobs" --target scrnlib >/dev/null
  env -u QMR92_PASSWORD "$work/native/run/scrnlib" build --card="$card" --library="$library" \
    -o "$work/gen/own.Qmr" --force >/dev/null || exit 2
  library=$work/gen/own.Qmr
fi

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
# Not gunzip.cpp (zlib): only Font::load, for a font file on disk, inflates; the page parses
# its built-in font with Font::parse, so the linker drops Font::load and nothing asks for it.
sources+=("$root/frontends/raster/raster.cpp" "$root/frontends/raster/font.cpp" "$root/frontends/raster/canvas.cpp")

flags=(-std=c++20 -O2 -fexceptions -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter
       -Werror -I"$root" -I"$work/gen")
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
# /card in the memory file system, holding the shipped library. -Oz and emmalloc: the page
# is the card's download, and the card spends its time asleep, not in malloc.
link=(-Oz -fexceptions "${objects[@]}" -sMALLOC=emmalloc
      -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
      -sEXPORTED_FUNCTIONS=_main,_qmr_key_word,_qmr_greeting_error,_malloc,_free
      -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
      --embed-file "$work/gen/card@/card")
if [ "$single" = 1 ]; then
  # One file that opens from disk (file://), where a browser fetches nothing beside it: the
  # module (the library and the font inside it) and emscripten's script gzipped and base64
  # encoded in the page, inflated by the browser (web/unpack.js), the page's script inlined.
  step "4/4 linking one page, $out/qmr92.html"
  mkdir -p "$work/single"
  em++ "${link[@]}" -o "$work/single/qmr92.js"
  python3 - "$root/web/index.html" "$root/web/qmr92_page.js" "$root/web/unpack.js" \
    "$work/single/qmr92.js" "$work/single/qmr92.wasm" \
    "$root/third_party/console-data/README" "$out/qmr92.html.tmp" <<'PY'
import base64, gzip, sys
page, script, unpack = (open(p, encoding="utf-8").read() for p in sys.argv[1:4])
module, wasm, licence = open(sys.argv[4], "rb").read(), open(sys.argv[5], "rb").read(), open(sys.argv[6], encoding="utf-8").read()
dst = sys.argv[7]
def inline(js):
    return "<script>\n" + js.replace("</script", "<\\/script") + "\n</script>"
def packed(name, data):
    # mtime=0: the same sources give the same page.
    text = base64.b64encode(gzip.compress(data, 9, mtime=0)).decode()
    return f'<script type="application/gzip;base64" id="{name}">{text}</script>'
notice = "<!-- The font, default8x16 of Debian's console-data:\n" + licence.replace("--", "- -") + "\n-->\n"
html = page.replace('<script src="qmr92_page.js"></script>', inline(script), 1)
html = html.replace('<script src="qmr92.js"></script>',
                    packed("qmr92-wasm", wasm) + "\n" + packed("qmr92-js", module) + "\n" + inline(unpack), 1)
assert 'src="qmr92' not in html
html = html.replace("</head>", notice + "</head>", 1)
open(dst, "w", encoding="utf-8").write(html)
PY
  mv "$out/qmr92.html.tmp" "$out/qmr92.html"
  ls -l "$out/qmr92.html" | awk '{print "build.sh: " $NF ": " $5 " bytes"}'
  step "done; to play: open $out/qmr92.html in a browser (a double-click will do)"
  exit 0
fi
step "4/4 linking qmr92.js and qmr92.wasm into $out"
em++ "${link[@]}" -o "$out/qmr92.js"

cp "$root/web/index.html" "$root/web/qmr92_page.js" "$out/"
cp "$root/third_party/console-data/README" "$out/FONT-LICENCE.txt"
ls -l "$out/qmr92.js" "$out/qmr92.wasm" | awk '{print "build.sh: " $NF ": " $5 " bytes"}'
step "done; to play: python3 -m http.server --bind 127.0.0.1 --directory $out 8000, then http://127.0.0.1:8000/"
