// The page as a player meets it: the picture at the largest whole scale of device pixels
// that fits each screen, every dot even; the start (a progress bar, the failures said in the
// page, the prompt); the help for the device in use; a pause that holds the machine while
// the tab is hidden, recorded as the native run replays it; a name spelt by taps; the end and
// a new start from the keyboard; the page played with no network, and its offline copy
// replaced by a new version.
//
//   TALMORIX_SITE    the built site (default: build-web of this checkout)
//   TALMORIX_NATIVE  the native program, whose headless runs are the reference (default:
//                    build/talmorix), with the packed data files beside it
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, openPage } from './support/browser.mjs';
import { decodePng } from './support/png.mjs';
import { assertReplayedAndProven, runNative } from './support/native.mjs';
import { serve } from './support/site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkout = path.resolve(here, '../..');
const siteDir = path.resolve(process.env.TALMORIX_SITE || path.join(checkout, 'build-web/site'));
const native = path.resolve(process.env.TALMORIX_NATIVE || path.join(checkout, 'build/talmorix'));
const scenarios = path.join(checkout, 'tests/scenarios');
const DATE = '2026-12-24';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const screenText = (page) => page.evaluate(() => window.talmorix.screenText());

async function waitForText(page, pattern, timeoutMs) {
  const end = Date.now() + timeoutMs;
  let text = '';
  while (Date.now() < end) {
    text = await screenText(page);
    if (pattern.test(text)) return text;
    await sleep(100);
  }
  throw new Error(`the screen never showed ${pattern}; it shows:\n${text}`);
}

