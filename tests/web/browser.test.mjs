// The web build in Debian's Chromium (headless, WebGL 2 in software): the consent screen in
// the canvas, a touch playthrough of level 1, progress kept over a reload and a damaged store,
// the end-to-end scripts in the page, and a clean console throughout. One phone-sized page
// plays through in order; each step needs the one before.
//   node --test tests/web/     (after tools/web/build.sh; QW_WEB_DIR picks another build,
//                               QW_WEB_SHOTS=DIR keeps the pictures of the page there)
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { join } from 'node:path';
import {
  consoleErrors, Fingers, locate, nativeShots, pictureDistance, read, readPng, root, start, until, waitForGame, watchConsole,
} from './page.mjs';

const folder = process.env.QW_WEB_DIR || join(root, 'build-web/game');
const shots = process.env.QW_WEB_SHOTS || '';
const phone = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
let env, phoneContext, page, fingers;

before(async () => {
  env = await start(folder);
  phoneContext = await env.browser.newContext(phone);
  // A page of the game's origin that runs no game, to look into its storage undisturbed.
  await phoneContext.route('**/no-game-here', (route) => route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>-</title>' }));
  page = await phoneContext.newPage();
  watchConsole(page, 'phone');
  fingers = await Fingers.on(page);
});

after(async () => {
  await env?.browser.close();
  env?.server.close();
});

async function canvasPicture(p) {
  return p.locator('#canvas').screenshot();
}

test('the page shows the consent screen in the canvas; a tap accepts and the main menu appears', async () => {
  const loadStart = Date.now();
  await page.goto(`${env.origin}/?ads=log&seed=1`);
  await waitForGame(page);
  await until(page, 'scene', 'Consent', 10);
  const startup = Date.now() - loadStart;
  // High-DPI: the drawing buffer has the device's pixels, not the page's points.
  const size = await page.evaluate(() => [canvas.width, canvas.height]);
  assert.deepEqual(size, [1830, 824]);

  const refs = nativeShots('1830x824', {
    consent: 'frames 30\n',
    menu: 'prefs-plain PrivacyPolicy 1\nuntil screens.0 == MainMenu within 10\nframes 30\n',
  });
  const judge = await env.browser.newPage();
  await page.waitForTimeout(500);
  const consent = await canvasPicture(page);
  const toConsent = await pictureDistance(judge, consent, readPng(refs.consent));
  const toMenu = await pictureDistance(judge, consent, readPng(refs.menu));
  assert.ok(toConsent < 12 && toConsent < toMenu / 2, `the canvas is ${toConsent} from the consent screen, ${toMenu} from the menu`);

  await fingers.tap('ConsentScreen/Panel/Accept');
  await until(page, 'screens.0', 'MainMenu', 60);
  await page.waitForTimeout(700);
  const menu = await canvasPicture(page);
  const menuToMenu = await pictureDistance(judge, menu, readPng(refs.menu));
  const menuToConsent = await pictureDistance(judge, menu, readPng(refs.consent));
  assert.ok(menuToMenu < 12 && menuToMenu < menuToConsent / 2, `the canvas is ${menuToMenu} from the menu, ${menuToConsent} from the consent screen`);
  await judge.close();

  // Turned upright: the notice covers the game and the canvas follows; turned back: play.
  const drawn = () => page.evaluate(() => [canvas.width, canvas.height]);
  const turnShown = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
  await page.setViewportSize({ width: 412, height: 915 });
  await page.waitForFunction(() => canvas.width === 824 && canvas.height === 1830, null, { timeout: 10000 });
  assert.equal(await turnShown(), true);
  assert.match(await page.locator('#turn').innerText(), /Turn your phone/);
  await page.setViewportSize(phone.viewport);
  await page.waitForFunction(() => canvas.width === 1830 && canvas.height === 824, null, { timeout: 10000 });
  assert.equal(await turnShown(), false);
  assert.deepEqual(await drawn(), [1830, 824]);
  console.log(`# start-up: consent screen ${startup} ms after the page was asked for`);
  if (shots) await page.screenshot({ path: join(shots, 'web-phone-menu.png') });
});

// The yaw (degrees, 0 = +z, 90 = +x) of a direction on the ground.
const yawOf = (dx, dz) => (Math.atan2(dx, dz) * 180) / Math.PI;

test('touch plays level 1 to its end through the on-screen joystick and buttons', async () => {
  await fingers.tap('MainMenu/Buttons/Start');
  await until(page, 'screens.0', 'LevelSelection', 10).catch(() => {});
  await fingers.tap('LevelSelectionMenu/Levels/Level1');
  await until(page, 'scene', 'Gameplay', 20);
  await until(page, 'ui.HUD/Tutorial.active', true, 10);
  for (const p of ['Page1', 'Page2', 'Page3']) {
    await until(page, `ui.HUD/Tutorial/${p}.active`, true, 5);
    await fingers.tap(`HUD/Tutorial/${p}/Next`);
  }
  await until(page, 'ui.HUD/MissionInfo.active', true, 5);
  await fingers.tap('HUD/MissionInfo/Ok');
  await until(page, 'timeScale', 1, 5);

  // The walk of the level's playthrough script, steered with the joystick alone: push it
  // the way the next point lies, as seen from the view, until the level ends.
  const stick = await locate(page, 'HUD/MobileControls/Joystick');
  const reach = stick.width * 0.45;
  const waypoints = [[146, 88], [145.5, 66], [144.5, 50], [144, 41]];
  await fingers.press(1, stick.x, stick.y);
  let jumped = false;
  const began = Date.now();
  for (const [gx, gz] of waypoints) {
    for (;;) {
      if (await read(page, 'comp.PlayerEventHandler.isLevelFinished')) break;
      assert.ok(Date.now() - began < 90000, 'the walk took longer than 90 s');
      const player = await locate(page, 'Player');
      const [x, , z] = player.world;
      const dist = Math.hypot(gx - x, gz - z);
      if (dist < 0.8) break;
      const view = await read(page, 'comp.CameraController.yaw');
      const turn = ((yawOf(gx - x, gz - z) - view) * Math.PI) / 180;
      const push = Math.min(1, 0.35 + dist / 3);
      await fingers.move(1, stick.x + Math.sin(turn) * reach * push, stick.y - Math.cos(turn) * reach * push);
      if (!jumped && Date.now() - began > 1500) {
        // A second finger on the jump button while the first holds the joystick.
        const y0 = player.world[1];
        const jump = await locate(page, 'HUD/MobileControls/Jump');
        await fingers.press(2, jump.x, jump.y);
        // Held until the hero is seen in the air (a slow machine draws few frames a second).
        let highest = y0;
        for (const until = Date.now() + 8000; highest <= y0 + 0.2 && Date.now() < until; ) {
          await page.waitForTimeout(30);
          highest = Math.max(highest, (await locate(page, 'Player')).world[1]);
        }
        await fingers.lift(2);
        assert.equal(await read(page, 'comp.TouchJoystick.held'), true, 'the joystick let go when the second finger came down');
        assert.ok(highest > y0 + 0.2, `no jump: the hero rose from ${y0} to ${highest} only`);
        jumped = true;
        if (shots) await page.screenshot({ path: join(shots, 'web-phone-play.png') });
      }
      await page.waitForTimeout(40);
    }
  }
  await fingers.lift(1);
  await until(page, 'comp.PlayerEventHandler.isLevelFinished', true, 10);
  await until(page, 'state', 'LevelCompletePopup', 10);
  assert.ok(await read(page, 'prefs.UnlockedLevels.0') >= 2);
});

let moneyBefore;

test('after a reload the progress is still there', async () => {
  // The unlocked level is stored when the popup closes.
  await fingers.tap('LevelCompletePopup/Panel/Next');
  await until(page, 'state', 'Gameplay', 20);
  assert.equal(await read(page, 'store.UnlockedLevels0'), 2);
  moneyBefore = await read(page, 'prefs.totalMoney');
  assert.ok(moneyBefore > 50, `the notes picked up on the way were not counted (${moneyBefore})`);
  await page.waitForFunction(() => !Module.qwCommitPending(), null, { timeout: 10000 });

  await page.reload();
  await waitForGame(page);
  // Consent was given: straight to the menus.
  await until(page, 'screens.0', 'MainMenu', 60);
  assert.equal(await read(page, 'prefs.UnlockedLevels.0'), 2);
  assert.equal(await read(page, 'prefs.totalMoney'), moneyBefore);
});

// The data folder's files as the browser keeps them (IndexedDB, one record a path).
async function storedFiles(p) {
  return p.evaluate(() => new Promise((ok, fail) => {
    const open = indexedDB.open('/quellwick');
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const req = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').getAllKeys();
      req.onsuccess = () => { ok(req.result.map(String)); db.close(); };
      req.onerror = () => fail(req.error);
    };
  }));
}

