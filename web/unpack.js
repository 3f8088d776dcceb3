// The single page's loader: the module (qmr92-wasm) and emscripten's script (qmr92-js) lie
// in the page gzipped and base64-encoded; the browser inflates them (DecompressionStream),
// compiles the module while the script is inflated, then runs the script, which takes the
// compiled module through Module.instantiateWasm instead of fetching a file.
"use strict";

(function () {
  const fail = (what) => Module.qmr.failed(what);
  if (typeof DecompressionStream !== "function") {
    fail("this browser cannot unpack it (no DecompressionStream); a current Chromium, Firefox or Safari can");
    return;
  }
  function inflate(id) {
    const text = atob(document.getElementById(id).textContent.trim());
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Response(stream).arrayBuffer();
  }
  const compiled = inflate("qmr92-wasm").then((bytes) => WebAssembly.compile(bytes));
  Module.instantiateWasm = (imports, done) => {
    compiled.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => done(instance), (e) => fail("its module did not load: " + e));
    return {};
  };
  inflate("qmr92-js").then((bytes) => {
    const script = document.createElement("script");
    script.textContent = new TextDecoder().decode(bytes);
    document.body.appendChild(script);
  }, (e) => fail("its script did not unpack: " + e));
})();
