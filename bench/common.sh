# Sourced by the whole-process benchmarks.

# card_work BUILD_DIR: $run is the build's run folder (the programs and Qmr.Qmr), $work a
# fresh folder removed on exit, holding a copy of the library.
card_work() {
  run=$(cd "$1/run" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$run/Qmr.Qmr" "$work/"
}
