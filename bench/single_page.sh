#!/usr/bin/env bash
# The single-file page: its size (raw and gzipped, as a static host would send it), the time
# from opening it (file://, headless) to the menu in Chromium and in Firefox (best of 5 and
# every run), and the memory of the tab at the menu (the proportional set size of its
# renderer or content process).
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
page=$(cd "$(dirname "$page")" && pwd)/$(basename "$page")
[ -d "$root/web/node_modules/puppeteer-core" ] || (cd "$root/web" && npm ci --no-audit --no-fund >/dev/null)
echo "size: $(stat -c %s "$page") bytes, gzipped $(gzip -9c "$page" | wc -c) bytes"
cd "$root/web"
node --input-type=module - "$page" <<'JS'
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const url = pathToFileURL(process.argv[2]).href;
const which = (names) => {
  for (const n of names) {
    try { return execFileSync("sh", ["-c", `command -v ${n}`]).toString().trim(); } catch {}
  }
  return "";
};

// Resident kilobytes of the browser's processes below pid whose command line has marker.
function residentKb(pid, marker) {
  const children = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const ppid = Number(readFileSync(`/proc/${d}/stat`, "utf8").split(") ")[1].split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {}
  }
  let kb = 0;
  const walk = (p) => {
    for (const c of children.get(p) || []) {
      try {
        const cmd = readFileSync(`/proc/${c}/cmdline`, "utf8");
        if (cmd.includes(marker))
          kb = Math.max(kb, Number(readFileSync(`/proc/${c}/smaps_rollup`, "utf8").match(/Pss:\s+(\d+)/)[1]));
      } catch {}
      walk(c);
    }
  };
  walk(pid);
  return kb;
}

async function measure(name, launch, marker) {
  const profile = mkdtempSync(join(tmpdir(), "qmr92-bench-"));
  const browser = await puppeteer.launch({ ...launch, headless: true, userDataDir: profile });
  const times = [];
  let memory = 0;
  try {
    for (let i = 0; i < 5; ++i) {
      const page = await browser.newPage();
      const t0 = Date.now();
      await page.goto(url);
      await page.waitForFunction(() => window.qmr92?.screenText().some((r) => r.includes("Read This First")),
                                 { timeout: 30000, polling: 10 });
      times.push(Date.now() - t0);
      if (i === 4) {
        await new Promise((ok) => setTimeout(ok, 1000));
        memory = residentKb(browser.process().pid, marker);
      }
      await page.close();
    }
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${name}: load to menu best ${Math.min(...times)} ms, all ${times.join(" ")} ms; ` +
              `tab at the menu ${Math.round(memory / 1024)} MB (PSS)`);
}

await measure("chromium", {
  executablePath: which(["chromium"]),
  args: ["--no-sandbox", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"] }, "--type=renderer");
const firefox = which(["firefox-esr", "firefox"]);
if (firefox)
  await measure("firefox", { browser: "firefox", protocol: "webDriverBiDi", executablePath: firefox },
                "-contentproc");
else
  console.log("firefox: not installed, skipped");
JS