test('a progress store damaged in IndexedDB gives the clear error and the backup', async () => {
  // Off the game's page (a page of the same origin that runs no game), so nothing writes
  // the store back meanwhile.
  await page.goto(`${env.origin}/no-game-here`);
  const files = await storedFiles(page);
  assert.ok(files.includes('/quellwick/progress.dat'), `stored: ${files.join(', ')}`);
  assert.ok(files.includes('/quellwick/progress.dat.bak'), `no backup was stored: ${files.join(', ')}`);
  await page.evaluate(() => new Promise((ok, fail) => {
    const open = indexedDB.open('/quellwick');
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      const get = store.get('/quellwick/progress.dat');
      get.onsuccess = () => {
        const entry = get.result;
        const bytes = new Uint8Array(entry.contents);
        for (let i = 0; i < bytes.length; i += 3) bytes[i] ^= 0x5a;
        entry.contents = bytes;
        const put = store.put(entry, '/quellwick/progress.dat');
        put.onsuccess = () => { db.close(); ok(); };
        put.onerror = () => fail(put.error);
      };
      get.onerror = () => fail(get.error);
    };
    open.onerror = () => fail(open.error);
  }));

  const warnings = [];
  const listen = (m) => warnings.push(m.text());
  page.on('console', listen);
  await page.goto(`${env.origin}/?ads=log&seed=1`);
  await waitForGame(page);
  await until(page, 'screens.0', 'MainMenu', 60);
  page.off('console', listen);
  const said = warnings.filter((w) => /progress\.dat/.test(w));
  assert.equal(said.length, 1, `expected one message about the store, got: ${said.join(' | ')}`);
  assert.match(said[0], /is damaged/);
  assert.match(said[0], /loading the backup/);
  // The backup holds the progress before the last write (the unlock; the money was kept
  // at each pickup), and the damaged file is kept aside, in the browser's storage too.
  assert.equal(await read(page, 'prefs.totalMoney'), moneyBefore);
  assert.ok((await read(page, 'prefs.UnlockedLevels.0')) >= 1);
  await page.waitForFunction(() => !Module.qwCommitPending(), null, { timeout: 10000 });
  await page.goto(`${env.origin}/no-game-here`);
  const after = await storedFiles(page);
  assert.ok(after.some((f) => /progress\.dat\.damaged-\d+$/.test(f)), `not kept aside: ${after.join(', ')}`);  // The phone's page is done: the other pages have the machine to themselves.
  await phoneContext.close();
});

