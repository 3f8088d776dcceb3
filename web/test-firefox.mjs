// The single-file page opened from disk (file://, no server) in Firefox, driven over
// WebDriver BiDi: the menu (and as text), a page, the show's cover with the link's greeting
// in its ticker, the canvas's backing store at its displayed size.
//   node test-firefox.mjs PAGE.html
// Skipped, with the reason, where no Firefox is installed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const file = resolve(process.argv[2] || "../build-web/single/qmr92.html");
const greeting = "Happy Holidays from us";

function firefox() {
  for (const name of ["firefox-esr", "firefox"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  return "";
}

const executablePath = firefox();
test("Firefox, from disk: the menu, a page, the show's cover and the link's greeting",
     { skip: executablePath ? false : "no firefox-esr or firefox on PATH" }, async () => {
  const profile = mkdtempSync(join(tmpdir(), "qmr92-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox", protocol: "webDriverBiDi", executablePath, headless: true,
    userDataDir: profile, args: ["--width=1024", "--height=800"] });
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on("pageerror", (e) => problems.push(String(e)));
    const t0 = Date.now();
    await page.goto(pathToFileURL(file).href + "#greeting=Happy%20Holidays%20from%20us");
    const screenHas = (text) => page.waitForFunction(
        (t) => (window.qmr92?.screenText() ?? []).some((r) => r.includes(t)), { timeout: 20000, polling: 50 }, text);
    await screenHas("Read This First");
    console.log(`# menu ${Date.now() - t0} ms after load`);
    const shown = await page.evaluate(() => {
      const c = document.getElementById("screen"), box = c.getBoundingClientRect();
      return { width: c.width, height: c.height, shownWidth: box.width, shownHeight: box.height,
               text: document.getElementById("screen-text").textContent };
    });
    assert.equal(shown.width, Math.round(shown.shownWidth), JSON.stringify(shown));
    assert.equal(shown.height, Math.round(shown.shownHeight), JSON.stringify(shown));
    assert.match(shown.text, /Read This First[^]*Exit To DOS/);
    await page.keyboard.press("Enter");
    await screenHas("Press Any Key To Continue");
    await page.keyboard.press("KeyX");
    // The menu's box, not the Read page that names its first entry.
    await page.waitForFunction(() => {
      const r = window.qmr92.screenText();
      return r.some((x) => x.includes("Read This First")) && !r.some((x) => x.includes("Press Any Key"));
    }, { timeout: 20000, polling: 50 });
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await screenHas("A greeting from Quillmere");
    await page.keyboard.press(" ");
    await screenHas(greeting);
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
});
