// The browser test (scripts/web test): the game's page in headless chromium,
// driven through puppeteer-core, on a phone's viewport with touch.
//
//   - the start screen fills the screen in portrait and in landscape, and its
//     loading bar fills while the content loads;
//   - a scripted run and the autoplay print in the browser the trace the
//     desktop build prints headless for the same input, line for line;
//   - the store lives in IndexedDB: a reload keeps "Levels0" and the
//     profile, a save is kept even when the page is closed right after it,
//     and a store that cannot be read is set aside with one line;
//   - quit (the end of the game) returns to the page's start screen;
//   - the window's libraries work in the page: SDL2 opens a WebGL 2 context,
//     FreeType, libpng and libsndfile read the game's font, a picture and a
//     clip as this test reads them itself, OpenAL takes the clip;
//   - the game plays in the page's canvas: its splash and menu are drawn
//     (pixels of the screenshots), taps make a profile and start the first
//     level, a finger held on GO drives the van for ten seconds while the
//     speed readout rises, and a reload keeps the level list and the name.
//
// Environment: VANRIDE_APP the desktop program (the trace to compare with),
// WEB_DIR the built page (build/web), CHECK_DIR the libraries' check
// (build/web-check), SHOTS where the screenshots go.
"use strict";

const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "../..");
const webDir = process.env.WEB_DIR || path.join(root, "build/web");
const checkDir = process.env.CHECK_DIR || path.join(root, "build/web-check");
const app = process.env.VANRIDE_APP || path.join(root, "build/default/vanride");
const shots = process.env.SHOTS || path.join(root, "build/web-test");
fs.mkdirSync(shots, { recursive: true });

const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };
const phoneLandscape = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

// A static server for the page, on a free port of this machine only.
function serve(dir) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const file = path.join(dir, name === "/" ? "index.html" : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The desktop program's headless run: its trace (stdout) and errors.
function desktop(args) {
  const prefs = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "vanride-web-")), "prefs.sqlite");
  const run = childProcess.spawnSync(app, ["--headless", "--prefs", prefs, ...args], { encoding: "utf8" });
  assert.strictEqual(run.status, 0, `the desktop run failed: ${run.stderr}`);
  return { out: run.stdout.split("\n").filter((l) => l.length), err: run.stderr };
}

function url(base, { args = [], script = null, autostart = true } = {}) {
  const q = new URLSearchParams();
  for (const a of args) q.append("arg", a);
  if (script !== null) q.set("script", script);
  if (autostart) q.set("autostart", "1");
  return `${base}/?${q}`;
}

async function ended(page, timeout = 240000) {
  await page.waitForFunction(() => ["ended", "failed"].includes(window.vanride.state), { timeout, polling: 200 });
  return page.evaluate(() => window.vanride);
}

const checks = [];
function check(name, fn) {
  checks.push({ name, fn });
}

// The same input as the desktop: past the splash into the menu, where a new
// player's profile panel opens, then to the name field.
const menuScript = [
  "waituntil shown UI/ProfillePanel within 30",
  "wait 0.5",
  "press UI/ProfillePanel/EditNameBtn",
  "waituntil shown UI/NamePanel within 5",
  "wait 1",
  "quit",
].join("\n");
// Deterministic on both: no network, and the same memory.
const fixed = ["--offline", "--memory-mb", "4096"];

