#!/bin/sh
# Runs the suite with TMPDIR an empty folder and fails if the run leaves anything in it or in
# /tmp. Where a private mount namespace can be had (root, or user namespaces), /tmp is a fresh
# tmpfs for the run, so nothing else on the host can muddle the result; elsewhere /tmp is
# compared before and after, and what other programs made meanwhile shows up as well.
#   tests/check-leftovers.sh [build-dir] [ctest arguments...]
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
[ -f "$build/CTestTestfile.cmake" ] || { echo "check-leftovers: no ctest build in $build" >&2; exit 2; }
build=$(cd "$build" && pwd)

inner() {
  tmpdir=$(mktemp -d /tmp/check-leftovers-XXXXXX)
  log=$(mktemp /tmp/check-leftovers-log-XXXXXX)
  before=$(find /tmp -mindepth 1 -maxdepth 1 -not -path "$tmpdir" -not -path "$log" | sort)
  status=0
  TMPDIR=$tmpdir ctest --test-dir "$build" -j"${JOBS:-8}" "$@" >"$log" 2>&1 || status=$?
  tail -n 3 "$log"
  [ "$status" -eq 0 ] || { echo "check-leftovers: the suite failed (log $log)"; exit 1; }
  after=$(find /tmp -mindepth 1 -maxdepth 1 -not -path "$tmpdir" -not -path "$log" | sort)
  in_tmpdir=$(find "$tmpdir" -mindepth 1)
  new_in_tmp=$after
  [ -z "$before" ] || new_in_tmp=$(printf '%s\n' "$after" | grep -vxF "$before" || true)
  rm -f "$log"
  rmdir "$tmpdir" 2>/dev/null || true
  if [ -n "$in_tmpdir$new_in_tmp" ]; then
    echo "check-leftovers: the run left these behind:"
    printf '%s\n' "$in_tmpdir" "$new_in_tmp" | grep -v '^$'
    exit 1
  fi
  echo "check-leftovers: TMPDIR and /tmp are as they were"
}

if [ "${CHECK_LEFTOVERS_INNER:-}" = 1 ]; then
  inner "$@"
elif unshare --mount --map-root-user true 2>/dev/null || unshare --mount true 2>/dev/null; then
  flags="--mount"
  [ "$(id -u)" -eq 0 ] || flags="--mount --map-root-user"
  # shellcheck disable=SC2086,SC2016 # the flags split; the inner shell expands its own "$@"
  exec unshare $flags sh -c 'mount -t tmpfs tmpfs /tmp && CHECK_LEFTOVERS_INNER=1 exec "$0" "$@"' \
    "$0" "$build" "$@"
else
  inner "$@"
fi
