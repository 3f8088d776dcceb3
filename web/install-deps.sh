#!/usr/bin/env bash
# Installs what the browser build and its test need on Debian 12 (as root, or through sudo):
# emscripten, chromium, Firefox ESR (the single page's second browser), the console font,
# and Node with npm (Debian's, unless npm is there).
set -euo pipefail
packages=(emscripten chromium firefox-esr console-data python3)
command -v npm >/dev/null || packages+=(nodejs npm)
. "$(dirname "$0")/../scripts/apt-missing.sh"
install_missing "${packages[@]}"
