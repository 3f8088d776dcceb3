#!/usr/bin/env bash
# Sound against screen over a whole greeting show, as heard through a sound server: starts
# a private PulseAudio whose default sink is a null sink and whose default source is that
# sink's monitor, then runs the card through it (build/bench/sound_sync), recording what the
# sink played. Prints the delay from the screen to the sound, its spread, and its median in
# the first and the last minute (drift). Takes the show's length in wall time (8 minutes).
# SKEW=1.001 runs the sound server's clock that much fast (through libfaketime), as a sound
# card whose crystal is off by 1000 ppm.
# Needs: apt-get install pulseaudio pulseaudio-utils (and faketime for SKEW)
# Usage: [SKEW=factor] bench/sound_sync.sh [build-dir] [seconds-of-show]
set -euo pipefail
build=${1:-build}
seconds=${2:-480}
command -v pulseaudio >/dev/null && command -v pactl >/dev/null ||
  { echo "needs pulseaudio and pactl: apt-get install pulseaudio pulseaudio-utils"; exit 1; }
rt=$(mktemp -d)
chmod 700 "$rt"
export XDG_RUNTIME_DIR="$rt" HOME="$rt" SDL_AUDIODRIVER=pulseaudio
cat > "$rt/card.pa" <<'PA'
load-module module-null-sink sink_name=card rate=48000
set-default-sink card
set-default-source card.monitor
load-module module-native-protocol-unix
PA
skew=()
if [ -n "${SKEW:-}" ]; then
  command -v faketime >/dev/null || { echo "SKEW needs faketime: apt-get install faketime"; exit 1; }
  skew=(faketime -f "+0 x$SKEW")
fi
"${skew[@]}" pulseaudio -n -F "$rt/card.pa" --daemonize=yes --exit-idle-time=-1 --log-target="file:$rt/pulse.log"
trap 'pulseaudio --kill 2>/dev/null || true; sleep 0.5; rm -rf "$rt"' EXIT
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
"$build/bench/sound_sync" "$build/run" "$seconds"
