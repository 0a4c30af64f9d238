// Frames a second of the game in the page while the van drives, in
// headless chromium (software WebGL), at the viewports given:
//
//   scripts/web bench [WIDTHxHEIGHT ...]      (default 390x844 1280x720)
//
// The first level starts at once (--scene GamePlay, no adverts, the
// throttle held by --demo-drive); the intro is skipped and the engine
// started by taps, as a player does; then the window's frames are counted
// over 10 s from the moment the van drives (whatever the level shows then:
// a weather offer may come up on the way). Also: page load to the first
// drawn frame.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "..");
const webDir = process.env.WEB_DIR || path.join(root, "build/web");
const sizes = (process.argv.slice(2).length ? process.argv.slice(2) : ["390x844", "1280x720"]).map((s) => {
  const m = /^(\d+)x(\d+)$/.exec(s);
  if (!m) throw new Error(`not a size: ${s}`);
  return { width: +m[1], height: +m[2] };
});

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

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function probe(page) {
  return page.evaluate(() => {
    const p = window.vanride.probe();
    if (p) p.k = document.getElementById("canvas").clientWidth / Math.max(1, p.width);
    return p;
  });
}

async function measure(browser, base, size) {
  const page = await browser.newPage();
  const touch = size.width < size.height;
  await page.emulate({ viewport: { ...size, deviceScaleFactor: 1, isMobile: touch, hasTouch: touch },
                       userAgent: await browser.userAgent() });
  const started = Date.now();
  const q = new URLSearchParams();
  for (const a of ["--scene", "GamePlay", "--ads", "absent", "--demo-drive"]) q.append("arg", a);
  q.set("autostart", "1");
  await page.goto(`${base}/?${q}`);
  let p = null;
  while (!(p = await probe(page)) || p.frames < 1) await sleep(20);
  const firstFrame = Date.now() - started;
  // Taps until the van drives: the intro skipped, the engine started, a
  // weather offer declined.
  const until = Date.now() + 180000;
  const taps = ["UI/SkipBtnL1", "UI/SkipBtnL2", "UI/SkipBtnL4", "UI/SkipBtnL5", "UI/Controls/Startenginbtn",
                "UI/WeatherOffer/DayPanel/NoThanksBtn", "UI/WeatherOffer/RainPanel/NoThanksBtn",
                "UI/WeatherOffer/SnowPanel/NoThanksBtn", "UI/WeatherOffer/ThunderPanel/NoThanksBtn"];
  while (Date.now() < until) {
    p = await probe(page);
    const usable = (path) => p.widgets.find((w) => w[0] === path && w[5] && w[3] > 0);
    const next = taps.map(usable).find(Boolean);
    if (p.driving && !next) break;
    if (next) {
      const [, x, y, w, h] = next;
      const cx = Math.round((x + w / 2) * p.k), cy = Math.round((y + h / 2) * p.k);
      if (touch) await page.touchscreen.tap(cx, cy);
      else await page.mouse.click(cx, cy);
      await sleep(500);
    } else {
      await sleep(100);
    }
  }
  if (!p.driving) throw new Error(`never drove at ${size.width}x${size.height}: ${JSON.stringify(p)}`);
  const a = await probe(page), t0 = Date.now();
  await sleep(10000);
  const b = await probe(page), t1 = Date.now();
  await page.close();
  return { firstFrame, fps: ((b.frames - a.frames) * 1000) / (t1 - t0), driving: b.driving, speed: b.speed };
}

(async () => {
  const server = await serve(webDir);
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: "new",
    args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio"],
  });
  for (const size of sizes) {
    const r = await measure(browser, base, size);
    console.log(`${size.width}x${size.height}: ${r.fps.toFixed(1)} frames a second while driving` +
      ` (still driving at the end: ${r.driving}, readout ${r.speed}); page load to the first frame ${r.firstFrame} ms`);
  }
  await browser.close();
  server.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
