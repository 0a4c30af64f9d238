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
//   - quit (the end of the game) returns to the page's start screen.
//
// Environment: VANRIDE_APP the desktop program (the trace to compare with),
// WEB_DIR the built page (build/web), SHOTS where the screenshots go.
"use strict";

const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "../..");
const webDir = process.env.WEB_DIR || path.join(root, "build/web");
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
      figure: (f) => figures.push(f),
      page: async (viewport) => {
        const p = await context.newPage();
        await p.emulate({ viewport, userAgent: await browser.userAgent() });
        p.on("pageerror", (e) => console.log(`  page error: ${e.message}`));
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
  console.log(failed ? `${failed} of ${checks.length} browser checks failed` : "all browser checks passed");
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
