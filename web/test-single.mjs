// Browser test of the single-file page: opened from disk (file://, no server) in Debian's
// chromium, on a desktop and on an emulated phone with the on-screen keys.
//   node test-single.mjs PAGE.html [GREETING]
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const file = resolve(process.argv[2] || "../build-web/single/qmr92.html");
const greeting = process.argv[3] || "";
const url = pathToFileURL(file).href;

let browser, profile;
before(async () => {
  assert.ok(statSync(file).size <= 800 * 1024, `${file}: ${statSync(file).size} bytes`);
  profile = mkdtempSync(join(tmpdir(), "qmr92-chromium-"));
  browser = await chromium.launch({
    executablePath: execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
    headless: true,
    args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--allow-file-access-from-files"],
  });
});
after(async () => {
  await browser?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// A fresh page; errors and requests other than the page itself are collected.
async function open(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("request", (r) => { if (r.url() !== url && !r.url().startsWith("data:")) problems.push(`fetched ${r.url()}`); });
  const t0 = Date.now();
  await page.goto(url);
  const screenHas = (text, timeout = 20000) =>
    page.waitForFunction((t) => window.qmr92?.screenText().some((row) => row.includes(t)), text,
                         { timeout, polling: 50 });
  // The menu's box, not the Read page that names its first entry: no press-a-key line.
  const menuShown = (timeout = 20000) =>
    page.waitForFunction(() => {
      const rows = window.qmr92?.screenText() ?? [];
      return rows.some((r) => r.includes("Read This First")) &&
             !rows.some((r) => r.includes("Press Any Key"));
    }, null, { timeout, polling: 50 });
  return { context, page, problems, screenHas, menuShown, t0 };
}

test("from disk: the menu, a page, the show's first picture and the ticker", async () => {
  const { context, page, problems, screenHas, menuShown, t0 } = await open({ viewport: { width: 1024, height: 800 } });
  await screenHas("Read This First");
  console.log(`# menu ${Date.now() - t0} ms after load`);
  assert.equal(await page.locator("#keys").isVisible(), false, "no on-screen keys with a keyboard");
  await page.keyboard.press("Enter");
  await screenHas("Press Any Key To Continue");
  await page.keyboard.press("x");
  await menuShown();
  await page.keyboard.press("r");
  await page.keyboard.press("Enter");
  await screenHas("A greeting from Quillmere");
  await page.keyboard.press("Space");
  if (greeting) await screenHas(greeting, 30000);
  await page.keyboard.press("F10");
  await screenHas("Read This First");
  assert.deepEqual(problems, []);
  await context.close();
});

test("on a phone: the on-screen keys and a tap as any key", async () => {
  const { context, page, problems, screenHas } = await open({
    viewport: { width: 390, height: 700 }, hasTouch: true, isMobile: true });
  await screenHas("Read This First");
  assert.equal(await page.locator("#keys").isVisible(), true, "the on-screen keys");
  const bar = () => page.evaluate(() => {
    // The highlight bar: the menu row whose column 30 is white on green.
    const cells = qmr92.cells();
    for (let row = 12; row <= 16; ++row) if ((cells[row * 80 + 29] >> 8) === 0x2f) return row;
    return -1;
  });
  const first = await bar();
  await page.tap('#keys [data-key="ArrowDown"]');
  await page.waitForFunction((r) => {
    const cells = qmr92.cells();
    return (cells[(r + 1) * 80 + 29] >> 8) === 0x2f;
  }, first, { timeout: 5000 });
  await page.tap('#keys [data-key="ArrowUp"]');
  await page.tap('#keys [data-key="Enter"]');
  await screenHas("Press Any Key To Continue");
  await page.tap("#screen");
  await screenHas("Read This First");
  await page.tap('#keys [data-key="Escape"]');
  await page.waitForFunction(() => qmr92.state === "ended", null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => qmr92.exitStatus), 0);
  assert.deepEqual(problems, []);
  await context.close();
});
