#!/bin/sh
# Builds the libFuzzer targets with clang-14 and runs each for a bounded time.
#   fuzz/run.sh [seconds-per-target]      (default 30)
# Builds and corpora go to $FUZZ_DIR (default build-fuzz/ in the source tree); anything a target
# finds lands in $FUZZ_DIR/findings-<target>/. Exit status 1 when a target found something.
set -eu

seconds=${1:-30}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=${FUZZ_DIR:-$root/build-fuzz}
cxx=${CXX_FUZZ:-clang++-14}

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz/run.sh: $cxx not found (apt-get install -y clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi

flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -I$root"

mkdir -p "$out/obj"
# The formats once, instrumented for coverage; each target links them with its own entry point.
objs=""
pids=""
for src in "$root/pc/cp437.cpp" "$root"/tools/scrnlib/*.cpp; do
  case "$src" in */scrnlib_main.cpp | */file_io.cpp) continue ;; esac
  obj="$out/obj/$(basename "$src" .cpp).o"
  # shellcheck disable=SC2086
  "$cxx" $flags -fsanitize=fuzzer-no-link -c "$src" -o "$obj" &
  pids="$pids $!"
  objs="$objs $obj"
done
for pid in $pids; do wait "$pid" || { echo "fuzz/run.sh: a compile failed" >&2; exit 2; }; done

found=0
for target in ans library art; do
  bin="$out/fuzz_$target"
  # shellcheck disable=SC2086
  "$cxx" $flags -fsanitize=fuzzer "$here/fuzz_$target.cpp" $objs -o "$bin"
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
  units=$(ls "$corpus" | wc -l)
  crashes=$(ls "$findings" | wc -l)
  echo "fuzz_$target: ${runs:-?} runs in ${seconds} s, ${rate:-?} runs/s, corpus $units, findings $crashes (log $log)"
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then found=1; fi
done
exit $found
