// The web build's frame time in level 1, standing at the start, in Debian's Chromium
// (WebGL 2 in software): the page is played there by touch, then frames are counted.
//   node tools/web/frame-time.mjs [FOLDER] [WxH] [SECONDS]    (default build-web/game 915x412 10)
// Prints the start-up times too: the first frame, and the main menu's first frame.
import { join } from 'node:path';
import { Fingers, read, root, start, until, waitForGame } from '../../tests/web/page.mjs';

const [folder = join(root, 'build-web/game'), size = '915x412', seconds = '10'] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
const env = await start(folder);
try {
  const context = await env.browser.newContext({ viewport: { width, height }, hasTouch: true });
  const page = await context.newPage();
  // How long the game's own frame callback takes (the rest of a frame is the browser and
  // its GPU process drawing).
  await page.addInitScript(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.callbackMs = [];
    window.requestAnimationFrame = (cb) => raf((t) => {
      const s = performance.now();
      cb(t);
      window.callbackMs.push(performance.now() - s);
    });
  });
  const t0 = Date.now();
  await page.goto(`${env.origin}/?ads=log&seed=1`);
  await waitForGame(page);
  await page.waitForFunction(() => window.quellwick.firstFrameMs !== null);
  const firstFrame = Date.now() - t0;
  const fingers = await Fingers.on(page);
  await until(page, 'scene', 'Consent', 10);
  await fingers.tap('ConsentScreen/Panel/Accept');
  await until(page, 'screens.0', 'MainMenu', 120);
  // The second start: consent given, the menus come first.
  const t1 = Date.now();
  await page.reload();
  await waitForGame(page);
  await until(page, 'screens.0', 'MainMenu', 120);
  const menu = Date.now() - t1;
  await fingers.tap('MainMenu/Buttons/Start');
  await page.waitForTimeout(500);
  await fingers.tap('LevelSelectionMenu/Levels/Level1');
  await until(page, 'scene', 'Gameplay', 60);
  // The tutorial pages (until they were read once), then the mission statement.
  for (const deadline = Date.now() + 30000; ; await page.waitForTimeout(100)) {
    if (Date.now() > deadline) throw new Error('no mission statement within 30 s');
    const pageShown = ['Page1', 'Page2', 'Page3'];
    let tapped = false;
    for (const p of pageShown) {
      if ((await read(page, 'ui.HUD/Tutorial.active')) && (await read(page, `ui.HUD/Tutorial/${p}.active`))) {
        await fingers.tap(`HUD/Tutorial/${p}/Next`);
        tapped = true;
        break;
      }
    }
    if (tapped) continue;
    if (await read(page, 'ui.HUD/MissionInfo.active')) {
      await fingers.tap('HUD/MissionInfo/Ok');
      break;
    }
  }
  await page.waitForTimeout(1000);
  const f0 = await read(page, 'frame');
  const s0 = Date.now();
  await page.evaluate(() => { window.callbackMs = []; });
  await page.waitForTimeout(Number(seconds) * 1000);
  const frames = (await read(page, 'frame')) - f0;
  const ms = (Date.now() - s0) / frames;
  const cb = await page.evaluate(() => window.callbackMs.reduce((a, b) => a + b, 0) / Math.max(1, window.callbackMs.length));
  console.log(`web, level 1 at ${size}: ${frames} frames in ${seconds} s, ${ms.toFixed(1)} ms a frame (the game's callback ${cb.toFixed(1)} ms of it)`);
  console.log(`start-up: first frame ${firstFrame} ms after the page was asked for; main menu (consent given) ${menu} ms after a reload`);
} finally {
  await env.browser.close();
  env.server.close();
}
