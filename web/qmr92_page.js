// The page's side of the card: the canvas, the key queue, WebAudio, and window.qmr92, a
// small hook for tests (the text on the screen, the run's state, the sound's state).
"use strict";

var Module = (function () {
  const canvas = document.getElementById("screen");
  const hint = document.getElementById("hint");
  const context2d = canvas.getContext("2d");
  const keyHint = "Arrows, Enter, Esc and letters; F10 (or F12) leaves the greeting show.";
  const touchHint = "Tap the picture for any key; F10 leaves the show.";
  const keys = [];
  const maxQueuedKeys = 64;
  let screen = { cells: new Uint16Array(0), rows: 0, columns: 80 };
  let state = "loading";
  let exitStatus = null;

  // Code page 437 as Unicode, for the test hook's text.
  const cp437 =
    "\u2400☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?" +
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂" +
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" +
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

  // The PC speaker: one square-wave oscillator switched on and off with short ramps (so
  // that note edges do not click), through a gentle low-pass like a small speaker's cone.
  // Tone changes arrive stamped with the performance.now() instant they belong to; they
  // are heard that long after it, plus a fixed lead that lets them be scheduled ahead.
  const sound = {
    ctx: null, osc: null, env: null,
    freq: 0, offset: undefined, lastTime: 0, events: 0, scheduled: 0,
    aheadMin: Infinity, aheadMax: -Infinity,  // seconds from scheduling to sounding
    lead: 0.05, ramp: 0.0007, volume: 0.15,

    start() {
      if (this.ctx) {
        if (this.ctx.state === "suspended") this.ctx.resume();
        return;
      }
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return;
      const ctx = new AudioContextClass({ latencyHint: "interactive" });
      this.ctx = ctx;
      this.osc = ctx.createOscillator();
      this.osc.type = "square";
      this.osc.frequency.value = 440;
      this.env = ctx.createGain();
      this.env.gain.value = 0;
      const lowpass = ctx.createBiquadFilter();
      lowpass.type = "lowpass";
      lowpass.frequency.value = 4000;
      lowpass.Q.value = 0.5;
      const master = ctx.createGain();
      master.gain.value = this.volume;
      this.osc.connect(this.env).connect(lowpass).connect(master).connect(ctx.destination);
      this.osc.start();
      ctx.resume().then(() => {
        if (this.freq > 0) this.schedule(performance.now(), this.freq);  // a note under way
        showHint();
      });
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
      if (this.ctx && this.ctx.state === "running") this.schedule(wallMs, freq);
    },
  };

  function showHint() {
    if (state === "ended" || state === "failed") return;
    const on = sound.ctx && sound.ctx.state === "running";
    const touch = document.body.classList.contains("touch");
    hint.textContent = (touch ? touchHint : keyHint) +
        (on ? " Sound is on." : touch ? " Tap to enable sound." : " Click or press a key to enable sound.");
  }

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

  // A touch screen with no keyboard gets the card's keys as buttons, and a tap on the
  // picture is "any key" (Space); a device with a keyboard never shows them.
  const keyRow = document.getElementById("keys");
  const touchOnly = () => window.matchMedia("(pointer: coarse)").matches &&
                          !window.matchMedia("(any-pointer: fine)").matches;
  function useTouch() {
    if (document.body.classList.contains("touch")) return;
    document.body.classList.add("touch");
    if (state === "running") showHint();
  }
  if (touchOnly()) useTouch();
  keyRow.addEventListener("pointerdown", (e) => {
    const name = e.target.dataset && e.target.dataset.key;
    if (!name) return;
    e.preventDefault();
    onGesture();
    press(keyWord({ key: name, code: name, ctrlKey: false, altKey: false, metaKey: false }));
  });
  canvas.addEventListener("pointerdown", (e) => {
    if (e.pointerType !== "touch") return;
    useTouch();
    press(keyWord({ key: " ", code: "Space", ctrlKey: false, altKey: false, metaKey: false }));
  });

  window.addEventListener("keydown", (e) => {
    onGesture();
    if (state !== "running" || e.isComposing) return;
    const word = keyWord(e);
    if (word < 0) return;
    e.preventDefault();
    press(word);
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
    sound() {
      return { context: sound.ctx ? sound.ctx.state : "none", events: sound.events,
               scheduled: sound.scheduled, frequency: sound.freq,
               aheadMin: sound.aheadMin, aheadMax: sound.aheadMax };
    },
    // The card's directory in the page's memory file system.
    files() { return module.FS.readdir("/card").filter((name) => name !== "." && name !== ".."); },
    keyWord(key, code, mods = {}) {
      return keyWord({ key, code, ctrlKey: !!mods.ctrl, altKey: !!mods.alt, metaKey: !!mods.meta });
    },
  };

  const module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    qmr: {
      draw(rgba, width, height) {
        if (canvas.width !== width) canvas.width = width;
        if (canvas.height !== height) canvas.height = height;
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
        context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
      },
      cells(cells, rows, columns) { screen = { cells, rows, columns }; },
      nextKey() { return keys.length ? keys.shift() : -1; },
      tone(wallMs, freq) { sound.tone(wallMs, freq); },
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