// A script played in the page, on its own fresh storage: its output and exit status.
async function scriptInPage(script, seconds) {
  const context = await env.browser.newContext(phone);
  const p = await context.newPage();
  watchConsole(p, script);
  await p.goto(`${env.origin}/?ads=log&seed=1&script=${encodeURIComponent(script)}`);
  await p.waitForFunction(() => window.quellwick && window.quellwick.exitStatus !== null, null, { timeout: seconds * 1000 });
  const result = await p.evaluate(() => ({ status: window.quellwick.exitStatus, errors: window.quellwick.errors }));
  await context.close();
  return result;
}

test('scripts run in the page and report their exit status', async (t) => {
  const cases = [
    { script: 'playthrough/level01.script', status: 0 },
    { script: 'stored-progress.script', status: 0 },
    { script: 'web/failing-check.script', status: 1, says: /failing-check\.script:5.*totalMoney/ },
  ];
  for (const c of cases) {
    await t.test(c.script, async () => {
      const r = await scriptInPage(c.script, 240);
      assert.equal(r.status, c.status, r.errors.join('\n'));
      if (c.says) assert.match(r.errors.join('\n'), c.says);
    });
  }
});

test('the desktop page: keyboard and mouse, no touch', async () => {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const p = await context.newPage();
  watchConsole(p, 'desktop');
  const said = [];
  p.on('console', (m) => said.push(m.text()));
  await p.goto(`${env.origin}/?ads=log&seed=1&verbose`);
  await waitForGame(p);
  await until(p, 'scene', 'Consent', 10);
  // The browser's WebGL calls itself "WebKit WebGL"; the game still sees the software
  // rasteriser under it and draws as it does on one natively.
  const renderer = said.find((t) => t.startsWith('renderer: '));
  assert.match(renderer || '(no renderer line)', /SwiftShader.*quality low/);
  const accept = await locate(p, 'ConsentScreen/Panel/Accept');
  await p.mouse.click(accept.x, accept.y);
  await until(p, 'screens.0', 'MainMenu', 60);
  if (shots) {
    await p.waitForTimeout(700);
    await p.screenshot({ path: join(shots, 'web-desktop-menu.png') });
  }

  // A link opens in a new tab, the game's page stays. (Other hosts answer from here: this
  // machine reaches none.)
  await context.route((url) => !url.href.startsWith(env.origin), (route) => route.fulfill({ contentType: 'text/html', body: 'link' }));
  const linkedPage = context.waitForEvent('page');
  const more = await locate(p, 'MainMenu/Buttons/MoreGames');
  await p.mouse.click(more.x, more.y);
  const tab = await linkedPage;
  await tab.waitForLoadState();
  assert.match(tab.url(), /^https?:\/\//);
  assert.ok(!tab.url().startsWith(env.origin), tab.url());
  await tab.close();

  // Leaving the game: the page says so, instead of a canvas standing still.
  const exit = await locate(p, 'MainMenu/Buttons/Exit');
  await p.mouse.click(exit.x, exit.y);
  await until(p, 'ui.MainMenu/ExitPanel.active', true, 10);
  const yes = await locate(p, 'MainMenu/ExitPanel/Panel/Yes');
  await p.mouse.click(yes.x, yes.y);
  await p.waitForFunction(() => window.quellwick.ended === true, null, { timeout: 20000 });
  assert.match(await p.locator('#failed').innerText(), /closed/);
  await context.close();
});

test('the browser console had no error', () => {
  assert.deepEqual(consoleErrors, []);
});
