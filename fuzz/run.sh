#!/bin/sh
# Builds the libFuzzer targets with clang-14 and runs them side by side for a bounded time.
#   fuzz/run.sh [seconds-per-target] [target...]     (default 30 s, every target)
# Builds and corpora go to $FUZZ_DIR (default build-fuzz/ in the source tree); anything a target
# finds lands in $FUZZ_DIR/findings-<target>/. $FUZZ_JOBS targets run at once (default 4).
# Exit status 1 when a target found something.
set -eu

seconds=${1:-30}
[ $# -gt 0 ] && shift
targets=${*:-"ans library art source reader mml script cli photo printable"}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_DIR:-$root/build-fuzz}
cxx=${CXX_FUZZ:-clang++-14}
jobs=${FUZZ_JOBS:-4}

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz/run.sh: $cxx not found (apt-get install -y clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi

flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -I$root"

# Two sets of sources, compiled once, instrumented for coverage: the formats of the screen
# library tool, and the emulated PC with the card's toolkit, display and run-time routines.
formats="$root/pc/cp437.cpp"
for src in "$root"/tools/scrnlib/*.cpp; do
  case "$src" in
    */scrnlib_main.cpp | */file_io.cpp | */photo.cpp | */image_decode.cpp | */card_folder.cpp) ;;
    *) formats="$formats $src" ;;
  esac
done
card=$(ls "$root"/pc/*.cpp "$root"/pc/*/*.cpp "$root"/toolkit/*.cpp "$root"/SCRNDISP/*.cpp "$root"/runtime/*.cpp)

compile() {  # set sources... (extra flags in $extra)
  set_name=$1
  shift
  mkdir -p "$out/obj/$set_name"
  pids=""
  n=0
  for src in "$@"; do
    obj="$out/obj/$set_name/$(echo "$src" | sed "s|^$root/||; s|/|_|g; s|\.cpp$|.o|")"
    # shellcheck disable=SC2086
    "$cxx" $flags ${extra:-} -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
    pids="$pids $!"
    n=$((n + 1))
    if [ "$n" -ge "$jobs" ]; then  # $jobs at a time
      for pid in $pids; do wait "$pid" || { echo "fuzz/run.sh: a compile failed" >&2; exit 2; }; done
      pids=""
      n=0
    fi
  done
  for pid in $pids; do wait "$pid" || { echo "fuzz/run.sh: a compile failed" >&2; exit 2; }; done
}
# shellcheck disable=SC2086
compile formats $formats
# shellcheck disable=SC2086
compile card $card
compile app "$root/frontends/headless/script.cpp" "$root/app/options.cpp" "$root/app/version.cpp" \
  "$root/tests/support/temp_dir.cpp" \
  "$root/QMR92/greeting.cpp" "$root/frontends/record/video_format.cpp"
# Photos: the decoders and libchafa, and the VGA's palette from the rasteriser.
extra=$(pkg-config --cflags chafa) compile photo "$root/tools/scrnlib/photo.cpp" "$root/tools/scrnlib/image_decode.cpp" \
  "$root/frontends/raster/raster.cpp" "$root/frontends/raster/font.cpp" "$root/frontends/raster/gunzip.cpp"

objects_for() {
  case "$1" in
    ans | library | art | source) ls "$out"/obj/formats/*.o ;;
    reader) ls "$out"/obj/card/*.o "$out/obj/app/tests_support_temp_dir.o" ;;
    mml | printable) ls "$out"/obj/card/*.o ;;
    script) ls "$out"/obj/card/*.o "$out/obj/app/frontends_headless_script.o" ;;
    cli) ls "$out"/obj/card/*.o "$out"/obj/app/app_*.o "$out"/obj/app/QMR92_*.o "$out"/obj/app/frontends_record_*.o ;;
    photo) ls "$out"/obj/photo/*.o "$out"/obj/formats/tools_scrnlib_screen.o "$out"/obj/card/*.o ;;
  esac
}

run_target() {
  target=$1
  bin="$out/fuzz_$target"
  # shellcheck disable=SC2046
  # shellcheck disable=SC2086
  libs=""
  [ "$target" = photo ] && libs="$(pkg-config --libs chafa) -ljpeg -lpng -lz"
  "$cxx" $flags -fsanitize=fuzzer "$here/fuzz_$target.cpp" $(objects_for "$target") $libs -o "$bin"
  corpus="$out/corpus-$target"
  findings="$out/findings-$target"
  mkdir -p "$corpus" "$findings"
  cp "$here/seeds/$target/"* "$corpus/" 2>/dev/null || true
  dict=""
  [ -f "$here/$target.dict" ] && dict="-dict=$here/$target.dict"
  log="$out/fuzz_$target.log"
  status=0
  # shellcheck disable=SC2086
  "$bin" "$corpus" $dict -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | sed 's/cov: //')
  units=$(ls "$corpus" | wc -l)
  crashes=$(ls "$findings" | wc -l)
  echo "fuzz_$target: ${runs:-?} runs in ${seconds} s, ${rate:-?} runs/s, coverage ${cov:-?} edges, corpus $units, findings $crashes (log $log)"
  [ "$status" -eq 0 ] && [ "$crashes" -eq 0 ]
}

found=0
pids=""
n=0
for target in $targets; do
  run_target "$target" > "$out/summary-$target" 2>&1 &
  pids="$pids $!"
  n=$((n + 1))
  if [ "$n" -ge "$jobs" ]; then  # $jobs at a time
    for pid in $pids; do wait "$pid" || found=1; done
    pids=""
    n=0
  fi
done
for pid in $pids; do wait "$pid" || found=1; done
for target in $targets; do cat "$out/summary-$target"; done
exit $found
