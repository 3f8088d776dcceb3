// Browser test of a card of one's own as a page (web/build.sh --single-file --card=DIR), from
// disk in Debian's chromium: the folder's ANSI picture as the show's title, its greeting on
// the ticker.
//   node test-own-card.mjs PAGE.html
import assert from "node:assert/strict";
import { resolve } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

import { chromiumOptions, screenHas as screenOf } from "./chromium.mjs";

const url = pathToFileURL(resolve(process.argv[2] || "../build-web/own/qmr92.html")).href;

let browser;
before(async () => {
  browser = await chromium.launch(chromiumOptions("--allow-file-access-from-files"));
});
after(async () => {
  await browser?.close();
});

test("examples/own-card: its title picture and its greeting", async () => {
  const page = await (await browser.newContext({ viewport: { width: 1024, height: 800 } })).newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  await page.goto(url);
  const screenHas = (text, timeout = 30000) => screenOf(page, text, timeout);
  await screenHas("Read This First");
  await page.keyboard.press("r");
  await page.keyboard.press("Enter");
  await screenHas("from the Smiths");  // welcome.ans in the title's place
  await page.keyboard.press("Space");
  await screenHas("Happy Holidays from the Smiths", 40000);
  assert.deepEqual(problems, []);
});