check("the start screen fills the phone's screen, portrait and landscape", async (ctx) => {
  for (const [name, viewport] of [["portrait", phone], ["landscape", phoneLandscape]]) {
    const page = await ctx.page(viewport);
    const seen = [];
    await page.exposeFunction("vanrideTestBar", (text) => seen.push(text));
    await page.evaluateOnNewDocument(() => {
      document.addEventListener("DOMContentLoaded", () => {
        const status = document.getElementById("status");
        new MutationObserver(() => window.vanrideTestBar(status.textContent))
          .observe(status, { childList: true, characterData: true, subtree: true });
      });
    });
    await page.goto(url(ctx.base, { autostart: false }));
    await page.waitForFunction(() => window.vanride.state === "ready", { timeout: 120000 });
    const box = await page.evaluate(() => {
      const r = document.getElementById("start").getBoundingClientRect();
      const b = document.getElementById("play").getBoundingClientRect();
      return { w: r.width, h: r.height, x: r.x, y: r.y, play: { x: b.x, y: b.y, w: b.width, h: b.height },
               vw: innerWidth, vh: innerHeight, scroll: document.scrollingElement.scrollHeight };
    });
    assert.deepStrictEqual([box.x, box.y, box.w, box.h], [0, 0, viewport.width, viewport.height], `${name}: ${JSON.stringify(box)}`);
    assert.ok(box.scroll <= viewport.height, `${name}: the page scrolls (${box.scroll})`);
    assert.ok(box.play.x >= 0 && box.play.x + box.play.w <= viewport.width && box.play.y + box.play.h <= viewport.height,
      `${name}: Play is off screen: ${JSON.stringify(box.play)}`);
    // The bar counted the content's bytes as they came in, then the game
    // was ready.
    const counted = seen.filter((t) => /^Loading \d+% \((\d+\.\d) MB\)$/.test(t) && parseFloat(RegExp.$1) >= 1);
    assert.ok(counted.length >= 1, `${name}: the loading bar showed no progress of the content: ${seen}`);
    assert.strictEqual(seen[seen.length - 1], "Ready", `${name}: ${seen}`);
    await page.screenshot({ path: path.join(shots, `start-${name}.png`) });
    await page.close();
  }
});

check("a scripted run prints the desktop's trace", async (ctx) => {
  const args = ["--headless", "--trace", ...fixed];
  const want = desktop(["--trace", ...fixed, "--script", writeTemp("menu.txt", menuScript)]);
  const page = await ctx.page(phone);
  await page.goto(url(ctx.base, { args, script: menuScript }));
  const v = await ended(page);
  assert.strictEqual(v.exitCode, 0, v.errors.join("\n"));
  assert.ok(want.out.length > 5, `the desktop trace is too short: ${want.out}`);
  assert.deepStrictEqual(v.output, want.out);
  await page.close();
});

check("the autoplay's first level prints the desktop's trace", async (ctx) => {
  const args = ["--autoplay", "--trace", "--seconds", "150", ...fixed];
  const want = desktop(args);
  const page = await ctx.page(phone);
  const started = Date.now();
  await page.goto(url(ctx.base, { args: ["--headless", ...args] }));
  const v = await ended(page);
  ctx.figure(`autoplay, 150 s of game time: ${((Date.now() - started) / 1000).toFixed(1)} s in the browser`);
  assert.strictEqual(v.exitCode, 0, v.errors.join("\n"));
  assert.ok(want.out.some((l) => l.includes('load scene 2 "GamePlay"')), "the desktop run never reached the level");
  const firstDiff = want.out.findIndex((l, i) => l !== v.output[i]);
  assert.ok(firstDiff === -1 && v.output.length === want.out.length,
    `the traces part at line ${firstDiff + 1}: desktop "${want.out[firstDiff]}", browser "${v.output[firstDiff]}"`);
  await page.close();
});

check("a reload keeps Levels0 and the profile; a save is kept when the page closes right after it", async (ctx) => {
  const page = await ctx.page(phone);
  // The autoplay makes a profile and plays on; the page is closed while the
  // game still runs, right after the trace shows the save.
  await page.goto(url(ctx.base, { args: ["--headless", "--autoplay", "--trace", ...fixed] }));
  await page.waitForFunction(() => {
    const out = window.vanride.output;
    const named = out.findIndex((l) => / store PlayerName string /.test(l));
    const levels = out.findIndex((l) => / store Levels0 int /.test(l));
    return named >= 0 && levels >= 0 && out.slice(Math.max(named, levels)).some((l) => / store saved$/.test(l));
  }, { timeout: 120000, polling: 20 });
  const before = await page.evaluate(() => window.vanride.output.filter((l) => / store (Levels0|PlayerName)/.test(l)));
  await page.close();
  const again = await ctx.page(phone);
  await again.goto(url(ctx.base, { args: ["--print-prefs"] }));
  const v = await ended(again);
  assert.strictEqual(v.exitCode, 0, v.errors.join("\n"));
  const levels = v.output.find((l) => l.startsWith("Levels0\t"));
  assert.ok(levels && levels.endsWith("\t1"), `Levels0 after the reload: ${levels} (${v.output.join(" | ")})`);
  const name = v.output.find((l) => /^PlayerName\t/.test(l));
  assert.ok(name, `no profile name after the reload: ${v.output.join(" | ")} (stored before: ${before})`);
  await again.close();
});

