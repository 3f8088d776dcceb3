# Sourced by the whole-process benchmarks.

# card_work BUILD_DIR: $run is the build's run folder (the programs and Qmr.Qmr), $work a
# fresh folder removed on exit, holding a copy of the library.
card_work() {
  run=$(cd "$1/run" && pwd)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$run/Qmr.Qmr" "$work/"
}

# terminal_options USAGE OPTION DEFAULT ARGS...: the terminal benchmarks' command line,
# BUILD_DIR [--card] [--OPTION=N]: $build, $card (1 with --card) and $value (N, else DEFAULT).
terminal_options() {
  local usage=$1 option=$2 a
  value=$3
  shift 3
  build=${1:?usage: $usage}
  shift
  card=0
  for a in "$@"; do
    case $a in
      --card) card=1 ;;
      --"$option"=*) value=${a#--"$option"=} ;;
      *) echo "unknown option $a" >&2; exit 2 ;;
    esac
  done
}

# need TOOL...: stops with status 2 unless every tool is on the PATH.
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 2; }
  done
}

# tmux_work: $work a fresh folder, and tmx, tmux on a private server whose socket is in it;
# the server and the folder go on exit.
tmux_work() {
  work=$(mktemp -d)
  sock=$work/tmux.sock
  trap 'tmx kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
}
tmx() { tmux -S "$sock" -f /dev/null "$@"; }

# under_script TIMING TYPESCRIPT: the command line that runs $cmd in a UTF-8 tmux-256color
# terminal under script(1), which logs every byte written with its time.
under_script() {
  echo "script -q -f -T $1 -c 'exec env LC_ALL=C.UTF-8 TERM=tmux-256color $cmd' $2"
}
