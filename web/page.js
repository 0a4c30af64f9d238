// The page around the game: loads the program and its packed content with a
// progress bar, keeps the player's store in the browser's IndexedDB, asks
// for fullscreen on the first tap (and lets the sound start there, as
// browsers want a tap first) and shows the start screen again when the game
// ends. The game draws on the canvas that fills the page.
//
// The query sets the game's command line, one word an `arg`
// (?arg=--seconds&arg=10; without any the game plays in the page);
// `script` is the text of a --script file (timed input for QA runs), which
// the page writes to a file of its own and passes on; `autostart` starts
// without waiting for a tap; `console` shows the game's lines over it (they
// show anyway for a run without the window, and when the game fails).
// window.vanride is what the page knows, for the player's browser console
// and for the browser test: the lines the game wrote, its exit code, the
// page's state, and probe(), what the game's window shows.
(function () {
  "use strict";

  var params = new URLSearchParams(location.search);
  var given = params.getAll("arg");
  var args = given.slice();
  var STORE = "/store";
  var SCRIPT = "/tmp/vanride-script.txt";
  var scriptText = params.get("script");
  if (scriptText !== null) args = args.concat(["--script", SCRIPT]);

  var state = (window.vanride = {
    state: "loading",   // loading, ready, running, ended, failed
    output: [],         // the game's standard output, a line each
    errors: [],         // its error output
    exitCode: null,
    storeLoaded: null,  // true once the store was read from IndexedDB
    loadedAt: null,     // ms since the page began, when all was loaded
    startedAt: null,
    args: args,
    // What the window drew last (null without one): frames, pixels, scene,
    // the speed readout and the widgets with their places.
    probe: function () {
      if (state.loadedAt === null || !Module._vanride_probe) return null;
      return JSON.parse(Module.UTF8ToString(Module._vanride_probe()));
    }
  });
  var windowless = args.some(function (a) {
    return ["--headless", "--print-prefs", "--check-content", "--help", "--version", "--replay"].indexOf(a) >= 0;
  });
  var consoleShown = windowless || params.has("console");

  var el = function (id) { return document.getElementById(id); };
  var start = el("start"), play = el("play"), status = el("status"), fill = el("bar-fill");
  var note = el("note"), consoleBox = el("console");

  function show(line, isError) {
    (isError ? state.errors : state.output).push(line);
    if (isError && window.console) console.warn(line);
    if (consoleShown) consoleBox.hidden = false;
    consoleBox.textContent += line + "\n";
    if (consoleBox.textContent.length > 200000) consoleBox.textContent = consoleBox.textContent.slice(-100000);
    consoleBox.scrollTop = consoleBox.scrollHeight;
  }

  function progress(loaded, total) {
    var part = total > 0 ? Math.min(1, loaded / total) : 0;
    fill.style.width = (part * 100).toFixed(1) + "%";
    status.textContent = total > 0
      ? "Loading " + Math.round(part * 100) + "% (" + (total / 1048576).toFixed(1) + " MB)"
      : "Loading\u2026";
  }

  // The store: IndexedDB behind the folder the game keeps its files in. The
  // game's SQLite store flushes each save (fsync), which the runtime answers
  // by copying the folder to IndexedDB and, the game being built with
  // Asyncify, returns only once the copy is done: a save that returned is
  // kept, even if the tab closes next. Storage the browser cannot read at
  // all is one line, and the game starts on a fresh store.
  function mountStore() {
    try {
      FS.mkdir(STORE);
      FS.mount(IDBFS, {}, STORE);
    } catch (e) {
      show("vanride: the browser's storage is not available (" + e + "); progress is not kept", true);
      state.storeLoaded = false;
      return;
    }
    Module.addRunDependency("vanride-store");
    FS.syncfs(true, function (err) {
      if (err) {
        show("vanride: the stored progress could not be read from the browser (" +
             (err.message || err) + "); the game starts without it", true);
        state.storeLoaded = false;
      } else {
        state.storeLoaded = true;
      }
      Module.removeRunDependency("vanride-store");
    });
  }

  // Browsers start sound only after a tap: each tap resumes what the game's
  // sound runs on until it plays.
  function resumeSound() {
    var contexts = (typeof AL !== "undefined" && AL.contexts) ? AL.contexts : [];
    for (var i = 0; i < contexts.length; i++) {
      var ctx = contexts[i] && contexts[i].audioCtx;
      if (ctx && ctx.state === "suspended" && ctx.resume) ctx.resume().catch(function () {});
    }
  }

  var firstTap = true;
  function onFirstTap() {
    resumeSound();
    if (!firstTap) return;
    firstTap = false;
    // Tilt steering reads the device's orientation; some browsers ask the
    // player first, and only from a tap.
    if (window.DeviceOrientationEvent && DeviceOrientationEvent.requestPermission) {
      try {
        DeviceOrientationEvent.requestPermission().catch(function () {});
      } catch (e) { /* refused: the other steering modes remain */ }
    }
    var root = document.documentElement;
    var ask = root.requestFullscreen || root.webkitRequestFullscreen;
    if (ask) {
      try {
        var asked = ask.call(root, { navigationUI: "hide" });
        if (asked && asked.catch) asked.catch(function () {});
      } catch (e) { /* a browser that refuses keeps the page as it is */ }
    }
    if (window.vanrideOnFirstTap) window.vanrideOnFirstTap();
  }

  // A phone opens its keyboard only for a text field of the page, so while
  // the game takes text (its name field) a hidden one has the focus, and
  // what a phone's keyboard puts in it goes to the game a code point at a
  // time, deletions as backspaces. Keys of a real keyboard reach the game
  // through its own key handling; what they put in the field is not passed
  // on again. The field starts with a few characters of its own so that a
  // backspace always has something to delete.
  var typing = el("typing");
  var SEED = "\u00a0\u00a0\u00a0\u00a0";
  var typingOn = false, mirror = SEED, fromKeys = false;
  function seed() { typing.value = SEED; mirror = SEED; }
  function handOver(now) {
    var same = 0;
    while (same < mirror.length && same < now.length && mirror[same] === now[same]) same++;
    var gone = Array.from(mirror.slice(same)).length;
    for (var i = 0; i < gone; i++) Module._vanride_page_typed(8);
    Array.from(now.slice(same)).forEach(function (c) {
      var cp = c.codePointAt(0);
      if (cp !== 10 && cp !== 13) Module._vanride_page_typed(cp);
    });
    mirror = now;
  }
  typing.addEventListener("keydown", function (e) {
    // 229: the key is a phone keyboard's (or a composition's); its text
    // comes in the field's input events.
    fromKeys = e.keyCode !== 229 && !e.isComposing;
  });
  typing.addEventListener("keyup", function () { fromKeys = false; });
  typing.addEventListener("input", function (e) {
    if (!typingOn || !Module._vanride_page_typed) return;
    if (fromKeys) mirror = typing.value;
    else handOver(typing.value);
    fromKeys = false;
    if (!e.isComposing && (typing.value.length < SEED.length || typing.value.length > 64)) seed();
  });
  typing.addEventListener("compositionend", function () {
    if (typing.value.length < SEED.length || typing.value.length > 64) seed();
  });
  function focusTyping() {
    if (document.activeElement === typing) return;
    seed();
    try { typing.focus({ preventScroll: true }); } catch (e) { typing.focus(); }
  }
  window.vanrideTextInput = function (on) {
    typingOn = on;
    if (on) focusTyping();
    else if (document.activeElement === typing) typing.blur();
  };
  // Some phones open the keyboard only for a focus within a tap: a tap
  // while the game takes text focuses the field again.
  ["touchend", "pointerup"].forEach(function (type) {
    document.addEventListener(type, function () { if (typingOn) focusTyping(); }, { capture: true, passive: true });
  });

  function run() {
    if (state.state !== "ready") return;
    state.state = "running";
    state.startedAt = performance.now();
    start.hidden = true;
    try {
      Module.callMain(args);
    } catch (e) {
      if (!(e && e.name === "ExitStatus")) ended(1, String(e));
    }
  }

  function ended(code, why) {
    if (state.state === "ended" || state.state === "failed") return;
    state.exitCode = code;
    state.state = why ? "failed" : "ended";
    if (why) {
      consoleShown = true;
      show("vanride: " + why, true);
    }
    // Quit returns here; another game starts from a fresh page.
    start.hidden = false;
    el("loading").hidden = true;
    note.textContent = why ? "The game stopped: " + why : "Thanks for playing.";
    play.textContent = "Play again";
    play.disabled = false;
    play.onclick = function () { location.reload(); };
  }

  window.Module = {
    noInitialRun: true,
    arguments: [],
    canvas: el("canvas"),
    print: function (line) { show(line, false); },
    printErr: function (line) { show(line, true); },
    setStatus: function (text) {
      var m = /\((\d+)\/(\d+)\)/.exec(text || "");
      if (m) progress(+m[1], +m[2]);
    },
    preRun: [function () {
      ENV.XDG_DATA_HOME = STORE;
      ENV.VANRIDE_CONTENT = "/content";
      if (scriptText !== null) FS.writeFile(SCRIPT, scriptText);
      mountStore();
    }],
    onRuntimeInitialized: function () {
      state.state = "ready";
      state.loadedAt = performance.now();
      progress(1, 1);
      status.textContent = "Ready";
      play.disabled = false;
      if (params.has("autostart")) setTimeout(run, 0);
    },
    onExit: function (code) { ended(code, null); },
    onAbort: function (what) { ended(1, String(what)); }
  };

  // The runtime ends the game by throwing its exit status out of the frame
  // that ended it; that is no error of the page.
  window.addEventListener("error", function (e) {
    if (e.error && e.error.name === "ExitStatus") e.preventDefault();
  });

  play.addEventListener("click", function () { onFirstTap(); run(); });
  // The events a browser counts as the player's own (a touch ends, a click,
  // a key), in the capture phase: the game's canvas keeps touches from
  // turning into clicks.
  ["pointerup", "touchend", "mousedown", "keydown"].forEach(function (type) {
    document.addEventListener(type, onFirstTap, { capture: true, passive: true });
  });

  if (typeof WebAssembly !== "object") {
    status.textContent = "This browser cannot run the game (no WebAssembly).";
    state.state = "failed";
    return;
  }
  // The content first (its loader waits for the program), then the program.
  ["vanride-data.js", "vanride.js"].forEach(function (src) {
    var s = document.createElement("script");
    s.src = src;
    s.async = false;
    s.onerror = function () { ended(1, "could not load " + src); };
    document.body.appendChild(s);
  });
})();
