#!/usr/bin/env bash
# Installs what the browser build and its test need on Debian 12 (as root, or through sudo):
# emscripten, chromium, Firefox ESR (the single page's second browser), the console font,
# and Node with npm (Debian's, unless npm is there).
set -euo pipefail
packages=(emscripten chromium firefox-esr console-data python3)
command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
