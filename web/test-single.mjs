// Browser test of the single-file page: opened from disk (file://, no server) in Debian's
// chromium, on a desktop and on emulated phones with the on-screen keys; the greeting of the
// page's link; the screen as text for screen readers.
//   node test-single.mjs PAGE.html [BUILT-IN GREETING]
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

import { chromiumOptions, menuShown as menuOf, screenHas as screenOf } from "./chromium.mjs";

const file = resolve(process.argv[2] || "../build-web/single/qmr92.html");
// The line the page was built with (web/build.sh --greeting), kept when a link's is refused.
const builtIn = process.argv[3] || "Merry Christmas & Happy New Year. . . .";
const url = pathToFileURL(file).href;

let browser;
before(async () => {
  browser = await chromium.launch(chromiumOptions("--allow-file-access-from-files"));
});
after(async () => {
  await browser?.close();
});

// A fresh page; errors, dialogs and requests other than the page itself are collected.
async function open(options, fragment = "") {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("dialog", (d) => { problems.push(`dialog ${d.message()}`); d.dismiss(); });
  page.on("request", (r) => {
    const u = r.url().replace(/#.*$/, "");
    if (u !== url && !u.startsWith("data:") && !u.startsWith("blob:")) problems.push(`fetched ${r.url()}`);
  });
  const t0 = Date.now();
  await page.goto(url + fragment);
  const screenHas = (text, timeout) => screenOf(page, text, timeout);
  const menuShown = (timeout) => menuOf(page, timeout);
  // From the menu to the show's cover, whose ticker scrolls line.
  const toTicker = async (line) => {
    await screenHas("Read This First");
    await page.keyboard.press("r");
    await page.keyboard.press("Enter");
    await screenHas("A greeting from Quillmere");
    await page.keyboard.press("Space");
    await screenHas(line, 30000);
  };
  return { context, page, problems, screenHas, menuShown, toTicker, t0 };
}

const announcements = (page) => page.evaluate(() => qmr92.announcements());
const hiddenText = (page) => page.locator("#screen-text").textContent();

test("the page is small", () => {
  assert.ok(statSync(file).size <= 400 * 1024, `${file}: ${statSync(file).size} bytes`);
});

test("from disk: the menu, a page, the show's first picture and the ticker, as text too", async () => {
  const { context, page, problems, screenHas, menuShown, toTicker, t0 } =
      await open({ viewport: { width: 1024, height: 800 } });
  await screenHas("Read This First");
  console.log(`# menu ${Date.now() - t0} ms after load`);
  assert.equal(await page.locator("#keys").isVisible(), false, "no on-screen keys with a keyboard");
  // The screen as text, for a screen reader: the menu's entries, as they stand.
  const text = await hiddenText(page);
  for (const entry of ["Read This First", "About This Greeting Card", "About Quillmere",
                       "Run The Holiday Greeting For 1992", "Exit To DOS"])
    assert.ok(text.includes(entry), `${entry} in the text alternative`);
  assert.equal(text.split("\n").length, 25);
  assert.equal(await page.locator("#screen").getAttribute("role"), "img");
  assert.ok(await page.locator("#screen").getAttribute("aria-label"));
  assert.equal(await page.locator("#announce").getAttribute("aria-live"), "polite");
  // The menu's words once it has appeared; then the chosen entry alone as the bar moves.
  await page.waitForFunction(() => qmr92.announcements().length > 0, null, { timeout: 5000 });
  assert.match((await announcements(page))[0], /Read This First\nAbout This Greeting Card\n/);
  await page.keyboard.press("ArrowDown");
  await page.waitForFunction(() => qmr92.announcements().at(-1) === "About This Greeting Card",
                             null, { timeout: 5000 });
  await page.keyboard.press("ArrowUp");
  await page.waitForFunction(() => qmr92.announcements().at(-1) === "Read This First", null, { timeout: 5000 });
  await page.keyboard.press("Enter");
  await screenHas("Press Any Key To Continue");
  await page.waitForFunction(() => /Press Any Key To Continue/.test(qmr92.announcements().at(-1)),
                             null, { timeout: 5000 });
  await page.keyboard.press("x");
  await menuShown();
  await toTicker(builtIn);
  // The ticker in the text, and its whole line said once, not each step of its scroll.
  assert.ok((await hiddenText(page)).includes(builtIn));
  await page.waitForTimeout(1500);
  assert.equal((await announcements(page)).filter((a) => a === builtIn).length, 1,
               JSON.stringify(await announcements(page)));
  await page.keyboard.press("F10");
  await screenHas("Read This First");
  assert.deepEqual(problems, []);
  await context.close();
});

// The largest 4:3 box the stage allows, in whole device pixels, and the font's dots scaled
// to the nearest: the canvas holds the palette's colours only, no blends.
describe("the canvas's backing store at the displayed size times the pixel ratio", { concurrency: 8 }, () => {
  for (const scale of [1, 2, 3]) {
    test(`at a device pixel ratio of ${scale}`, async () => {
      const { context, page, problems, screenHas } =
          await open({ viewport: { width: 900, height: 700 }, deviceScaleFactor: scale });
      await screenHas("Read This First");
      await page.waitForTimeout(100);
      const c = await page.evaluate(() => {
        const canvas = document.getElementById("screen");
        const d = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        const colours = new Set();
        for (let i = 0; i < d.length; i += 4) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        const box = canvas.getBoundingClientRect();
        return { width: canvas.width, height: canvas.height, shownWidth: box.width,
                 shownHeight: box.height, colours: colours.size,
                 overflow: [document.documentElement.scrollWidth - innerWidth,
                            document.documentElement.scrollHeight - innerHeight] };
      });
      assert.deepEqual(c.overflow, [0, 0], "nothing beyond the window on a desktop");
      assert.equal(c.width, Math.round(c.shownWidth * scale), JSON.stringify(c));
      assert.equal(c.height, Math.round(c.shownHeight * scale), JSON.stringify(c));
      assert.ok(Math.abs(c.shownWidth / c.shownHeight - 4 / 3) < 0.01, JSON.stringify(c));
      assert.ok(c.shownWidth >= 899 || c.shownHeight >= 600, `as large as fits: ${JSON.stringify(c)}`);
      assert.ok(c.colours <= 16, `${c.colours} colours: smoothed`);
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});

const phones = [
  ["320 px portrait", { width: 320, height: 568 }],
  ["390 px portrait", { width: 390, height: 844 }],
  ["844x390 landscape", { width: 844, height: 390 }],
];
describe("on phones: nothing overflows or is cut, the keys are large enough", { concurrency: 8 }, () => {
  for (const [name, viewport] of phones) {
    test(name, async () => {
      // With a refused greeting's notice too: the most the page shows beside the picture.
      const { context, page, problems, screenHas } =
          await open({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 2 }, "#greeting=%E2%82%AC");
      await screenHas("Read This First");
      await page.waitForTimeout(100);
      const m = await page.evaluate(() => {
        const rect = (e) => { const r = e.getBoundingClientRect(); return { l: r.left, r: r.right, t: r.top, b: r.bottom, w: r.width, h: r.height }; };
        return { scrollWidth: document.documentElement.scrollWidth, width: innerWidth, height: innerHeight,
                 parts: [...document.querySelectorAll("#screen, #keys button, #hint, #notice, #share summary")]
                     .map((e) => ({ what: e.id || e.textContent, ...rect(e) })) };
      });
      // Measured against the phone's own width: a mobile browser widens its viewport to fit.
      m.width = viewport.width;
      m.height = viewport.height;
      assert.ok(m.scrollWidth <= m.width, `page ${m.scrollWidth} px wide in ${m.width}`);
      for (const p of m.parts) {
        assert.ok(p.l >= 0 && p.r <= m.width + 0.5 && p.t >= 0 && p.b <= m.height + 0.5,
                  `${p.what} cut: ${JSON.stringify(p)} in ${m.width}x${m.height}`);
      }
      for (const b of m.parts.slice(1, 6)) assert.ok(b.w >= 44 && b.h >= 44, `key ${b.what}: ${b.w}x${b.h}`);
      const picture = m.parts[0];
      // As large as fits: the full width in portrait, the full height in landscape.
      if (viewport.width < viewport.height) assert.ok(picture.w >= viewport.width - 1, JSON.stringify(picture));
      else assert.ok(picture.h >= viewport.height - 1, JSON.stringify(picture));
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});

test("on a phone: the on-screen keys and taps play the card to the show and out", async () => {
  const { context, page, problems, screenHas } = await open({
    viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true }, "#greeting=From%20a%20phone");
  await screenHas("Read This First");
  assert.equal(await page.locator("#keys").isVisible(), true, "the on-screen keys");
  for (const name of ["Up", "Down", "Enter", "Escape", "F10, leaves the show"])
    assert.equal(await page.getByRole("button", { name, exact: true }).count(), 1, `a button named ${name}`);
  const bar = () => page.evaluate(() => {
    // The highlight bar: the menu row whose column 30 is white on green.
    const cells = qmr92.cells();
    for (let row = 12; row <= 16; ++row) if ((cells[row * 80 + 29] >> 8) === 0x2f) return row;
    return -1;
  });
  const barAt = (row) => page.waitForFunction((r) => (qmr92.cells()[r * 80 + 29] >> 8) === 0x2f, row,
                                              { timeout: 5000 });
  const key = (name) => page.tap(`#keys [data-key="${name}"]`);
  const first = await bar();
  await key("ArrowDown");
  await barAt(first + 1);
  await key("ArrowUp");
  await barAt(first);
  await key("Enter");
  await screenHas("Press Any Key To Continue");
  await page.tap("#screen");
  // The menu comes back on the entry after the page's; two more down: the greeting.
  await barAt(first + 1);
  await key("ArrowDown");
  await key("ArrowDown");
  await barAt(first + 3);
  await key("Enter");
  await screenHas("A greeting from Quillmere");
  await page.tap("#screen");
  await screenHas("From a phone", 30000);
  await key("F10");
  await screenHas("Read This First");
  await key("Escape");
  await page.waitForFunction(() => qmr92.state === "ended", null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => qmr92.exitStatus), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

// The link's greeting sets the ticker's line; a bad one is refused with a notice and the
// page's own line stays; an HTML-looking one is only ever text.
const links = [
  ["a greeting of one's own", "#greeting=Happy%20Holidays%20from%20us", "Happy Holidays from us", null],
  ["code page 437's own letters", "#greeting=Fr%C3%B6hliche%20Weihnachten%20%E2%99%A5", "Fröhliche Weihnachten ♥", null],
  ["HTML, drawn as text", "#greeting=" + encodeURIComponent("<img src=x onerror=alert(1)>"),
   "<img src=x onerror=alert(1)>", null],
  ["outside code page 437", "#greeting=%E2%82%AC%201", builtIn, /character 1, "€" \(U\+20AC\), is not in code page 437/],
  ["empty", "#greeting=", builtIn, /0 characters; it takes 1 to 60/],
  ["over 60", "#greeting=" + "x".repeat(61), builtIn, /61 characters; it takes 1 to 60/],
  ["not URL-encoded UTF-8", "#greeting=%E2%82", builtIn, /not valid URL-encoded UTF-8/],
];
describe("the greeting of the page's link", { concurrency: 8 }, () => {
  for (const [name, fragment, ticker, refused] of links) {
    test(name, async () => {
      const { context, page, problems, toTicker } = await open({ viewport: { width: 800, height: 600 } }, fragment);
      await toTicker(ticker);
      const notice = page.locator("#notice");
      if (refused) {
        assert.equal(await notice.isVisible(), true);
        assert.match(await notice.textContent(), refused);
        assert.equal((await notice.boundingBox()).height < 60, true, "a short notice");
      } else {
        assert.equal(await notice.isVisible(), false);
      }
      assert.ok((await hiddenText(page)).includes(ticker));
      assert.equal(await page.locator("img").count(), 0, "no element from the greeting");
      assert.deepEqual(problems, []);
      await context.close();
    });
  }
});

test("Send your own: a link with one's own line, checked as the card checks it", async () => {
  const { context, page, problems, screenHas, toTicker } = await open({ viewport: { width: 800, height: 600 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"]).catch(() => {});
  await screenHas("Read This First");
  await page.locator("#share summary").click();
  const field = page.locator("#share-text");
  await field.fill("€uro");
  assert.match(await page.locator("#share-status").textContent(), /not in code page 437/);
  assert.equal(await page.locator("#share-link").isVisible(), false);
  // Typing does not reach the card.
  const before = await page.evaluate(() => qmr92.screenText().join("\n"));
  await field.fill("");
  await field.type("Love & joy, Ann");
  await page.getByRole("button", { name: "Copy the link" }).click();
  const link = await page.locator("#share-link").inputValue();
  assert.equal(link, url + "#greeting=Love%20%26%20joy%2C%20Ann");
  assert.equal(await page.evaluate(() => qmr92.screenText().join("\n")), before);
  // The link typed over the page's own: the card starts again and plays the line.
  await Promise.all([page.waitForEvent("load"), page.evaluate((l) => { location.href = l; }, link)]);
  await toTicker("Love & joy, Ann");
  assert.deepEqual(problems, []);
  await context.close();
});