check("a store the browser holds but that cannot be read is set aside with one line", async (ctx) => {
  const page = await ctx.page(phone);
  await page.goto(url(ctx.base, { autostart: false }));
  await page.waitForFunction(() => window.vanride.state === "ready", { timeout: 120000 });
  await page.evaluate(() => new Promise((resolve, reject) => {
    const FS = window.Module.FS;
    try { FS.mkdir("/store/vanride"); } catch (e) { /* there already */ }
    FS.writeFile("/store/vanride/prefs.sqlite", "this is not a store at all, only text ".repeat(200));
    FS.syncfs(false, (err) => (err ? reject(err) : resolve()));
  }));
  await page.close();
  const again = await ctx.page(phone);
  await again.goto(url(ctx.base, { args: ["--headless", "--seconds", "3", "--trace", ...fixed] }));
  const v = await ended(again);
  assert.strictEqual(v.exitCode, 0, v.errors.join("\n"));
  const lines = v.errors.filter((l) => /prefs\.sqlite/.test(l));
  assert.strictEqual(lines.length, 1, `lines about the store: ${lines.join(" | ")}`);
  assert.match(lines[0], /moved aside|set aside|unreadable/);
  assert.ok(v.output.some((l) => / store saved$/.test(l)) || v.output.length > 0, "the game did not go on");
  const kept = await again.evaluate(() => window.Module.FS.readdir("/store/vanride"));
  assert.ok(kept.some((f) => f.includes("corrupt")), `the unreadable store is not kept beside: ${kept}`);
  await again.close();
});

check("the menu loads at the wall clock's pace after the page", async (ctx) => {
  const page = await ctx.page(phone);
  const started = Date.now();
  await page.goto(url(ctx.base, { args: ["--headless", "--trace", ...fixed] }));
  await page.waitForFunction(() => window.vanride.state === "running", { timeout: 120000, polling: 10 });
  const running = Date.now();
  await page.waitForFunction(() => window.vanride.output.some((l) => / load scene 1 "MainMenu"$/.test(l)),
    { timeout: 60000, polling: 10 });
  const menu = Date.now();
  ctx.figure(`page load to the game running: ${running - started} ms; to the menu scene loaded: ${menu - started} ms`);
  // The splash holds 6 s of game time, paced by the wall clock.
  assert.ok(menu - running >= 5500, `the menu came after ${menu - running} ms: the headless loop is not paced`);
  await page.close();
});

check("the end of the game returns to the start screen", async (ctx) => {
  const page = await ctx.page(phone);
  await page.goto(url(ctx.base, { args: ["--headless", "--seconds", "1"] }));
  const v = await ended(page);
  assert.strictEqual(v.state, "ended");
  const shown = await page.evaluate(() => ({
    start: !document.getElementById("start").hidden,
    play: document.getElementById("play").textContent,
  }));
  assert.deepStrictEqual(shown, { start: true, play: "Play again" });
  await page.screenshot({ path: path.join(shots, "ended-portrait.png") });
  await page.close();
});

// What the check's files hold, read here without the libraries under test.

