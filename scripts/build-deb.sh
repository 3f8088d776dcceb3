#!/usr/bin/env bash
# Builds the two Debian packages, qmr92 and qmr92-video, in a build of their own with Debian's
# hardening flags (dpkg-buildflags with hardening=+all: fortify, stack protector, relro,
# bindnow), stripped as dh_strip strips. Needs what scripts/install-deps.sh installs, not
# root; scripts/check-deb.sh checks them (lintian) and installs them.
# Usage: scripts/build-deb.sh [build-dir]   (default build-deb; the packages land there)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-deb}
jobs=${JOBS:-$(nproc)}
fail() { echo "build-deb: $*" >&2; exit 1; }
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }

cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=None -DQMR92_TESTS=OFF -DQMR92_BENCH=OFF \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_STRIP="$src/packaging/debian-strip" >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
(cd "$build" && rm -f qmr92_*.deb qmr92-video_*.deb && cpack -G DEB >/dev/null)
debs=("$build"/qmr92_*.deb "$build"/qmr92-video_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || fail "no package $deb"
  echo "build-deb: $(basename "$deb"): $(dpkg-deb -f "$deb" Package Version Section | paste -sd' ')"
done
