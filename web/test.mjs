// Browser test of the card's WebAssembly build: serves OUTDIR (default ../build-web/site) on
// localhost, runs the page in Debian's chromium and walks the card through its menu.
//   node test.mjs [OUTDIR]
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

import { chromiumOptions, menuShown as menuOf, screenHas as screenOf } from "./chromium.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const outdir = resolve(process.argv[2] || process.env.QMR92_WEB_OUT || join(here, "..", "build-web", "site"));
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".txt": "text/plain" };

// A static server, as any would be: files of outdir only.
function serve(root) {
  const server = createServer((req, res) => {
    const path = normalize(join(root, decodeURIComponent(new URL(req.url, "http://x").pathname)));
    const file = path.endsWith(sep) ? join(path, "index.html") : path;
    try {
      if (!file.startsWith(root + sep) || !statSync(file).isFile()) throw new Error("no");
      res.writeHead(200, { "Content-Type": types[extname(file)] || "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

let server, browser, page, profile;
const pageErrors = [];
const started = {};

before(async () => {
  // What is served and nothing else: no objects, no native build.
  const served = ["FONT-LICENCE.txt", "index.html", "qmr92.js", "qmr92.wasm", "qmr92_page.js"];
  assert.deepEqual(readdirSync(outdir).sort(), served, `the files of ${outdir}`);
  for (const f of served) assert.ok(statSync(join(outdir, f)).isFile(), `${f} in ${outdir}`);
  server = await serve(outdir);
  profile = mkdtempSync(join(tmpdir(), "qmr92-chromium-"));
  // A fresh profile (Playwright's way of giving --user-data-dir); it adds --no-sandbox.
  browser = await chromium.launchPersistentContext(profile, {
    ...chromiumOptions(),
    viewport: { width: 1024, height: 800 },
  });
  page = browser.pages()[0] || (await browser.newPage());
  page.on("pageerror", (e) => pageErrors.push(e.message));
  started.at = Date.now();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

const screenHas = (text, timeout) => screenOf(page, text, timeout);
const menuShown = (timeout) => menuOf(page, timeout);

test("the page shows the menu, drawn on a 4:3 canvas", async () => {
  await screenHas("Read This First");
  console.log(`# menu after ${Date.now() - started.at} ms`);
  assert.equal(await page.evaluate(() => qmr92.state), "running");
  const box = await page.locator("#screen").boundingBox();
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `canvas ${box.width}x${box.height}`);
  // The menu's picture is on the canvas, not just in the cells.
  const lit = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) ++n;
    return { n, total: d.length / 4, w: c.width, h: c.height };
  });
  // The backing store at the displayed size (a pixel ratio of 1 here).
  assert.deepEqual([lit.w, lit.h], [Math.round(box.width), Math.round(box.height)]);
  assert.ok(lit.n > lit.total / 10, `lit pixels ${lit.n} of ${lit.total}`);
  assert.match(await page.locator("#hint").textContent(), /enable sound/);
  // DOS over the memory file system: the working copy sits beside the shipped library.
  assert.deepEqual((await page.evaluate(() => qmr92.files())).sort(), ["Qmr.Cpt", "Qmr.Qmr"]);
});

// The native card's wave at its listening level: a square of the level's peak through the
// square wave's one-pole low-pass, the constants read from their headers.
const header = (path, name) =>
  Number(readFileSync(join(here, "..", path), "utf8").match(new RegExp(`${name} = ([0-9.]+)`))[1]);
function nativeRms(freqHz, seconds, rate = 48000) {
  const peak = header("frontends/audio/listening_level.h", "kListeningPeak");
  const a = 1 - Math.exp((-2 * Math.PI * header("frontends/audio/square_wave.h", "kLowPassHz")) / rate);
  let y = 0, sum = 0;
  const n = Math.round(rate * seconds);
  for (let i = 0; i < n; ++i) {
    y += a * (((i * freqHz) / rate) % 1 < 0.5 ? peak - y : -peak - y);
    sum += y * y;
  }
  return Math.sqrt(sum / n);
}

test("the page's speaker sounds at the native card's listening level", async () => {
  await screenHas("Read This First");
  for (const freq of [131, 440, 1760]) {
    const page_ = await page.evaluate((f) => qmr92.renderTone(f, 0.5), freq);
    const db = 20 * Math.log10(page_.rms / nativeRms(freq, 0.5));
    assert.ok(Math.abs(db) < 0.3, `${freq} Hz: ${db.toFixed(2)} dB from the native level`);
  }
});

test("browser keys become the PC's key words; the browser keeps its own", async () => {
  const cases = [
    ["Enter", "Enter", {}, 0x1c0d], ["Enter", "NumpadEnter", {}, 0x1c0d],
    ["Escape", "Escape", {}, 0x011b], ["ArrowDown", "ArrowDown", {}, 0x5000],
    ["PageUp", "PageUp", {}, 0x4900], ["Tab", "Tab", {}, 0x0f09],
    ["F10", "F10", {}, 0x4400], ["F12", "F12", {}, 0x4400], ["F1", "F1", {}, 0x3b00],
    ["a", "KeyA", {}, 0x1e61], ["A", "KeyA", {}, 0x1e41], [" ", "Space", {}, 0x3920],
    ["é", "Digit2", {}, 0x0082], ["F11", "F11", {}, -1], ["r", "KeyR", { ctrl: true }, -1],
    ["x", "KeyX", { alt: true }, -1], ["Shift", "ShiftLeft", {}, -1], ["Dead", "Quote", {}, -1],
    ["€", "KeyE", {}, -1], ["Unidentified", "", {}, -1],
  ];
  for (const [key, code, mods, want] of cases)
    assert.equal(await page.evaluate(([k, c, m]) => qmr92.keyWord(k, c, m), [key, code, mods]),
                 want, `${key} (${code}) ${JSON.stringify(mods)}`);
});

test("a page, the greeting with sound, F12 back to the menu, Esc to the last picture", async () => {
  await screenHas("Read This First");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await screenHas("Press Any Key To Continue");
  await page.keyboard.press("x");
  await menuShown();
  // The menu comes back on the item after the page's: the greeting.
  const before = (await page.evaluate(() => qmr92.sound())).events;
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  // Its first picture waits for a key; the carols start on the cover after it.
  await screenHas("A greeting from Quillmere");
  await page.keyboard.press("Space");
  await page.waitForFunction((n) => qmr92.sound().events > n + 20, before, { timeout: 30000 });
  const sound = await page.evaluate(() => qmr92.sound());
  assert.equal(sound.context, "running");
  assert.ok(sound.scheduled > 0, JSON.stringify(sound));
  // Tones land on the AudioContext's timeline where the emulated instants fall: the first
  // notes at once, the queued ones a few seconds ahead at most.
  assert.ok(sound.aheadMin >= 0 && sound.aheadMin < 0.5, JSON.stringify(sound));
  assert.ok(sound.aheadMax > 0.5 && sound.aheadMax < 15, JSON.stringify(sound));
  assert.match(await page.locator("#hint").textContent(), /Sound is on/);
  await page.keyboard.press("F12");
  await screenHas("Read This First");
  await page.keyboard.press("Escape");
  await screenHas("Thank you for stopping by.");
  await page.waitForFunction(() => qmr92.state === "ended", null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => qmr92.exitStatus), 0);
  assert.deepEqual(await page.evaluate(() => qmr92.files()), ["Qmr.Qmr"]);
  assert.match(await page.locator("#hint").textContent(), /ended \(status 0\)/);
  assert.deepEqual(pageErrors, []);
});
