#!/usr/bin/env bash
# Builds the browser version and runs its browser test in Debian's chromium; then the
# single-file page (with a greeting built in, which a link's greeting replaces) and its tests
# from disk, in chromium and in Firefox (skipped where none is installed); then the page of
# the card of one's own in examples/own-card.
#   web/run-test.sh [OUTDIR] [Qmr.Qmr]
# Needs emscripten, chromium, console-data and npm (apt-get install -y emscripten chromium
# console-data npm); playwright-core comes from npm into web/node_modules.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../build-web/site}

command -v chromium >/dev/null || { echo "run-test.sh: chromium not found (apt-get install chromium)" >&2; exit 1; }
"$here/build.sh" "$out" ${2:+"$2"}
if [ ! -d "$here/node_modules/playwright-core" ] || [ ! -d "$here/node_modules/puppeteer-core" ]; then
  (cd "$here" && npm ci --no-audit --no-fund)
fi
node "$here/test.mjs" "$out"
single=$(dirname "$out")/single
greeting="Warm wishes from Ann & Bo"
"$here/build.sh" --single-file --greeting="$greeting" "$single" ${2:+"$2"}
node "$here/test-single.mjs" "$single/qmr92.html" "$greeting"
node "$here/test-firefox.mjs" "$single/qmr92.html"
# A card of one's own (examples/own-card) as its page.
own=$(dirname "$out")/own
"$here/build.sh" --single-file --card="$here/../examples/own-card" "$own" ${2:+"$2"}
node "$here/test-own-card.mjs" "$own/qmr92.html"
