#!/usr/bin/env bash
# The single-file page: its size, and the time from opening it (file://, headless chromium) to
# the menu on its canvas, best of 5.
# Usage: bench/single_page.sh [page.html]   (default: build it into a temporary folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
page=${1:-}
if [ -z "$page" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$root/web/build.sh" --single-file "$work" >/dev/null
  page=$work/qmr92.html
fi
[ -d "$root/web/node_modules/playwright-core" ] || (cd "$root/web" && npm ci --no-audit --no-fund >/dev/null)
echo "size: $(stat -c %s "$page") bytes"
cd "$root/web"
node --input-type=module - "$(cd "$(dirname "$page")" && pwd)/$(basename "$page")" <<'JS'
import { execFileSync } from "node:child_process";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
const url = pathToFileURL(process.argv[2]).href;
const browser = await chromium.launch({
  executablePath: execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
  headless: true, args: ["--headless", "--disable-gpu", "--no-first-run"] });
const times = [];
for (let i = 0; i < 5; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const t0 = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.qmr92?.screenText().some((r) => r.includes("Read This First")),
                             null, { timeout: 30000, polling: 10 });
  times.push(Date.now() - t0);
  await context.close();
}
await browser.close();
console.log(`load to menu: best ${Math.min(...times)} ms, all ${times.join(" ")} ms`);
JS
