// The page's side of the card: the canvas, the key queue, WebAudio, the screen as text for
// screen readers, the greeting of the page's link, and window.qmr92, a small hook for tests
// (the text on the screen, the run's state, the sound's state).
"use strict";

var Module = (function () {
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const hint = document.getElementById("hint");
  const notice = document.getElementById("notice");
  const screenText = document.getElementById("screen-text");
  const context2d = canvas.getContext("2d");
  // The rasteriser's picture as it came (720x400 dots), scaled to the canvas from here.
  const picture = document.createElement("canvas");
  const pictureContext = picture.getContext("2d");
  const keyHint = "Arrows, Enter, Esc and letters; F10 (or F12) leaves the greeting show.";
  const touchHint = "Tap the picture for any key; F10 leaves the show.";
  const keys = [];
  const maxQueuedKeys = 64;
  let screen = { cells: new Uint16Array(0), rows: 0, columns: 80 };
  let state = "loading";
  let runtimeReady = false;  // the module's functions can be called
  let exitStatus = null;

  // Code page 437 as Unicode, for the test hook's text.
  const cp437 =
    "\u2400☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?" +
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂" +
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" +
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

  // The speaker's voice on an audio context, as the native card renders it: a square wave of
  // amplitude 1 (a square's own harmonics, not normalised to their Gibbs peak), switched on
  // and off by env, through the same one-pole low-pass (a small speaker's cone), at peak: the
  // listening level's (frontends/audio/listening_level.h), which the module reports.
  function voice(ctx, peak, lowpassHz) {
    const harmonics = 512, real = new Float32Array(harmonics), imag = new Float32Array(harmonics);
    for (let k = 1; k < harmonics; k += 2) imag[k] = 4 / (Math.PI * k);
    const osc = ctx.createOscillator();
    osc.setPeriodicWave(ctx.createPeriodicWave(real, imag, { disableNormalization: true }));
    osc.frequency.value = 440;
    const env = ctx.createGain();
    env.gain.value = 0;
    const a = 1 - Math.exp((-2 * Math.PI * lowpassHz) / ctx.sampleRate);
    const lowpass = ctx.createIIRFilter([a], [1, a - 1]);
    const level = ctx.createGain();
    level.gain.value = peak;
    osc.connect(env).connect(lowpass).connect(level);
    return { osc, env, out: level };
  }

  // The PC speaker: the voice switched on and off with short ramps (so that note edges do
  // not click). Tone changes arrive stamped with the performance.now() instant they belong
  // to; they are heard that long after it, plus a fixed lead that lets them be scheduled
  // ahead.
  const sound = {
    ctx: null, osc: null, env: null,
    freq: 0, offset: undefined, lastTime: 0, events: 0, scheduled: 0,
    aheadMin: Infinity, aheadMax: -Infinity,  // seconds from scheduling to sounding
    lead: 0.05, ramp: 0.0007,
    peak: 0, lowpassHz: 0,  // from the module, before the card starts

    // On the first gesture (browsers allow sound only after one).
    start() {
      if (this.ctx) {
        if (this.ctx.state === "suspended") this.ctx.resume();
        return;
      }
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return;
      const ctx = new AudioContextClass({ latencyHint: "interactive" });
      this.ctx = ctx;
      this.connect();
      ctx.resume().then(() => {
        if (this.osc && this.freq > 0) this.schedule(performance.now(), this.freq);  // a note under way
        showHint();
      });
    },

    level(peak, lowpassHz) {
      this.peak = peak;
      this.lowpassHz = lowpassHz;
      this.connect();
    },

    // The voice, once there is a context and a level (a key may come before the module).
    connect() {
      if (this.osc || !this.ctx || !this.peak) return;
      const v = voice(this.ctx, this.peak, this.lowpassHz);
      v.out.connect(this.ctx.destination);
      v.osc.start();
      this.osc = v.osc;
      this.env = v.env;
    },

    // seconds of freqHz through the voice, rendered offline: its peak and RMS (for tests).
    async render(freqHz, seconds) {
      const rate = 48000, ctx = new OfflineAudioContext(1, Math.round(rate * seconds), rate);
      const v = voice(ctx, this.peak, this.lowpassHz);
      v.out.connect(ctx.destination);
      v.osc.frequency.value = freqHz;
      v.env.gain.value = 1;
      v.osc.start();
      const samples = (await ctx.startRendering()).getChannelData(0);
      let peak = 0, sum = 0;
      for (const x of samples) {
        peak = Math.max(peak, Math.abs(x));
        sum += x * x;
      }
      return { peak, rms: Math.sqrt(sum / samples.length) };
    },

    // The AudioContext time at which a performance.now() instant is to be heard.
    contextTime(wallMs) {
      const ctx = this.ctx;
      let fresh = ctx.currentTime - performance.now() / 1000;
      if (ctx.getOutputTimestamp) {
        const ts = ctx.getOutputTimestamp();
        if (ts && ts.performanceTime > 0) fresh = ts.contextTime - ts.performanceTime / 1000;
      }
      // The two clocks drift apart slowly; follow only a real jump, not each call's jitter.
      if (this.offset === undefined || Math.abs(fresh - this.offset) > 0.03) this.offset = fresh;
      return wallMs / 1000 + this.offset + this.lead;
    },

    schedule(wallMs, freq) {
      const ctx = this.ctx;
      const t = Math.max(this.contextTime(wallMs), ctx.currentTime + 0.005, this.lastTime);
      this.lastTime = t;
      this.aheadMin = Math.min(this.aheadMin, t - ctx.currentTime);
      this.aheadMax = Math.max(this.aheadMax, t - ctx.currentTime);
      if (freq > 0) {
        this.osc.frequency.setValueAtTime(freq, t);
        this.env.gain.setTargetAtTime(1, t, this.ramp);
      } else {
        this.env.gain.setTargetAtTime(0, t, this.ramp);
      }
      ++this.scheduled;
    },

    tone(wallMs, freq) {
      this.freq = freq;
      ++this.events;
      if (this.osc && this.ctx.state === "running") this.schedule(wallMs, freq);
    },
  };

  function showHint() {
    if (state === "ended" || state === "failed") return;
    const on = sound.ctx && sound.ctx.state === "running";
    const touch = document.body.classList.contains("touch");
    hint.textContent = (touch ? touchHint : keyHint) +
        (on ? " Sound is on." : touch ? " Tap to enable sound." : " Click or press a key to enable sound.");
  }

  // The picture as large as the stage allows at 4:3, its backing store the displayed size
  // times the device's pixel ratio, the rasteriser's dots scaled to it to the nearest, so
  // that every letter is drawn in whole device pixels.
  function paint() {
    if (!picture.width) return;
    context2d.imageSmoothingEnabled = false;
    context2d.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }
  function layout() {
    const room = stage.getBoundingClientRect();
    const height = Math.floor(Math.min(room.height, (room.width * 3) / 4));
    const width = Math.floor((height * 4) / 3);
    if (width < 1 || height < 1) return;
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    const ratio = window.devicePixelRatio || 1;
    const backingWidth = Math.round(width * ratio), backingHeight = Math.round(height * ratio);
    if (canvas.width !== backingWidth || canvas.height !== backingHeight) {
      canvas.width = backingWidth;
      canvas.height = backingHeight;
      paint();
    }
  }
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);
  window.addEventListener("resize", layout);  // also when the zoom changes the pixel ratio
  layout();

  // The screen for those who cannot see it: its 25 rows as text in an element a screen
  // reader can browse, and a polite live region that says only what a listener needs: the
  // words of a page or picture once it has appeared (its transition over), the menu's
  // chosen entry when the bar moves, the ticker's whole line once when it starts (not each
  // step of its scroll).
  const announcer = {
    region: document.getElementById("announce"),
    said: [],             // for the test hook
    cells: null,
    texts: [],
    greeting: "",         // the ticker's line, as the card will scroll it
    tickerRow: -1,        // the row the ticker scrolls in, once seen
    pending: new Set(),   // rows changed since the last announcement
    timer: 0,
    settleMs: 350,

    say(text) {
      text = text.trim();
      if (!text) return;
      this.said.push(text);
      if (this.said.length > 200) this.said.shift();
      // Emptied first, so that the same words said twice are heard twice.
      this.region.textContent = "";
      setTimeout(() => { this.region.textContent = text; }, 30);
    },

    // Words, not drawing: letters, digits and their punctuation; the arrows a key line names.
    words(text) {
      return text.split(/[\s\u2500-\u259f\u25a0-\u25ff\u2022\u2219\u00b7\u263c\u2665\u2666\u2663\u2660]+/)
          .filter((w) => /[\p{L}\p{N}↑↓←→]/u.test(w)).join(" ");
    },

    update(cells, rows, columns, texts) {
      const before = this.cells, beforeTexts = this.texts;
      this.cells = cells;
      this.texts = texts;
      if (!before || before.length !== cells.length) {
        this.tickerRow = -1;
        for (let r = 0; r < rows; ++r) this.pending.add(r);
        this.settle();
        return;
      }
      const textRows = [], attrRows = [];
      for (let r = 0; r < rows; ++r) {
        let text = false, attr = false;
        for (let i = r * columns; i < (r + 1) * columns; ++i) {
          if ((cells[i] ^ before[i]) & 0xff) text = true;
          else if (cells[i] !== before[i]) attr = true;
        }
        if (text) textRows.push(r);
        else if (attr) attrRows.push(r);
      }
      if (textRows.length === 0) {
        if (attrRows.length > 0 && attrRows.length <= 3) this.barMoved(before, attrRows, columns);
        return;
      }
      if (textRows.length === 1 && textRows[0] === this.tickerRow) return;
      if (textRows.length === 1 && this.isTickerStep(before, textRows[0], columns)) {
        this.tickerRow = textRows[0];
        this.say(this.greeting);
        return;
      }
      if (textRows.length >= 3) this.tickerRow = -1;  // a new picture
      // A row whose words stay (a twinkling star beside them) has nothing new to say.
      let news = false;
      for (const r of textRows) {
        if (r === this.tickerRow || this.words(texts[r]) === this.words(beforeTexts[r])) continue;
        this.pending.add(r);
        news = true;
      }
      if (news) this.settle();
    },

    // The words of the rows changed, once the screen has stopped changing.
    settle() {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => {
        const rows = [...this.pending].sort((a, b) => a - b);
        this.pending.clear();
        this.say(rows.map((r) => this.words(this.texts[r])).filter((w) => w).join("\n"));
      }, this.settleMs);
    },

    // One row changed, in a stretch that is part of the ticker's line (the line scrolls in
    // from the right, so its first step is its first letter).
    isTickerStep(before, row, columns) {
      const line = this.greeting.replace(/\s+/g, "");
      if (!line) return false;
      let first = -1, last = -1;
      for (let c = 0; c < columns; ++c) {
        const i = row * columns + c;
        if ((this.cells[i] ^ before[i]) & 0xff) {
          if (first < 0) first = c;
          last = c;
        }
      }
      const stretch = this.texts[row].slice(first, last + 1).replace(/\s+/g, "");
      return stretch.length > 0 && (line + line).includes(stretch);
    },

    // Only colours changed, in a few rows: the menu's bar moved. The chosen entry is the
    // changed row now in the screen's rarest colour among them (the bar's).
    barMoved(before, rows, columns) {
      const count = new Map();
      for (const cell of this.cells) count.set(cell >> 8, (count.get(cell >> 8) || 0) + 1);
      let best = null;
      for (const r of rows) {
        let text = "", attr = -1;
        for (let c = 0; c < columns; ++c) {
          const i = r * columns + c;
          if (this.cells[i] === before[i]) continue;
          text += this.texts[r][c];
          attr = this.cells[i] >> 8;
        }
        const n = count.get(attr) || 0;
        if (!best || n < best.n) best = { n, text };
      }
      if (best) this.say(this.words(best.text));
    },
  };

  function showScreen(cells, rows, columns) {
    screen = { cells, rows, columns };
    const texts = [];
    for (let r = 0; r < rows; ++r) {
      let line = "";
      for (let c = 0; c < columns; ++c) {
        const code = cells[r * columns + c] & 0xff;
        line += code ? cp437[code] : " ";
      }
      texts.push(line);
    }
    const text = texts.map((line) => line.trimEnd()).join("\n");
    if (screenText.textContent !== text) screenText.textContent = text;
    announcer.update(cells, rows, columns, texts);
  }

  // The greeting of the page's link, card.html#greeting=TEXT (URL-encoded UTF-8): the card
  // checks it as --greeting is checked, and refuses it with a notice on the page.
  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
  }
  // The fragment's greeting=, still encoded; null without one.
  function greetingPart(hash) {
    const part = hash.replace(/^#/, "").split("&").find((p) => p.startsWith("greeting="));
    return part === undefined ? null : part.slice("greeting=".length);
  }
  const startingGreeting = greetingPart(location.hash);
  function linkGreeting() {
    if (startingGreeting === null) return null;
    try {
      return decodeURIComponent(startingGreeting);
    } catch {
      showNotice("The link's greeting is not used: it is not valid URL-encoded UTF-8.");
      return null;
    }
  }
  // A link with another greeting typed over this one's (the sender trying theirs): the card
  // starts again with it, as it would from a fresh tab.
  window.addEventListener("hashchange", () => {
    if (greetingPart(location.hash) !== startingGreeting) location.reload();
  });

  // Browsers start sound only after a gesture: the first key or click.
  function onGesture() {
    sound.start();
  }
  canvas.addEventListener("pointerdown", () => { canvas.focus(); onGesture(); });
  document.addEventListener("pointerdown", onGesture);

  function cString(text) {
    const bytes = new TextEncoder().encode(text + "\0");
    const p = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, p);
    return p;
  }

  // The PC's word for the key, or -1 when it is the browser's (Ctrl+R, F11 ...).
  function keyWord(e) {
    const key = cString(e.key), code = cString(e.code);
    try {
      return module._qmr_key_word(key, code, e.ctrlKey, e.altKey, e.metaKey);
    } finally {
      module._free(key);
      module._free(code);
    }
  }

  function press(word) {
    if (state === "running" && word >= 0 && keys.length < maxQueuedKeys) keys.push(word);
  }
  const pressNamed = (name, code) => {
    if (state === "running")
      press(keyWord({ key: name, code: code || name, ctrlKey: false, altKey: false, metaKey: false }));
  };

  // A touch screen with no keyboard gets the card's keys as buttons, and a tap on the
  // picture is "any key" (Space); a device with a keyboard never shows them.
  const keyRow = document.getElementById("keys");
  const touchOnly = () => window.matchMedia("(pointer: coarse)").matches &&
                          !window.matchMedia("(any-pointer: fine)").matches;
  function useTouch() {
    if (document.body.classList.contains("touch")) return;
    document.body.classList.add("touch");
    layout();
    if (state === "running") showHint();
  }
  if (touchOnly()) useTouch();
  // A finger presses at once; a screen reader's or a keyboard's activation is a click alone.
  keyRow.addEventListener("pointerdown", (e) => {
    const name = e.target.dataset && e.target.dataset.key;
    if (!name) return;
    e.preventDefault();
    onGesture();
    pressNamed(name);
  });
  keyRow.addEventListener("click", (e) => {
    const name = e.target.dataset && e.target.dataset.key;
    if (!name || e.detail !== 0) return;
    onGesture();
    pressNamed(name);
  });
  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType !== "touch") return;
    useTouch();
    pressNamed(" ", "Space");
  });

  const share = document.getElementById("share");
  window.addEventListener("keydown", (e) => {
    onGesture();
    if (state !== "running" || e.isComposing) return;
    // Typing a greeting of one's own, or working the page's own controls.
    if (e.target instanceof Element && (share.contains(e.target) || keyRow.contains(e.target))) return;
    const word = keyWord(e);
    if (word < 0) return;
    e.preventDefault();
    press(word);
  });

  // "Send your own": a link to this same page with one's own line in its fragment.
  const shareText = document.getElementById("share-text");
  const shareLink = document.getElementById("share-link");
  const shareStatus = document.getElementById("share-status");
  function greetingError(text) {
    const p = cString(text);
    try {
      return module.UTF8ToString(module._qmr_greeting_error(p));
    } finally {
      module._free(p);
    }
  }
  function buildLink() {
    if (!runtimeReady) {
      shareStatus.textContent = "The card is still loading; a moment, please.";
      return null;
    }
    const text = shareText.value;
    const why = greetingError(text);
    if (why) {
      shareLink.hidden = true;
      shareStatus.textContent = "That line cannot be used: " + why + ".";
      return null;
    }
    shareLink.value = location.href.replace(/#.*$/, "") + "#greeting=" + encodeURIComponent(text);
    shareLink.hidden = false;
    shareStatus.textContent = location.protocol === "file:"
        ? "This page is a file on this computer: put it on a web host for a link others can open."
        : "";
    return shareLink.value;
  }
  shareText.addEventListener("input", () => { if (shareText.value) buildLink(); });
  document.getElementById("share-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const link = buildLink();
    if (!link) return;
    const copied = () => { shareStatus.textContent = "Copied. " + shareStatus.textContent; };
    const select = () => {
      shareLink.select();
      shareStatus.textContent = "Copy the link above. " + shareStatus.textContent;
    };
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(link).then(copied, select);
    else select();
  });

  window.qmr92 = {
    get state() { return state; },
    get exitStatus() { return exitStatus; },
    // The screen's rows as text (code page 437 shown as Unicode).
    screenText() {
      const rows = [];
      for (let r = 0; r < screen.rows; ++r) {
        let line = "";
        for (let c = 0; c < screen.columns; ++c) line += cp437[screen.cells[r * screen.columns + c] & 0xff];
        rows.push(line);
      }
      return rows;
    },
    // Cells as the card wrote them: character | attribute << 8.
    cells() { return Array.from(screen.cells); },
    // What the live region has said, oldest first.
    announcements() { return announcer.said.slice(); },
    sound() {
      return { context: sound.ctx ? sound.ctx.state : "none", events: sound.events,
               scheduled: sound.scheduled, frequency: sound.freq,
               aheadMin: sound.aheadMin, aheadMax: sound.aheadMax };
    },
    // A steady tone through the page's voice: { peak, rms } of its samples.
    renderTone(freqHz, seconds) { return sound.render(freqHz, seconds); },
    // The card's directory in the page's memory file system.
    files() { return module.FS.readdir("/card").filter((name) => name !== "." && name !== ".."); },
    keyWord(key, code, mods = {}) {
      return keyWord({ key, code, ctrlKey: !!mods.ctrl, altKey: !!mods.alt, metaKey: !!mods.meta });
    },
  };

  const module = {
    canvas,
    onRuntimeInitialized() { runtimeReady = true; },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    qmr: {
      draw(rgba, width, height) {
        if (picture.width !== width) picture.width = width;
        if (picture.height !== height) picture.height = height;
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
        pictureContext.putImageData(new ImageData(pixels, width, height), 0, 0);
        paint();
      },
      cells(cells, rows, columns) { showScreen(cells, rows, columns); },
      nextKey() { return keys.length ? keys.shift() : -1; },
      tone(wallMs, freq) { sound.tone(wallMs, freq); },
      soundLevel(peak, lowpassHz) { sound.level(peak, lowpassHz); },
      linkGreeting,
      linkGreetingRefused(why) {
        showNotice("The link's greeting is not used: " + why + ".");
      },
      greeting(bytes) { announcer.greeting = Array.from(bytes, (b) => cp437[b]).join(""); },
      started() {
        state = "running";
        canvas.focus();
        showHint();
      },
      ended(status) {
        state = "ended";
        exitStatus = status;
        hint.textContent = "The card has ended (status " + status + "). Reload the page to run it again.";
      },
      failed(message) {
        state = "failed";
        hint.textContent = "The card cannot run: " + message;
      },
    },
    onAbort(what) {
      state = "failed";
      hint.textContent = "The card stopped: " + what;
    },
  };
  return module;
})();
