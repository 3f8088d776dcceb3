#!/usr/bin/env bash
# Time of the README's run command on a fresh clone, up to the card's start: the clone is
# made at REV (default HEAD) from the repository the script is in, the command is read from
# that revision's README (its first line), without the dependency install, with JOBS
# (default 4) in place of $(nproc), and with the card's start replaced by a check that it
# was built. Prints wall and CPU time and what was built.
#   bench/first_start.sh [REV ...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-4}
[ $# -gt 0 ] || set -- HEAD
for rev in "$@"; do
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  git clone -q "$repo" "$work/card"
  git -C "$work/card" checkout -q "$rev"
  line=$(grep -m1 '^    bash scripts/install-deps.sh && cmake' "$work/card/README.md" | sed 's/^    //')
  command=${line#bash scripts/install-deps.sh && }
  command=${command//\$(nproc)/$jobs}
  command=${command% && build/run/qmr92*}" && test -x build/run/qmr92 && test -s build/run/Qmr.Qmr"
  echo "== $rev ($(git -C "$work/card" log -1 --format=%h))"
  echo "   $command"
  start=$(date +%s.%N)
  ( cd "$work/card" && TIMEFORMAT='   cpu: %U s user, %S s system' && time (bash -c "$command" >/dev/null) )
  end=$(date +%s.%N)
  printf '   wall: %.1f s; %d objects, %d programs built\n' "$(echo "$end - $start" | bc)" \
    "$(find "$work/card/build" -name '*.o' | wc -l)" \
    "$(find "$work/card/build" -type f -executable -newer "$work/card/README.md" ! -name '*.so' ! -path '*/CMakeFiles/*' | wc -l)"
  rm -rf "$work"
  trap - EXIT
done
