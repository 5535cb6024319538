// What the browser tests share: the served page, Debian's Chromium, the game's own answers
// (the page's exported state reads), touches through the browser's input pipeline, and
// picture comparison against the native build's screenshots.
import { execFileSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from '../../tools/web/serve.mjs';

export const root = resolve(new URL('../..', import.meta.url).pathname);

// Debian's Chromium, from PATH (never a downloaded browser).
export function findChromium() {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  return null;
}

export async function start(folder) {
  const server = await serve(folder, 0);
  const browser = await chromium.launch({
    executablePath: findChromium(),
    // WebGL 2 in software, as on a machine without a GPU.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--autoplay-policy=user-gesture-required'],
  });
  return { server, browser, origin: `http://127.0.0.1:${server.address().port}` };
}

// Every console error and uncaught page error of every page, for the last check.
export const consoleErrors = [];
export function watchConsole(page, label) {
  page.on('console', (m) => {
    if (m.type() === 'error') consoleErrors.push(`${label}: ${m.text()}`);
  });
  page.on('pageerror', (e) => consoleErrors.push(`${label}: ${e.message}`));
}

// The waits below are ceilings for a software renderer; a machine busy with other builds
// can be several times slower, so each ceiling is stretched by QW_WEB_WAIT_SLACK (default
// 3). A wait that holds returns at once, so the slack costs nothing when all is well.
const slack = Math.max(1, Number(process.env.QW_WEB_WAIT_SLACK) || 3);

export async function waitForGame(page, timeout = 60000) {
  await page.waitForFunction(() => window.quellwick && window.quellwick.started, null, { timeout: timeout * slack });
}

// The game's state snapshot at a script path ("state", "prefs.totalMoney", ...).
export async function read(page, path) {
  const answer = await page.evaluate((p) => JSON.parse(Module.ccall('quellwick_read', 'string', ['string'], [p])), path);
  if ('error' in answer) throw new Error(`${path}: ${answer.error}`);
  return answer.value;
}

// A UI object's centre and size in CSS pixels, and its world position.
export async function locate(page, path) {
  const a = await page.evaluate((p) => {
    const r = JSON.parse(Module.ccall('quellwick_locate', 'string', ['string'], [p]));
    r.ratio = window.devicePixelRatio;
    return r;
  }, path);
  if ('error' in a) throw new Error(`${path}: ${a.error}`);
  return { x: a.x / a.ratio, y: a.y / a.ratio, width: a.width / a.ratio, height: a.height / a.ratio, world: a.world, active: a.active };
}

export async function until(page, path, want, seconds) {
  const deadline = Date.now() + seconds * slack * 1000;
  let last;
  for (;;) {
    try {
      last = await read(page, path);
      if (last === want) return;
    } catch (e) {
      last = e.message;
    }
    if (Date.now() > deadline) throw new Error(`${path} is ${JSON.stringify(last)}, not ${JSON.stringify(want)}, after ${seconds} s`);
    await page.waitForTimeout(50);
  }
}

// Touches through the browser's own touch events (the page sees real multi-touch).
export class Fingers {
  constructor(page, client) {
    this.page = page;
    this.client = client;
    this.down = new Map();
  }
  static async on(page) {
    return new Fingers(page, await page.context().newCDPSession(page));
  }
  points() {
    return [...this.down.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
  }
  async press(id, x, y) {
    this.down.set(id, { x, y });
    await this.client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.points() });
  }
  async move(id, x, y) {
    this.down.set(id, { x, y });
    await this.client.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this.points() });
  }
  // The browser releases the points an event no longer lists: with fingers left down that is
  // a move listing them (an end lists none and would lift them all).
  async lift(id) {
    this.down.delete(id);
    const left = this.points();
    await this.client.send('Input.dispatchTouchEvent', { type: left.length ? 'touchMove' : 'touchEnd', touchPoints: left });
  }
  // A tap on a UI object, held for two frames so the game sees the press, then the release.
  async tap(path, id = 9) {
    const at = await locate(this.page, path);
    if (!at.active || at.x < 0) throw new Error(`${path} is not on the screen`);
    await this.press(id, at.x, at.y);
    await this.frames(2);
    await this.lift(id);
    await this.frames(2);
  }
  // Waits until the game has stepped `n` more frames (however slowly the machine draws).
  async frames(n) {
    const from = await read(this.page, 'frame');
    while ((await read(this.page, 'frame')) < from + n) await this.page.waitForTimeout(15);
  }
}

// Renders reference pictures with the native build at the given size: `scripts` maps a
// name to a script (null: the first frame, no script). Returns name -> PNG path.
export function nativeShots(size, scripts) {
  const game = process.env.QW_NATIVE_GAME || join(root, 'build/app/quellwick');
  const dir = mkdtempSync(join(tmpdir(), 'quellwick-shots-'));
  const out = {};
  for (const [name, script] of Object.entries(scripts)) {
    const png = join(dir, `${name}.png`);
    const args = ['--headless', '--seed', '1', '--data-dir', join(dir, `${name}-data`), '--size', size, '--screenshot', png];
    if (script) {
      writeFileSync(join(dir, `${name}.script`), script);
      args.push('--script', join(dir, `${name}.script`));
    }
    execFileSync(game, args, { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' }, stdio: 'pipe' });
    out[name] = png;
  }
  return out;
}

// Mean difference (0..255 a channel) between two PNG pictures, compared at a reduced size so
// that the two renderers' edge rounding does not count. Decoded by the browser itself.
export async function pictureDistance(judge, pngA, pngB) {
  const a = 'data:image/png;base64,' + Buffer.from(pngA).toString('base64');
  const b = 'data:image/png;base64,' + Buffer.from(pngB).toString('base64');
  return judge.evaluate(async ([a, b]) => {
    const load = (src) => new Promise((ok, fail) => {
      const img = new Image();
      img.onload = () => ok(img);
      img.onerror = () => fail(new Error('not a picture'));
      img.src = src;
    });
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    const w = 160, h = Math.round((160 * ia.height) / ia.width);
    const pixels = (img) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0, w, h);
      return g.getImageData(0, 0, w, h).data;
    };
    const pa = pixels(ia), pb = pixels(ib);
    let sum = 0;
    for (let i = 0; i < pa.length; i += 4) sum += Math.abs(pa[i] - pb[i]) + Math.abs(pa[i + 1] - pb[i + 1]) + Math.abs(pa[i + 2] - pb[i + 2]);
    return sum / ((pa.length / 4) * 3);
  }, [a, b]);
}

export function readPng(path) {
  return readFileSync(path);
}
