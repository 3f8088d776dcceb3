// Browser test of a card of one's own as a page (web/build.sh --single-file --card=DIR), from
// disk in Debian's chromium: the folder's ANSI picture as the show's title, its greeting on
// the ticker.
//   node test-own-card.mjs PAGE.html
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { resolve } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const url = pathToFileURL(resolve(process.argv[2] || "../build-web/own/qmr92.html")).href;

let browser;
before(async () => {
  browser = await chromium.launch({
    executablePath: execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
    headless: true,
    args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--allow-file-access-from-files"],
  });
});
after(async () => {
  await browser?.close();
});

test("examples/own-card: its title picture and its greeting", async () => {
  const page = await (await browser.newContext({ viewport: { width: 1024, height: 800 } })).newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  await page.goto(url);
  const screenHas = (text, timeout = 30000) =>
    page.waitForFunction((t) => window.qmr92?.screenText().some((row) => row.includes(t)), text,
                         { timeout, polling: 50 });
  await screenHas("Read This First");
  await page.keyboard.press("r");
  await page.keyboard.press("Enter");
  await screenHas("from the Smiths");  // welcome.ans in the title's place
  await page.keyboard.press("Space");
  await screenHas("Happy Holidays from the Smiths", 40000);
  assert.deepEqual(problems, []);
});