// A PNG of 8-bit RGBA, not interlaced: its size and the sum of its bytes.
function pngFacts(file) {
  const d = fs.readFileSync(file);
  const width = d.readUInt32BE(16), height = d.readUInt32BE(20);
  assert.deepStrictEqual([d[24], d[25], d[28]], [8, 6, 0], `${file} is not 8-bit RGBA without interlace`);
  const idat = [];
  for (let pos = 8; pos < d.length;) {
    const length = d.readUInt32BE(pos);
    if (d.toString("latin1", pos + 4, pos + 8) === "IDAT") idat.push(d.subarray(pos + 8, pos + 8 + length));
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 4;
  const out = Buffer.alloc(stride * height);
  let sum = 0;
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= 4 ? out[y * stride + x - 4] : 0;
      const b = y ? out[(y - 1) * stride + x] : 0;
      const c = x >= 4 && y ? out[(y - 1) * stride + x - 4] : 0;
      let p = v;
      if (filter === 1) p = v + a;
      else if (filter === 2) p = v + b;
      else if (filter === 3) p = v + ((a + b) >> 1);
      else if (filter === 4) {
        const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c);
        p = v + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
      }
      out[y * stride + x] = p & 255;
      sum += p & 255;
    }
  }
  return { width, height, sum };
}

// An Ogg Vorbis file: channels and rate from its first header, and its
// length in frames, the granule position of its last page.
function oggFacts(file) {
  const d = fs.readFileSync(file);
  let first = null, granule = null;
  for (let pos = 0; pos < d.length;) {
    assert.strictEqual(d.toString("latin1", pos, pos + 4), "OggS", `${file}: no page at ${pos}`);
    const segments = d[pos + 26];
    let length = 0;
    for (let i = 0; i < segments; i++) length += d[pos + 27 + i];
    if (first === null) first = pos + 27 + segments;
    granule = Number(d.readBigInt64LE(pos + 6));
    pos += 27 + segments + length;
  }
  assert.strictEqual(d.toString("latin1", first, first + 7), "\x01vorbis", `${file} is not Ogg Vorbis`);
  return { channels: d[first + 11], rate: d.readUInt32LE(first + 12), frames: granule };
}

// A TrueType font: the glyph of a character (its Unicode cmap), the units
// per em and the glyph's advance in those units.
function fontFacts(file, char) {
  const d = fs.readFileSync(file);
  const tables = {};
  for (let i = 0; i < d.readUInt16BE(4); i++) {
    const rec = 12 + 16 * i;
    tables[d.toString("latin1", rec, rec + 4)] = d.readUInt32BE(rec + 8);
  }
  let index = 0;
  const cmap = tables.cmap;
  for (let i = 0; i < d.readUInt16BE(cmap + 2); i++) {
    const rec = cmap + 4 + 8 * i;
    const sub = cmap + d.readUInt32BE(rec + 4);
    if (d.readUInt16BE(rec) !== 3 || d.readUInt16BE(rec + 2) !== 1 || d.readUInt16BE(sub) !== 4) continue;
    const segs = d.readUInt16BE(sub + 6) / 2;
    const ends = sub + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
    for (let s = 0; s < segs; s++) {
      if (d.readUInt16BE(ends + 2 * s) < char) continue;
      const start = d.readUInt16BE(starts + 2 * s), range = d.readUInt16BE(ranges + 2 * s);
      if (start > char) break;
      const glyph = range ? d.readUInt16BE(ranges + 2 * s + range + 2 * (char - start)) : char;
      index = glyph ? (glyph + d.readInt16BE(deltas + 2 * s)) & 0xffff : 0;
      break;
    }
    break;
  }
  const metrics = d.readUInt16BE(tables.hhea + 34);
  return {
    index,
    unitsPerEm: d.readUInt16BE(tables.head + 18),
    advance: d.readUInt16BE(tables.hmtx + 4 * Math.min(index, metrics - 1)),
  };
}

