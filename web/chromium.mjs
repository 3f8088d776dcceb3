// What the Chromium tests share: how Debian's chromium is launched, and the waits for the
// card's screen (read through the page's window.qmr92.screenText()).
import { execFileSync } from "node:child_process";

// Options for playwright's launch and launchPersistentContext: Debian's chromium, headless,
// without its own network traffic; `extra` adds switches.
export function chromiumOptions(...extra) {
  return {
    executablePath: execFileSync("sh", ["-c", "command -v chromium"]).toString().trim(),
    headless: true,
    args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", ...extra],
  };
}

// Resolves once a row of the screen holds `text`.
export function screenHas(page, text, timeout = 20000) {
  return page.waitForFunction((t) => window.qmr92?.screenText().some((row) => row.includes(t)), text,
                              { timeout, polling: 50 });
}

// Resolves once the menu's box is shown, not a page that names its first entry: no
// press-a-key line.
export function menuShown(page, timeout = 20000) {
  return page.waitForFunction(() => {
    const rows = window.qmr92?.screenText() ?? [];
    return rows.some((r) => r.includes("Read This First")) &&
           !rows.some((r) => r.includes("Press Any Key"));
  }, null, { timeout, polling: 50 });
}