// Fingers through the browser's own touch input.
function fingers(page, client) {
  const touch = (type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  return {
    // A tap that the finger flicks `flick` CSS pixels sideways before it lifts.
    tap: async (x, y, flick = 0) => {
      await touch('touchStart', [{ x, y, id: 0 }]);
      if (flick) {
        await sleep(30);
        await touch('touchMove', [{ x: x + flick, y, id: 0 }]);
      }
      await sleep(60);
      await touch('touchEnd', []);
    },
    drag: async (x, y, dx, dy) => {
      await touch('touchStart', [{ x, y, id: 0 }]);
      for (let i = 1; i <= 10; i += 1) {
        await touch('touchMove', [{ x: x + (dx * i) / 10, y: y + (dy * i) / 10, id: 0 }]);
        await sleep(20);
      }
      await touch('touchEnd', []);
    },
  };
}

let site, chromium;

before(async () => {
  site = await serve(siteDir, scenarios);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await site?.close();
});

describe('the page on a player\'s screen', () => {
  // Each screen, and the whole number of device pixels a dot it has room for.
  const SCREENS = [
    [{ width: 1920, height: 1080, deviceScaleFactor: 1 }, 2],
    [{ width: 1280, height: 800, deviceScaleFactor: 1 }, 2],
    [{ width: 1280, height: 800, deviceScaleFactor: 1.5 }, 3],
    [{ width: 2560, height: 1440, deviceScaleFactor: 1 }, 3],
    [{ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, 2],
    [{ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }, 1],
  ];

  // The picture on the screen, device pixel by device pixel, against the canvas's own pixels:
  // each dot is a square of `scale` device pixels, all inside the viewport. What the page puts
  // over the picture (the prompt, the corner buttons) is taken away for the comparison.
  async function checkPicture(page, viewport, scale) {
    const name = `${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}`;
    await page.evaluate(() => {
      for (const id of ['prompt', 'bar', 'touch-pad']) document.getElementById(id).hidden = true;
    });
    const ratio = viewport.deviceScaleFactor;
    const box = await page.evaluate(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      return { x: b.x, y: b.y, width: b.width, height: b.height };
    });
    assert.equal(await page.evaluate(() => window.talmorix.state.scale), scale, `${name}: the scale`);
    const left = Math.round(box.x * ratio), top = Math.round(box.y * ratio);
    assert.equal(Math.round(box.width * ratio), 640 * scale, `${name}: the width in device pixels`);
    assert.equal(Math.round(box.height * ratio), 400 * scale, `${name}: the height in device pixels`);
    assert.ok(left >= 0 && top >= 0 && left + 640 * scale <= viewport.width * ratio &&
      top + 400 * scale <= viewport.height * ratio, `${name}: nothing is cut`);
    // A headless browser's screenshot has CSS pixels: where they are the device's, it shows
    // the dots themselves; elsewhere the box above, on whole device pixels, says it.
    if (ratio !== 1) return;
    const dots = Buffer.from(await page.evaluate(() => Array.from(
      document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 400).data)));
    const shot = decodePng(await page.screenshot({ type: 'png' }));
    assert.equal(shot.width, viewport.width);
    let uneven = 0, first = '';
    for (let y = 0; y < 400 * scale; y += 1) {
      for (let x = 0; x < 640 * scale; x += 1) {
        const dot = (Math.floor(y / scale) * 640 + Math.floor(x / scale)) * 4;
        const at = ((top + y) * shot.width + left + x) * 3;
        if (shot.rgb[at] !== dots[dot] || shot.rgb[at + 1] !== dots[dot + 1] || shot.rgb[at + 2] !== dots[dot + 2]) {
          uneven += 1;
          if (!first) first = `device pixel (${x}, ${y}) of the picture`;
        }
      }
    }
    assert.equal(uneven, 0, `${name}: every device pixel is its dot's colour; the first that is not: ${first}`);
  }

  it('shows the picture at the largest whole scale that fits each screen, every dot even, and fits again when the display\'s scale changes', async () => {
    for (const [viewport, scale] of SCREENS) {
      const { page, problems } = await openPage(chromium.browser);
      try {
        await page.setViewport(viewport);
        await page.goto(site.url);
        await waitForText(page, /START[\s\S]*EXIT/, 10000);
        await sleep(1500);  // the title's fade-in ends: the picture stands still
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        await checkPicture(page, viewport, scale);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    }

    // Only the display's scale changes, the viewport's size in CSS pixels stays.
    const { page, problems } = await openPage(chromium.browser);
    try {
      await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 2 });
      await page.goto(site.url);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await sleep(1500);
      assert.equal(await page.evaluate(() => window.talmorix.state.scale), 4);
      const shown = await page.evaluate(() => window.talmorix.state.framesShown);
      await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1.5 });
      await page.focus('#screen');
      await page.keyboard.down('ArrowDown');  // EXIT: a new picture
      await sleep(400);
      await page.keyboard.up('ArrowDown');
      await page.waitForFunction((before) => window.talmorix.state.framesShown > before, {}, shown);
      await sleep(300);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      await checkPicture(page, { width: 1280, height: 800, deviceScaleFactor: 1.5 }, 3);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  it('on a landscape phone: help for touch, touch buttons that steer, the keys back to the game after a button', async () => {
    const { page, problems } = await openPage(chromium.browser);
    try {
      await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await page.goto(site.url);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      assert.equal(await page.$eval('#prompt', (e) => e.hidden), false, 'before the first input, the prompt says what to do');
      const visible = (selector) => page.$eval(selector, (e) => e.checkVisibility());
      await page.tap('#help-button');
      assert.ok(await visible('#help'), '"?" shows the help');
      assert.ok(await visible('[data-help="touch"]'), 'the help for a finger');
      assert.ok(!(await visible('[data-help="mouse"]')), 'and not the mouse\'s');
      assert.match(await page.$eval('[data-help="touch"]', (e) => e.textContent), /walks free/);
      await page.tap('#help .close');
      assert.ok(!(await visible('#help')));

      // The buttons beside the picture, not over it.
      const picture = await (await page.$('#screen')).boundingBox();
      for (const button of await page.$$('#touch-pad button')) {
        const b = await button.boundingBox();
        assert.ok(b.x + b.width <= picture.x || b.x >= picture.x + picture.width, 'a touch button beside the picture');
      }
      const client = await page.createCDPSession();
      const hand = fingers(page, client);
      await sleep(1500);  // the title takes input once it has faded in
      await hand.tap(Math.round(picture.x + picture.width / 2), Math.round(picture.y + picture.height / 2));
      assert.equal(await page.$eval('#prompt', (e) => e.hidden), true, 'the first tap takes the prompt away');
      await waitForText(page, /SELECT THE COURCE[\s\S]*BUNNY HILL/, 10000);
      // ▶ held briefly: one course on, as a tap of the right arrow key.
      const right = await (await page.$('#touch-pad [data-hold="1"]')).boundingBox();
      const rx = Math.round(right.x + right.width / 2), ry = Math.round(right.y + right.height / 2);
      for (let i = 0; i < 20 && !/PINE MEADOW/.test(await screenText(page)); i += 1) {
        await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: rx, y: ry, id: 0 }] });
        await sleep(80);
        await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        await sleep(250);
      }
      await waitForText(page, /PINE MEADOW/, 1000);
      // The menu's button, clicked with the mouse, gives the keys back to the game: X goes back.
      await page.click('#menu-button');
      await page.click('#menu .close');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
      await page.keyboard.press('x');
      await waitForText(page, /^(?![\s\S]*SELECT)[\s\S]*START[\s\S]*EXIT/, 10000);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  it('pauses at F9 and when the window loses the focus, and the key that ends the pause is not the game\'s', async () => {
    const { page, problems } = await openPage(chromium.browser);
    try {
      await page.goto(site.url);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await page.focus('#screen');
      await sleep(1500);
      await page.keyboard.press('Shift');  // the player is here
      const state = () => page.evaluate(() => window.talmorix.state);
      for (const [how, pause] of [['F9', () => page.keyboard.press('F9')],
        ['the focus lost', () => page.evaluate(() => window.dispatchEvent(new Event('blur')))]]) {
        await pause();
        assert.equal((await state()).paused, true, `${how}: paused`);
        assert.ok(await page.$eval('#paused', (e) => e.checkVisibility()), `${how}: the page says so`);
        const wakes = (await state()).wakes;
        await sleep(1000);
        assert.equal((await state()).wakes, wakes, `${how}: the machine did not run`);
        await page.keyboard.press('x');  // the right button, which picks START on the title
        assert.equal((await state()).paused, false, `${how}: a key goes on`);
        await sleep(1000);
        assert.ok((await state()).wakes > wakes, `${how}: the machine runs again`);
        assert.doesNotMatch(await screenText(page), /SELECT/, `${how}: the game did not see the key`);
      }
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  it('ends, and Enter starts the game again', async () => {
    const { page, problems } = await openPage(chromium.browser);
    try {
      await page.goto(`${site.url}?script=/scenarios/startup_memory_rows.script&args=--memory%2040`);
      assert.equal(await page.evaluate(() => window.talmorix.ended), 1);
      assert.ok(await page.$eval('#console-panel', (e) => !e.hidden), 'a failed end shows the DOS console');
      await page.focus('#screen');
      await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
      assert.equal(await page.evaluate(() => window.talmorix.state.status), null, 'a new start');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
});

describe('the page\'s start', () => {
  it('shows its progress on a slow link', async () => {
    const { page, problems } = await openPage(chromium.browser, { player: true });
    try {
      const client = await page.createCDPSession();
      await client.send('Network.enable');
      // A megabyte a second: the site takes about one.
      await client.send('Network.emulateNetworkConditions', { offline: false, latency: 40,
        downloadThroughput: 1024 * 1024, uploadThroughput: 1024 * 1024 });
      await page.goto(site.url, { waitUntil: 'domcontentloaded' });
      const seen = [];
      for (let i = 0; i < 400; i += 1) {
        const bar = await page.evaluate(() => {
          const p = document.getElementById('progress');
          return { shown: p.checkVisibility(), value: p.value, max: p.max, started: Module.calledRun === true };
        });
        if (bar.started) break;
        if (bar.shown && bar.max > 1) seen.push(bar.value / bar.max);
        await sleep(20);
      }
      assert.ok(seen.some((part) => part > 0.05 && part < 0.95), `the bar stood part of the way: ${seen.slice(0, 20)}`);
      await waitForText(page, /START[\s\S]*EXIT/, 20000);
      assert.ok(!(await page.$eval('#loading', (e) => e.checkVisibility())), 'the bar goes when the game starts');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  it('says in the page what went wrong: a page opened from a file, a site without its .wasm', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-broken-'));
    const broken = await (async () => {
      for (const name of fs.readdirSync(siteDir)) {
        if (name !== 'talmorix.wasm' && fs.statSync(path.join(siteDir, name)).isFile()) {
          fs.symlinkSync(path.join(siteDir, name), path.join(work, name));
        }
      }
      return serve(work, scenarios);
    })();
    try {
      const cases = [
        [`file://${path.join(siteDir, 'index.html')}`, /opened from a file[\s\S]*Serve this folder over HTTP: for example run `python3 -m http\.server 8000`/],
        [broken.url, /talmorix\.wasm could not be loaded: the server answered 404[\s\S]*beside index\.html/],
      ];
      for (const [address, said] of cases) {
        const { page, problems } = await openPage(chromium.browser, { player: true });
        try {
          await page.goto(address);
          await page.waitForFunction(() => window.talmorix.state.failure !== null, { timeout: 10000 });
          assert.ok(await page.$eval('#failure', (e) => e.checkVisibility()), `${address}: the failure is shown`);
          assert.match(await page.$eval('#failure-text', (e) => e.textContent), said);
          assert.ok(!(await page.$eval('#loading', (e) => e.checkVisibility())), 'no bar that waits for ever');
          // The browser's console has it too (and the file page's own refused fetches).
          assert.ok(problems.some((p) => p.startsWith('console: Talmorix: ')), problems.join('\n'));
        } finally {
          await page.close();
        }
      }
    } finally {
      await broken.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  it('starts and plays with no network after one visit', async () => {
    const own = await serve(siteDir, scenarios);
    const { page, problems } = await openPage(chromium.browser, { player: true });
    try {
      await page.goto(own.url);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await page.evaluate(() => navigator.serviceWorker.ready);
      // The worker keeps every file before it is active.
      const kept = await page.evaluate(async () => {
        const names = await caches.keys();
        return names.length === 1 ? (await (await caches.open(names[0])).keys()).length : -names.length;
      });
      assert.ok(kept >= 10, `the offline copy holds the site's files: ${kept}`);
      await own.close();
      await page.setOfflineMode(true);
      await page.reload();
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await page.focus('#screen');
      await sleep(1500);
      await page.keyboard.press('Space');
      await waitForText(page, /SELECT THE COURCE[\s\S]*BUNNY HILL/, 10000);
      assert.deepEqual(problems.filter((p) => !p.startsWith('request: ')), []);
    } finally {
      await page.close();
      await own.close();
    }
  });
});

describe('the page\'s offline copy', () => {
  it('is replaced whole by a new version of the site', async () => {
    // A site of its own, whose page a new version changes; the build's last step names the
    // offline copy of each.
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-versions-'));
    for (const name of fs.readdirSync(siteDir)) {
      const file = path.join(siteDir, name);
      if (!fs.statSync(file).isFile()) continue;
      if (name === 'index.html') fs.copyFileSync(file, path.join(work, name));
      else fs.symlinkSync(file, path.join(work, name));
    }
    const names = JSON.parse(`[${fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8').match(/const FILES = \[(.*)\];/)[1]}]`);
    const name = () => {
      const made = spawnSync('python3', [path.join(checkout, 'src/host/web/site_files.py'), work,
        path.join(checkout, 'web/sw.js'), ...names], { encoding: 'utf8' });
      assert.equal(made.status, 0, made.stderr);
      return fs.readFileSync(path.join(work, 'sw.js'), 'utf8').match(/const CACHE = '(talmorix-[0-9a-f]+)'/)[1];
    };
    const first = name();
    const own = await serve(work, scenarios);
    const { page, problems } = await openPage(chromium.browser, { player: true });
    const caches = () => page.evaluate(() => window.caches.keys());
    try {
      await page.goto(own.url);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await page.evaluate(() => navigator.serviceWorker.ready);
      assert.deepEqual(await caches(), [first]);

      fs.writeFileSync(path.join(work, 'index.html'), fs.readFileSync(path.join(work, 'index.html'), 'utf8')
        .replace('<title>', '<meta name="version" content="2">\n<title>'));
      const second = name();
      assert.notEqual(second, first, 'a changed file names a new copy');
      await page.reload();
      await page.waitForFunction((wanted) => window.caches.keys().then((k) => k.length === 1 && k[0] === wanted),
        { timeout: 10000 }, second);
      await page.reload();
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      assert.equal(await page.evaluate(() => document.querySelector('meta[name="version"]')?.content), '2',
        'the new page, from the new copy');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      await own.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
});

describe('the pause and the name grid by touch', () => {
  it('holds the race while the tab is hidden, spells a name by taps, and records the run as the native run replays it', async () => {
    // A short blank course of its own: a skier left alone runs to the goal.
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-pause-'));
    const course = path.join(work, 'course');
    fs.mkdirSync(course);
    fs.writeFileSync(path.join(course, 'TALMORIX.PRF'), 'SHORT.MAP\r\n');
    fs.writeFileSync(path.join(course, 'SHORT.MAP'), `SHORT RUN\r\n${`${' '.repeat(40)}\r\n`.repeat(120)}`);
    const stillScript = path.join(work, 'still.script');
    fs.writeFileSync(stillScript, 'wait 60\nclick left\nwait 120\nclick left\nwait 1200\nshot ranking\nquit\n');
    const still = runNative(native, path.dirname(native), stillScript, DATE, { extra: course });
    const files = Object.fromEntries(fs.readdirSync(course).map((name) => [name, fs.readFileSync(path.join(course, name))]));
    const { page, problems } = await openPage(chromium.browser, { files });
    try {
      assert.equal(still.status, 3);
      const stillTime = still.shot('ranking', 'txt').toString('utf8').match(/ 1st {13}(\d′\d\d″\d\d)/);
      assert.ok(stillTime, 'the native race left alone has a time');

      await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await page.goto(`${site.url}?date=${DATE}&args=--record%20/pause.script`);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      const client = await page.createCDPSession();
      const hand = fingers(page, client);
      const box = await (await page.$('#screen')).boundingBox();
      const at = (x, y) => [Math.round(box.x + (x * box.width) / 640), Math.round(box.y + (y * box.height) / 400)];
      const [cx, cy] = at(320, 200);
      await sleep(1500);
      await hand.tap(cx, cy);  // START
      await waitForText(page, /SELECT THE COURCE[\s\S]*SHORT RUN/, 10000);
      await sleep(500);
      await hand.tap(cx, cy);  // the course
      await waitForText(page, /^(?![\s\S]*SELECT)[\s\S]*:\d\d\.\d\d/, 10000);
      await sleep(3000);  // past GO!, the skier on his way

      // Ten seconds in another tab: the machine stands still.
      const clock = async () => (await screenText(page)).match(/\d*:\d\d\.\d\d/)[0];
      const other = await page.browserContext().newPage();
      await other.bringToFront();
      await page.waitForFunction(() => window.talmorix.state.paused, { timeout: 5000 });
      const held = { clock: await clock(), wakes: await page.evaluate(() => window.talmorix.state.wakes) };
      await sleep(10000);
      await page.bringToFront();
      await sleep(500);
      assert.equal(await page.evaluate(() => window.talmorix.state.paused), true, 'back in the tab, still paused');
      assert.equal(await clock(), held.clock, 'the race clock stood');
      assert.equal(await page.evaluate(() => window.talmorix.state.wakes), held.wakes, 'the machine did not run');
      await other.close();
      await hand.tap(cx, cy);  // back; the game does not see this tap
      assert.equal(await page.evaluate(() => window.talmorix.state.paused), false);

      // The grid: a tap enters the cell under the finger even when it flicks a few pixels.
      const ranking = await waitForText(page, /3456789:;<=>\?@ABCDE/, 60000);
      assert.match(ranking, /SCORE RANKING TOP 10/);
      const cell = (character) => {
        const n = character.charCodeAt(0) - 32;
        return at(168 + 16 * (n % 19) + 8, 304 + 16 * Math.floor(n / 19) + 8);
      };
      for (const character of 'TAP') {
        await hand.tap(...cell(character), 5);
        await sleep(400);
      }
      await hand.tap(...at(168 + 16 * 18 + 8, 304 + 16 * 3 + 8));  // the end cell
      const named = await waitForText(page, /PUSH MOUSE BUTTON TO TITLE/, 10000);
      assert.match(named, new RegExp(` 1st TAP {9}${stillTime[1]}`), 'TAP, in the time of the race left alone');
      await hand.tap(cx, cy);
      await waitForText(page, /^(?![\s\S]*RANKING)[\s\S]*START[\s\S]*EXIT/, 10000);
      await sleep(500);
      await hand.drag(cx, cy, 0, 40);  // down to EXIT
      await sleep(300);
      await hand.tap(cx, cy);
      assert.equal(await page.evaluate(() => window.talmorix.ended), 0, 'EXIT ends the game');

      const recording = path.join(work, 'pause.script');
      fs.writeFileSync(recording, Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/pause.script')))));
      const scores = Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/scores/SHORT.SCR'))));
      // The run the page kept (its score file's row) is the one the recording proves.
      assert.ok(scores.toString('latin1').length > 0, 'the page kept the score file');
      assertReplayedAndProven(native, path.dirname(native), recording, DATE, { extra: course, map: 'SHORT.MAP', time: stillTime[1] });
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      still.remove();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
});