check("the window's libraries work in the page: SDL2 with WebGL 2, FreeType, libpng, libsndfile, OpenAL", async (ctx) => {
  const page = await ctx.page({ width: 390, height: 844, deviceScaleFactor: 1 });
  await page.goto(`${ctx.checkBase}/libs_check.html`);
  await page.waitForFunction(() => ["ended", "failed"].includes(window.check.state), { timeout: 60000, polling: 100 });
  const run = await page.evaluate(() => window.check);
  assert.strictEqual(run.state, "ended", run.errors.join("\n"));
  assert.strictEqual(run.exitCode, 0, run.errors.join("\n"));
  const line = run.lines.find((l) => l.startsWith("libs-check "));
  assert.ok(line, `the check printed no result: ${run.lines.join(" | ")} ${run.errors.join(" | ")}`);
  const got = JSON.parse(line.slice("libs-check ".length));
  assert.strictEqual(got.error, undefined, `the check failed: ${got.error}`);

  assert.strictEqual(got.video, "emscripten");
  assert.match(got.glVersion, /^OpenGL ES 3\.0 \(WebGL 2\.0/);
  assert.match(got.glslVersion, /^OpenGL ES GLSL ES 3\.00/);
  assert.deepStrictEqual(got.context, [3, 0]);
  assert.deepStrictEqual(got.drawable, [64, 48]);
  const cleared = [0.2, 0.4, 0.6, 1].map((c) => Math.round(c * 255));
  assert.ok(got.pixel.every((v, i) => Math.abs(v - cleared[i]) <= 1), `cleared to ${cleared}, read back ${got.pixel}`);

  const font = fontFacts(path.join(checkDir, "DejaVuSans.ttf"), "A".charCodeAt(0));
  assert.ok(font.index > 0, "this test found no glyph for A");
  assert.strictEqual(got.glyph.index, font.index);
  assert.strictEqual(got.glyph.unitsPerEm, font.unitsPerEm);
  // 16.16 pixels at 48 pixels an em, within a 64th of a pixel.
  const advance = (font.advance * 48 / font.unitsPerEm) * 65536;
  assert.ok(Math.abs(got.glyph.linearAdvance - advance) <= 1024, `advance ${got.glyph.linearAdvance}, wanted ${advance}`);
  assert.ok(got.glyph.width >= 20 && got.glyph.width <= 48 && got.glyph.rows >= 25 && got.glyph.rows <= 48,
    `glyph bitmap ${got.glyph.width}x${got.glyph.rows}`);
  assert.ok(got.glyph.ink > 255 * 100, `the glyph has almost no ink: ${got.glyph.ink}`);

  assert.deepStrictEqual(got.picture, pngFacts(path.join(checkDir, "picture.png")));

  const clip = oggFacts(path.join(checkDir, "clip.ogg"));
  // SF_FORMAT_OGG | SF_FORMAT_VORBIS
  assert.strictEqual(got.clip.format, 0x200060);
  assert.deepStrictEqual([got.clip.channels, got.clip.rate, got.clip.frames], [clip.channels, clip.rate, clip.frames]);
  assert.ok(got.clip.peak > 1000, `the clip decoded to near silence (peak ${got.clip.peak})`);
  assert.ok(got.al.version.length > 0, "OpenAL gave no version");
  assert.strictEqual(got.al.error, 0);
  assert.strictEqual(got.al.bufferBytes, clip.frames * clip.channels * 2);
  ctx.figure(`libraries' check: ${got.glVersion}; glyph A ${got.glyph.width}x${got.glyph.rows}; ` +
    `clip ${got.clip.frames} frames at ${got.clip.rate} Hz; OpenAL ${got.al.version}`);
  await page.close();
});

// The pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced), as
// puppeteer saves them: {width, height, at(x, y) -> [r, g, b]}.
function decodePng(buffer) {
  assert.strictEqual(buffer.toString("latin1", 1, 4), "PNG", "not a PNG");
  let pos = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString("latin1", pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.strictEqual(body[8], 8, "not 8 bits a channel");
      assert.strictEqual(body[12], 0, "interlaced");
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, `colour type ${body[9]}`);
    } else if (type === "IDAT") {
      data.push(body);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? out[y * stride + i - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? out[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + i] = v & 255;
    }
  }
  return { width, height, at: (x, y) => [...out.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}

// The share of a screenshot's pixels inside `rect` (CSS pixels) for which
// `test([r, g, b])` holds, and how many colours the whole shot has.
function pixels(file, rect, test) {
  const png = decodePng(fs.readFileSync(file));
  let hits = 0, all = 0;
  const colours = new Set();
  for (let y = 0; y < png.height; y += 2)
    for (let x = 0; x < png.width; x += 2) {
      const p = png.at(x, y);
      colours.add((p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3));
      if (rect && x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h) {
        all++;
        if (test(p)) hits++;
      }
    }
  return { share: all ? hits / all : 0, colours: colours.size };
}

// The game's window in the page, as its probe tells it: widget places in
// the page's CSS pixels.
async function probe(page) {
  return page.evaluate(() => {
    const p = window.vanride.probe();
    if (!p) return null;
    const c = document.getElementById("canvas");
    const k = c.clientWidth / Math.max(1, p.width);
    p.widgets = p.widgets.map(([path, x, y, w, h, usable]) => ({ path, x: x * k, y: y * k, w: w * k, h: h * k, usable }));
    return p;
  });
}

async function waitProbe(page, what, test, timeout = 60000) {
  const until = Date.now() + timeout;
  for (;;) {
    const p = await probe(page);
    if (p && test(p)) return p;
    if (Date.now() > until) throw new Error(`the window never showed ${what}: ${JSON.stringify(p && { ...p, widgets: p.widgets.map((w) => w.path) })}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const on = (p, path) => p.widgets.find((w) => w.path === path && w.usable && w.w > 0 && w.h > 0);
const shown = (p, path) => p.widgets.some((w) => w.path === path || w.path.startsWith(path + "/"));

// What a new player taps, topmost screens first: [the screen, its button].
const taps = [
  ["UI/NamePanel", "UI/NamePanel/SaveBtn"],
  ["UI/DailyRewardPanel", "UI/DailyRewardPanel/CloseBtn"],
  ["UI/ProfillePanel", "UI/ProfillePanel/CloseBtn"],
  ["UI/Driver_Selection", "UI/Driver_Selection/SelectBtn"],
  ["UI/Character_Selection", "UI/Character_Selection/SelectBtn"],
  ["UI/ModePanel", "UI/ModePanel/CareerBtn"],
  ["UI/LevelPanel", "UI/LevelPanel/Levels/Level0"],
  ["UI/WeatherPanel", "UI/WeatherPanel/NextBtn"],
  ["UI/WeatherPanel", "UI/WeatherPanel/Weathers/Sunny"],
  ["UI/MainMenuPanel", "UI/MainMenuPanel/PlayBtn"],
  // The level's intro is skipped, then the engine started.
  ...[1, 2, 4, 5].map((n) => [`UI/SkipBtnL${n}`, `UI/SkipBtnL${n}`]),
  ["UI/Controls", "UI/Controls/Startenginbtn"],
];

async function tap(page, w) {
  await page.touchscreen.tap(Math.round(w.x + w.w / 2), Math.round(w.y + w.h / 2));
}

check("the game plays in the page: splash, menu, a profile by taps, a held touch drives", async (ctx) => {
  const page = await ctx.page(phone);
  const started = Date.now();
  await page.goto(url(ctx.base, { args: ["--ads", "absent", "--trace"] }));
  const splash = await waitProbe(page, "the splash", (p) => p.scene === "Boot" && p.frames >= 2);
  const splashAt = Date.now();
  await page.screenshot({ path: path.join(shots, "window-splash.png") });
  const start = await page.evaluate(() => !document.getElementById("start").hidden);
  assert.ok(!start, "the start screen still covers the game");
  // The splash: the title's warm yellow letters over its dark blue.
  const title = splash.widgets.find((w) => w.path === "UI/SplashImage/Title");
  assert.ok(title, `no title on the splash: ${splash.widgets.map((w) => w.path)}`);
  const yellow = ([r, g, b]) => r > 200 && g > 160 && b < 140;
  const inTitle = pixels(path.join(shots, "window-splash.png"), title, yellow);
  const elsewhere = pixels(path.join(shots, "window-splash.png"), { x: 0, y: 600, w: phone.width, h: 200 }, yellow);
  assert.ok(inTitle.share > 0.04 && elsewhere.share < 0.01,
    `the splash's title is not drawn: ${inTitle.share.toFixed(3)} of its box yellow, ${elsewhere.share.toFixed(3)} below`);

  // The menu: a new player meets the profile panel.
  const menu = await waitProbe(page, "the menu", (p) => p.scene === "MainMenu" && !!on(p, "UI/ProfillePanel/EditNameBtn"));
  const menuAt = Date.now();
  await page.screenshot({ path: path.join(shots, "window-menu.png") });
  const edit = on(menu, "UI/ProfillePanel/EditNameBtn");
  const blue = ([r, g, b]) => b > 150 && b > r + 60;
  const onButton = pixels(path.join(shots, "window-menu.png"), edit, blue);
  assert.ok(onButton.share > 0.5, `the Edit name button is not drawn: ${onButton.share.toFixed(3)} of it blue`);
  assert.ok(onButton.colours > 40, `the menu has ${onButton.colours} colours`);
  ctx.figure(`window in the page at 390x844: page load to the splash's first frame ${splashAt - started} ms, ` +
    `to the menu's ${menuAt - started} ms (the splash holds 6 s)`);

  // A profile: the name typed on the keyboard into its field, then saved.
  await tap(page, edit);
  const field = on(await waitProbe(page, "the name field", (p) => !!on(p, "UI/NamePanel/NameInput")), "UI/NamePanel/NameInput");
  await tap(page, field);
  await new Promise((r) => setTimeout(r, 500));
  // The page's own text field has the focus, so that a phone opens its
  // keyboard; a phone's keyboard only puts text in it (no key events): a
  // word, a slip taken back with a backspace. The rest on a real keyboard,
  // each key once.
  const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
  assert.strictEqual(focused, "typing", "the page's text field has no focus while the name is typed");
  await page.evaluate(() => {
    const f = document.getElementById("typing");
    const put = (value, inputType, data) => {
      f.value = value;
      f.dispatchEvent(new InputEvent("input", { bubbles: true, inputType, data }));
    };
    const start = f.value;
    put(start + "Tax", "insertText", "Tax");
    put(start + "Ta", "deleteContentBackward", null);
    put(f.value + "p", "insertText", "p");
  });
  await new Promise((r) => setTimeout(r, 300));
  await page.keyboard.type("per", { delay: 60 });
  // Through the screens to the first level, as a player taps.
  const until = Date.now() + 120000;
  let p = null;
  const tapped = [];
  while (Date.now() < until) {
    p = await probe(page);
    if (p && p.driving && tapped.includes("UI/Controls/Startenginbtn")) break;
    const next = p && taps.find(([screen, button]) => shown(p, screen) && on(p, button));
    if (next) {
      tapped.push(next[1]);
      await tap(page, on(p, next[1]));
      await new Promise((r) => setTimeout(r, 700));
    } else {
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  assert.ok(p && p.driving && tapped.includes("UI/Controls/Startenginbtn"), `never drove; tapped ${tapped.join(", ")}; on screen: ${p && p.widgets.map((w) => w.path)}`);
  assert.ok(tapped.includes("UI/NamePanel/SaveBtn") && tapped.includes("UI/LevelPanel/Levels/Level0"), `tapped ${tapped}`);
  const afterSave = await page.evaluate(() => document.activeElement && document.activeElement.id);
  assert.notStrictEqual(afterSave, "typing", "the page's text field keeps the focus after the name panel closed");

  // GO held for ten seconds: the readout rises.
  const k = await page.evaluate(() => document.getElementById("canvas").clientWidth / window.vanride.probe().width);
  const go = { x: (p.go[0] + p.go[2] / 2) * k, y: (p.go[1] + p.go[3] / 2) * k };
  // "12 km/h", "R  3 km/h" backwards: the number.
  const kmhOf = (text) => parseInt(String(text).replace(/^R\s+/, ""), 10);
  const speed = (q) => kmhOf(q.speed);
  const before = await probe(page);
  await page.touchscreen.touchStart(Math.round(go.x), Math.round(go.y));
  // Each second the readout, while the player drives (a screen of the level
  // that comes up, such as a weather offer, takes the controls away).
  const readouts = [];
  const heldAt = Date.now();
  let last = before, lastAt = heldAt;
  for (let i = 0; i < 10; i++) {
    await new Promise((r) => setTimeout(r, 1000));
    const q = await probe(page);
    if (q.driving) {
      readouts.push(q.speed);
      last = q;
      lastAt = Date.now();
    }
    if (process.env.WEB_TEST_DEBUG) await page.screenshot({ path: path.join(shots, `window-driving-${i}.png`) });
  }
  await page.screenshot({ path: path.join(shots, "window-driving.png") });
  await page.touchscreen.touchEnd();
  const fps = ((last.frames - before.frames) * 1000) / Math.max(1, lastAt - heldAt);
  ctx.figure(`window in the page at 390x844, driving: ${fps.toFixed(1)} frames a second ` +
    `(headless chromium, software WebGL; readouts ${readouts.join(", ")})`);
  const kmh = readouts.map(kmhOf);
  assert.ok(!isNaN(speed(before)) && speed(before) <= 2, `the van moved before GO: ${before.speed}`);
  assert.ok(kmh.length >= 3, `the player drove for only ${kmh.length} of the 10 s: ${readouts}`);
  assert.ok(Math.max(...kmh) >= 10 && kmh[1] > kmh[0] && kmh[2] > kmh[1],
    `the readout did not rise while GO was held: ${readouts}`);

  // A reload keeps the level list's first level and the name.
  await page.waitForFunction(() => window.vanride.output.some((l) => / store saved$/.test(l)), { timeout: 30000 });
  await page.close();
  const again = await ctx.page(phone);
  await again.goto(url(ctx.base, { args: ["--print-prefs"] }));
  const v = await ended(again);
  assert.strictEqual(v.exitCode, 0, v.errors.join("\n"));
  const levels = v.output.find((l) => l.startsWith("Levels0\t"));
  assert.ok(levels && levels.endsWith("\t1"), `Levels0 after the reload: ${levels} (${v.output.join(" | ")})`);
  assert.ok(v.output.includes("PlayerName\tstring\tTapper"), `the name after the reload: ${v.output.join(" | ")}`);
  await again.close();
});

let tempDir = null;
function writeTemp(name, text) {
  tempDir = tempDir || fs.mkdtempSync(path.join(os.tmpdir(), "vanride-web-"));
  const file = path.join(tempDir, name);
  fs.writeFileSync(file, text);
  return file;
}

(async () => {
  const server = await serve(webDir);
  const base = `http://127.0.0.1:${server.address().port}`;
  const checkServer = await serve(checkDir);
  const checkBase = `http://127.0.0.1:${checkServer.address().port}`;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio"],
  });
  const figures = [];
  let failed = 0;
  const filter = process.env.WEB_TEST_FILTER || "";
  for (const { name, fn } of checks) {
    if (filter && !name.includes(filter)) continue;
    const started = Date.now();
    // Each check starts on empty browser storage, kept across its own pages
    // (IndexedDB outlives a page, as a reload does).
    const context = await browser.createBrowserContext();
    const ctx = {
      base,
      checkBase,
      figure: (f) => figures.push(f),
      page: async (viewport) => {
        const p = await context.newPage();
        await p.emulate({ viewport, userAgent: await browser.userAgent() });
        p.on("pageerror", (e) => console.log(`  page error: ${e.message}`));
        // WEB_TEST_CONSOLE=1 shows what the page wrote to its console.
        if (process.env.WEB_TEST_CONSOLE) p.on("console", (m) => console.log(`  console: ${m.text()}`));
        return p;
      },
    };
    try {
      await fn(ctx);
      console.log(`ok    ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`FAIL  ${name}: ${e.message}`);
    }
    await context.close();
  }
  for (const f of figures) console.log(`figure: ${f}`);
  await browser.close();
  server.close();
  checkServer.close();
  console.log(failed ? `${failed} of ${checks.length} browser checks failed` : "all browser checks passed");
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
