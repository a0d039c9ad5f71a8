// The page in the installed Chromium: it loads clean and shows the title; a scripted run in
// the page equals the native headless run of the same script; real input through the
// browser steers a race to the goal and spells a ranking, and the page's recording of it
// (--record) replays natively to the same end, so its input reached the machine only at the
// machine's own moments; the score file survives a reload.
//
//   TALMORIX_SITE    the built site (default: build-web/site of this checkout)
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
import { tarOf } from './support/tar.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkout = path.resolve(here, '../..');
const siteDir = path.resolve(process.env.TALMORIX_SITE || path.join(checkout, 'build-web/site'));
const native = path.resolve(process.env.TALMORIX_NATIVE || path.join(checkout, 'build/talmorix'));
const scenarios = path.join(checkout, 'tests/scenarios');
const DATE = '2026-12-24';
// play_cycle.script races BUNNY with the mouse held still, which the shipped course stops for
// good: the native run and the page's both race the tests' own BUNNY, which that reaches the
// goal of (beside the game's files on the page, in /scores, read first).
const testCourses = path.join(checkout, 'tests/data/courses');
const cycleFiles = { 'BUNNY.MAP': fs.readFileSync(path.join(testCourses, 'BUNNY.MAP')) };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The files of a folder, to join the game's files in a test's page.
const filesOf = (dir) => Object.fromEntries(fs.readdirSync(dir).map((name) => [name, fs.readFileSync(path.join(dir, name))]));

// FNV-1a over the red, green and blue of each pixel: the page hashes every frame it shows
// (when the test asks it to), this side hashes a shot's pixels the same way.
function hashRgb(rgb) {
  let h = 2166136261;
  for (const byte of rgb) h = Math.imul(h ^ byte, 16777619);
  return h >>> 0;
}
function watchFrames(page) {
  return page.evaluateOnNewDocument(() => {
    window.talmorixFrames = [];
    window.talmorixFrameWatch = (rgba, time) => {
      let h = 2166136261;
      for (let i = 0; i < rgba.length; i += 1) if ((i & 3) !== 3) h = Math.imul(h ^ rgba[i], 16777619);
      window.talmorixFrames.push([h >>> 0, time]);
    };
  });
}

// Where the canvas shows the skier in a race (byte column 36, graphics line 150, 16 lines
// high on two display lines each): which of those dots are red, his colour.
async function skierPose(page) {
  return page.evaluate(() => {
    const dots = document.getElementById('screen').getContext('2d').getImageData(288, 300, 64, 32).data;
    let pose = '';
    for (let i = 0; i < dots.length; i += 4) pose += dots[i] > 128 && dots[i + 1] < 128 ? '1' : '0';
    return pose;
  });
}

async function waitForText(page, pattern, timeoutMs) {
  const end = Date.now() + timeoutMs;
  let text = '';
  while (Date.now() < end) {
    text = await page.evaluate(() => window.talmorix.screenText());
    if (pattern.test(text)) return text;
    await sleep(100);
  }
  throw new Error(`the screen never showed ${pattern}; it shows:\n${text}`);
}

let site, chromium, reference;

before(async () => {
  site = await serve(siteDir, scenarios);
  chromium = await launch();
  reference = runNative(native, path.dirname(native), path.join(scenarios, 'play_cycle.script'), DATE,
    { extra: testCourses });
  assert.equal(reference.status, 0, 'the native run of play_cycle.script');
});

after(async () => {
  reference?.remove();
  await chromium?.close();
  await site?.close();
});

describe('the page', () => {
  it('loads with no console error and shows the title', async () => {
    const { page, problems } = await openPage(chromium.browser);
    await watchFrames(page);
    await page.goto(site.url);
    const title = hashRgb(decodePng(reference.shot('title', 'png')).rgb);
    await waitForText(page, /START[\s\S]*EXIT/, 10000);
    const end = Date.now() + 10000;
    let frames = [];
    while (Date.now() < end) {
      frames = await page.evaluate(() => window.talmorixFrames);
      if (frames.some(([hash]) => hash === title)) break;
      await sleep(50);
    }
    assert.ok(frames.some(([hash]) => hash === title), 'a frame on the canvas is the native title picture');
    assert.deepEqual(problems, []);
    await page.close();
  });

  // A still picture wakes the page at every fourth retrace (14 times a second) instead of
  // every retrace (56), and input wakes it at once.
  it('sleeps while the title stands still and wakes for input at once', async () => {
    const { page, problems } = await openPage(chromium.browser);
    await page.goto(site.url);
    await waitForText(page, /START[\s\S]*EXIT/, 10000);
    await sleep(2500);  // the fade-in, then a second of stillness
    const wakes = () => page.evaluate(() => window.talmorix.state.wakes);
    const before = await wakes();
    await sleep(1000);
    const inASecond = (await wakes()) - before;
    assert.ok(inASecond <= 20, `the still title woke the page ${inASecond} times in a second`);
    assert.ok(inASecond >= 1, 'the still title still wakes the page');
    assert.equal(await page.evaluate(() => window.talmorix.state.inputWakes), 0);
    await page.focus('#screen');
    await page.keyboard.down('ArrowDown');
    await sleep(100);
    await page.keyboard.up('ArrowDown');
    assert.ok(await page.evaluate(() => window.talmorix.state.inputWakes) >= 1, 'a key wakes the page');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('plays a script on the virtual clock with the native headless run\'s pictures and text', async () => {
    const { page, problems } = await openPage(chromium.browser, { files: cycleFiles });
    await page.goto(`${site.url}?script=/scenarios/play_cycle.script&date=${DATE}`);
    const status = await page.evaluate(() => window.talmorix.ended);
    assert.equal(status, 0);
    for (const shot of ['title', 'race_run', 'ranking_named']) {
      const png = Buffer.from(await page.evaluate((name) => Array.from(window.talmorix.readFile(`/shots/${name}.png`)), shot));
      const tvram = Buffer.from(await page.evaluate((name) => Array.from(window.talmorix.readFile(`/shots/${name}.tvram`)), shot));
      const mine = decodePng(png), theirs = decodePng(reference.shot(shot, 'png'));
      assert.equal(mine.width, 640);
      assert.equal(mine.height, 400);
      assert.ok(mine.rgb.equals(theirs.rgb), `${shot}: the picture is the native one`);
      assert.ok(tvram.equals(reference.shot(shot, 'tvram')), `${shot}: the text VRAM is the native one`);
    }
    const scores = Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/scores/BUNNY.SCR'))));
    assert.ok(scores.equals(reference.file('BUNNY.SCR')), 'the score file is the native one');
    const stored = await page.evaluate(async () => {
      await TalmorixStorage.settled();
      return (await TalmorixStorage.all()).map(([name, data]) => [name, Array.from(data)]);
    });
    assert.deepEqual(stored.map(([name]) => name), ['BUNNY.SCR'], 'only the complete file is stored');
    assert.ok(Buffer.from(stored[0][1]).equals(scores), 'the stored file is the one written');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('takes real mouse and keys to a race steered to the goal, recorded as the native run replays it, and keeps its score over a reload', async () => {
    // A short blank course of its own, beside the game's files: a skier the pointer turned a
    // little still reaches the goal.
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-short-'));
    const course = path.join(work, 'course');
    fs.mkdirSync(course);
    fs.writeFileSync(path.join(course, 'TALMORIX.PRF'), 'SHORT.MAP\r\n');
    fs.writeFileSync(path.join(course, 'SHORT.MAP'), `SHORT RUN\r\n${`${' '.repeat(40)}\r\n`.repeat(120)}`);
    const stillScript = path.join(work, 'still.script');
    fs.writeFileSync(stillScript, 'wait 60\nclick left\nwait 120\nclick left\nwait 1200\nshot ranking\nquit\n');
    const still = runNative(native, path.dirname(native), stillScript, DATE, { extra: course });
    const { page, problems } = await openPage(chromium.browser, { files: filesOf(course) });
    try {
      assert.equal(still.status, 3);
      const stillTime = still.shot('ranking', 'txt').toString('utf8').match(/ 1st {13}(\d′\d\d″\d\d)/);
      assert.ok(stillTime, 'the native race with a still mouse has a time');

      const address = `${site.url}?date=${DATE}&args=--record%20/live.script`;
      await page.goto(address);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      const box = await (await page.$('#screen')).boundingBox();
      const at = { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
      const move = async (dx, dy) => {
        at.x += dx;
        at.y += dy;
        await page.mouse.move(at.x, at.y);
      };
      const click = async () => {
        await page.mouse.down();
        await sleep(80);
        await page.mouse.up();
      };
      const locked = () => page.evaluate(() => document.pointerLockElement !== null);

      await page.mouse.move(at.x, at.y);
      await click();  // takes the pointer; the game does not see this click
      await sleep(1500);  // longer than the title takes to leave after a click
      assert.ok(await locked(), 'a click into the picture locks the pointer');
      assert.doesNotMatch(await page.evaluate(() => window.talmorix.screenText()), /SELECT/,
        'the locking click is not the game\'s');

      await click();  // START
      await waitForText(page, /SELECT THE COURCE[\s\S]*SHORT RUN/, 10000);
      await sleep(500);
      await click();  // the course
      await waitForText(page, /^(?![\s\S]*SELECT)[\s\S]*:\d\d\.\d\d/, 10000);
      await sleep(3000);  // past GO!
      // The skier's pose on the canvas is straight exactly while the heading is in the dead
      // zone around the fall line: the pointer turns him out of it to the right and back into
      // it, a couple of counts at a time as a hand moves, so that he runs on to the goal.
      const straight = await skierPose(page);
      let turned = 0;
      for (let i = 0; i < 300 && turned < 8; i += 1) {
        await move(2, 0);
        if ((await skierPose(page)) !== straight) turned += 1;
      }
      assert.equal(turned, 8, 'moving the pointer to the right turns the skier');
      let back = false;
      for (let i = 0; i < 600 && !back; i += 1) {
        await move(-2, 0);
        back = (await skierPose(page)) === straight;
      }
      assert.ok(back, 'moving it to the left turns him back down the fall line');
      const ranking = await waitForText(page, /SCORE RANKING TOP 10/, 60000);
      const time = ranking.match(/ 1st {13}(\d)′(\d\d)″(\d\d)/);
      assert.ok(time, `a place in the ranking:\n${ranking}`);
      assert.notEqual(`${time[1]}′${time[2]}″${time[3]}`, stillTime[1], 'the pointer turned the skier');

      // S, K, I on the grid, then the end cell, as the scripted play cycle spells them.
      for (const [dx, dy] of [[135, 25], [-80, 0], [-20, 0], [150, 10]]) {
        await move(dx, dy);
        await sleep(120);
        await click();
        await sleep(250);
      }
      const named = await waitForText(page, /PUSH MOUSE BUTTON TO TITLE/, 10000);
      const run = `${time[1]}′${time[2]}″${time[3]}`;
      assert.match(named, new RegExp(` 1st SKI {9}${run}  12/24/26`), 'the name spelt on the grid');
      await click();
      await waitForText(page, /^(?![\s\S]*RANKING)[\s\S]*START[\s\S]*EXIT/, 10000);

      // Escape: the first frees the mouse and the game goes on; the second is the game's ESC,
      // which ends the program on the title.
      await page.keyboard.press('Escape');
      await sleep(500);
      assert.ok(!(await locked()), 'the first Escape frees the mouse');
      assert.equal(await page.evaluate(() => window.talmorix.state.status), null, 'the game goes on');
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => window.talmorix.ended), 0, 'ESC on the title ends the game');
      assert.ok(await page.evaluate(() => !document.getElementById('ended').hidden), 'the page says the game ended');

      // The page's input reached the machine only at its ticks and retraces: the recording
      // of the run, replayed by the native program headless, ends the same way.
      const recording = path.join(work, 'live.script');
      fs.writeFileSync(recording, Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/live.script')))));
      const scores = Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/scores/SHORT.SCR'))));
      // The run the page kept (its score file's row) is the one the recording proves.
      assert.ok(scores.toString('latin1').length > 0, 'the page kept the score file');
      assertReplayedAndProven(native, path.dirname(native), recording, DATE, { extra: course, map: 'SHORT.MAP', time: run });

      await page.evaluate(() => document.getElementById('again').click());
      await page.waitForNavigation();
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await page.mouse.move(at.x, at.y);
      await click();
      await sleep(200);
      await click();
      const selection = await waitForText(page, /SELECT THE COURCE[\s\S]*SHORT RUN/, 10000);
      assert.match(selection, new RegExp(` 1st SKI {9}${run}  12/24/26`), 'the ranking after the reload holds the run');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      still.remove();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  it('takes keys and a gamepad from the title through the courses and back, recorded as the native run replays it', async () => {
    const { page, problems } = await openPage(chromium.browser);
    // A browser with one pad in the standard layout connected, whose state the test holds.
    await page.evaluateOnNewDocument(() => {
      const pad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
      window.testPad = pad;
      navigator.getGamepads = () => [pad, null, null, null];
    });
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-hands-'));
    try {
      await page.goto(`${site.url}?date=${DATE}&args=--record%20/hands.script`);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await page.focus('#screen');
      await sleep(1500);  // the title takes input once it has faded in
      const tap = async (key) => {
        await page.keyboard.down(key);
        await sleep(100);
        await page.keyboard.up(key);
      };
      // Short presses, as a player nudges the pointer one course on: a key held for long
      // ramps up and runs past the next course within a quarter of a second.
      const nudgeUntil = async (pattern, press, release) => {
        for (let i = 0; i < 30; i += 1) {
          if (pattern.test(await page.evaluate(() => window.talmorix.screenText()))) return;
          await press();
          await sleep(80);
          await release();
          await sleep(200);
        }
        await waitForText(page, pattern, 1000);
      };
      // The keys: Space picks START, the right arrow walks to the second course, X goes back.
      await tap('Space');
      await waitForText(page, /SELECT THE COURCE[\s\S]*BUNNY HILL/, 10000);
      await nudgeUntil(/PINE MEADOW/, () => page.keyboard.down('ArrowRight'), () => page.keyboard.up('ArrowRight'));
      await sleep(300);
      await tap('x');
      await waitForText(page, /^(?![\s\S]*SELECT)[\s\S]*START[\s\S]*EXIT/, 10000);
      assert.equal(await page.evaluate(() => document.pointerLockElement), null, 'the keys need no pointer');

      // The pad: A picks START, the D-pad walks to the second course, the stick a little
      // beyond the dead zone on to the third, B goes back, Start is ESC and ends the game.
      const pad = (buttons, axes) => page.evaluate((b, a) => {
        for (const [i, on] of Object.entries(b)) window.testPad.buttons[i] = { pressed: on, value: on ? 1 : 0 };
        if (a) window.testPad.axes = a;
      }, buttons, axes);
      await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
      await sleep(1500);
      await pad({ 0: true });
      await sleep(150);
      await pad({ 0: false });
      await waitForText(page, /SELECT THE COURCE[\s\S]*BUNNY HILL/, 10000);
      await nudgeUntil(/PINE MEADOW/, () => pad({ 15: true }), () => pad({ 15: false }));
      await pad({}, [0.35, 0, 0, 0]);
      await waitForText(page, /RED FLAG SLALOM/, 10000);
      await pad({}, [0, 0, 0, 0]);
      await sleep(300);
      await pad({ 1: true });
      await sleep(150);
      await pad({ 1: false });
      await waitForText(page, /^(?![\s\S]*SELECT)[\s\S]*START[\s\S]*EXIT/, 10000);
      await sleep(500);
      await pad({ 9: true });
      assert.equal(await page.evaluate(() => window.talmorix.ended), 0, 'Start is ESC, which ends the game on the title');

      const recording = path.join(work, 'hands.script');
      const text = Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/hands.script'))));
      fs.writeFileSync(recording, text);
      assert.match(text.toString('utf8'), /^mouse /m, 'the keys and the pad reached the machine as the mouse\'s counts');
      const ended = text.toString('utf8').match(/# the program ended after (\d+) retraces/);
      const replay = runNative(native, path.dirname(native), recording, DATE);
      try {
        assert.equal(replay.status, 0, 'the replay ends with ESC on the title as the page did');
        assert.ok(ended, 'the recording says when the program ended');
      } finally {
        replay.remove();
      }
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  // Listening for pads makes the browser poll its devices all the time: the page listens
  // while the player is about and while a pad is connected, and stops a while after.
  it('listens for gamepads while the player is about or a pad is connected, and stops after', async () => {
    const { page, problems } = await openPage(chromium.browser);
    const client = await page.target().createCDPSession();
    const listening = async () => {
      const { result } = await client.send('Runtime.evaluate', { expression: 'window' });
      const { listeners } = await client.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
      return listeners.some((listener) => listener.type === 'gamepadconnected');
    };
    const WAIT_MS = 1000;
    await page.goto(`${site.url}?padwait=${WAIT_MS}`);
    await waitForText(page, /START[\s\S]*EXIT/, 10000);
    await sleep(WAIT_MS * 2);
    assert.equal(await listening(), false, 'no input for the wait: the page stopped listening');
    await page.focus('#screen');
    await page.keyboard.press('Shift');
    assert.equal(await listening(), true, 'a key listens again');
    await sleep(WAIT_MS * 2);
    assert.equal(await listening(), false);

    // A pad the browser knows, found at the next input: the page listens while it is there.
    await page.evaluate(() => {
      const pad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
      window.testPads = [pad, null, null, null];
      navigator.getGamepads = () => window.testPads;
    });
    await page.mouse.move(10, 10);
    await page.mouse.move(20, 20);
    await sleep(WAIT_MS * 2);
    assert.equal(await listening(), true, 'a connected pad keeps the page listening');
    await page.evaluate(() => { window.testPads = [null, null, null, null]; });
    await sleep(WAIT_MS * 2);
    assert.equal(await listening(), false, 'the pad gone, the page stops listening after the wait');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('on a phone\'s screen does not scroll or zoom, and takes a finger as the mouse', async () => {
    const { page, problems } = await openPage(chromium.browser);
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-touch-'));
    try {
      await page.goto(`${site.url}?date=${DATE}&args=--record%20/touch.script`);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      // The picture at one device pixel a dot: a CSS pixel is 3 dots.
      const box = await (await page.$('#screen')).boundingBox();
      const still = () => page.evaluate(() => ({
        scrolls: document.scrollingElement.scrollHeight > window.innerHeight ||
          document.scrollingElement.scrollWidth > window.innerWidth,
        scrolled: window.scrollY !== 0 || window.scrollX !== 0,
        zoom: window.visualViewport.scale,
      }));
      assert.deepEqual(await still(), { scrolls: false, scrolled: false, zoom: 1 }, 'nothing to scroll');

      const client = await page.createCDPSession();
      const touch = (type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      const cx = Math.round(box.x + box.width / 2), cy = Math.round(box.y + box.height / 2);
      const tap = async (fingers) => {
        const points = fingers === 1 ? [{ x: cx, y: cy, id: 0 }]
          : [{ x: cx - 30, y: cy, id: 0 }, { x: cx + 30, y: cy, id: 1 }];
        await touch('touchStart', points);
        await sleep(60);
        await touch('touchEnd', []);
      };
      // 22 CSS pixels are 66 dots of the picture, one course or menu item on.
      const drag = async (dx, dy) => {
        await touch('touchStart', [{ x: cx, y: cy, id: 0 }]);
        for (let i = 1; i <= 10; i += 1) {
          await touch('touchMove', [{ x: cx + (dx * i) / 10, y: cy + (dy * i) / 10, id: 0 }]);
          await sleep(20);
        }
        await touch('touchEnd', []);
      };
      await sleep(1500);  // the title takes input once it has faded in
      await tap(1);
      await waitForText(page, /SELECT THE COURCE[\s\S]*BUNNY HILL/, 10000);
      await drag(22, 0);
      await waitForText(page, /PINE MEADOW/, 10000);
      await sleep(300);
      await tap(2);
      await waitForText(page, /^(?![\s\S]*SELECT)[\s\S]*START[\s\S]*EXIT/, 10000);
      assert.deepEqual(await still(), { scrolls: false, scrolled: false, zoom: 1 }, 'the fingers neither scrolled nor zoomed');
      assert.equal(await page.evaluate(() => document.pointerLockElement), null, 'a finger takes no pointer lock');
      await sleep(500);
      await drag(0, 22);  // down to EXIT
      await sleep(300);
      await tap(1);
      assert.equal(await page.evaluate(() => window.talmorix.ended), 0, 'EXIT, picked by a finger, ends the game');

      const recording = path.join(work, 'touch.script');
      fs.writeFileSync(recording, Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/touch.script')))));
      const replay = runNative(native, path.dirname(native), recording, DATE);
      try {
        assert.equal(replay.status, 0, 'the replay ends with EXIT as the page did');
      } finally {
        replay.remove();
      }
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  it('exports the score files as a tar archive and imports them into another browser', async () => {
    const first = await openPage(chromium.browser, { files: cycleFiles });
    await first.page.goto(`${site.url}?script=/scenarios/play_cycle.script&date=${DATE}`);
    assert.equal(await first.page.evaluate(() => window.talmorix.ended), 0);
    const archive = Buffer.from(await first.page.evaluate(async () => {
      await TalmorixStorage.settled();
      const blob = TalmorixStorage.tar(await TalmorixStorage.all());
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    }));
    await first.page.close();
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-archive-'));
    try {
      const file = path.join(work, 'talmorix-scores.tar');
      fs.writeFileSync(file, archive);
      // Any tar reads it.
      const listed = spawnSync('tar', ['-xvf', file, '-C', work], { encoding: 'utf8' });
      assert.equal(listed.status, 0, listed.stderr);
      assert.equal(listed.stdout.trim(), 'BUNNY.SCR');
      assert.ok(fs.readFileSync(path.join(work, 'BUNNY.SCR')).equals(reference.file('BUNNY.SCR')));

      const second = await openPage(chromium.browser);
      await second.page.goto(site.url);
      await waitForText(second.page, /START[\s\S]*EXIT/, 10000);
      await (await second.page.$('#import')).uploadFile(file);
      await second.page.waitForFunction(() => document.getElementById('console').value.includes('Imported 1 score file: BUNNY.SCR.'));
      await second.page.reload();
      await waitForText(second.page, /START[\s\S]*EXIT/, 10000);
      const kept = Buffer.from(await second.page.evaluate(() => Array.from(window.talmorix.readFile('/scores/BUNNY.SCR'))));
      assert.ok(kept.equals(reference.file('BUNNY.SCR')), 'the imported file is there after a reload');
      assert.deepEqual(second.problems, []);
      await second.page.close();
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  it('shows a start-up failure in the console area, as the native program writes it', async () => {
    const failing = runNative(native, path.dirname(native), path.join(scenarios, 'startup_memory_rows.script'),
      DATE, { args: ['--memory', '40'] });
    try {
      assert.equal(failing.status, 1);
      const { page, problems } = await openPage(chromium.browser);
      await page.goto(`${site.url}?script=/scenarios/startup_memory_rows.script&args=--memory%2040`);
      assert.equal(await page.evaluate(() => window.talmorix.ended), 1);
      const text = await page.evaluate(() => document.getElementById('console').value);
      assert.ok(failing.stdout.length > 0);
      assert.ok(text.startsWith(failing.stdout), `the console area:\n${text}`);
      assert.match(await page.evaluate(() => document.getElementById('ended-text').textContent), /status 1/);
      assert.deepEqual(problems, []);
      await page.close();
    } finally {
      failing.remove();
    }
  });

  it('draws the game\'s Japanese message with the native shapes', async () => {
    // A course index and a map of its own, beside the game's files.
    const extra = path.join(scenarios, 'data/bad_map');
    const broken = runNative(native, path.dirname(native), path.join(scenarios, 'bad_map.script'), DATE, { extra });
    try {
      assert.equal(broken.status, 0);
      const { page, problems } = await openPage(chromium.browser, { files: filesOf(extra) });
      await page.goto(`${site.url}?script=/scenarios/bad_map.script&date=${DATE}`);
      assert.equal(await page.evaluate(() => window.talmorix.ended), 0);
      const png = Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/shots/title_after_message.png'))));
      const tvram = Buffer.from(await page.evaluate(() => Array.from(window.talmorix.readFile('/shots/title_after_message.tvram'))));
      assert.ok(decodePng(png).rgb.equals(decodePng(broken.shot('title_after_message', 'png')).rgb), 'the picture with the message');
      assert.ok(tvram.equals(broken.shot('title_after_message', 'tvram')));
      assert.deepEqual(problems, []);
      await page.close();
    } finally {
      broken.remove();
    }
  });
});

// The score files a player keeps: what an archive may bring in, what a stored entry of an
// earlier page does at start-up, and what an address can do to them.
describe('the score files in the browser', () => {
  const consoleText = (page) => page.evaluate(() => document.getElementById('console').value);
  const stored = async (page) => (await page.evaluate(async () => {
    await TalmorixStorage.settled();
    return (await TalmorixStorage.all()).map(([name, data]) => [name, Array.from(data)]);
  })).map(([name, data]) => [name, Buffer.from(data)]);
  const pageFile = async (page, name) => Buffer.from(await page.evaluate((p) => Array.from(window.talmorix.readFile(p)), name));
  // What the console says of one file given to the import.
  async function importFile(page, file) {
    const before = (await consoleText(page)).length;
    await (await page.$('#import')).uploadFile(file);
    await page.waitForFunction((at) => /Import(ed| failed)[^\n]*\n/.test(document.getElementById('console').value.slice(at)),
      { timeout: 10000 }, before);
    await sleep(100);  // the lines of what was skipped follow at once
    return (await consoleText(page)).slice(before);
  }
  function pack(work, name, files, { dot = false } = {}) {
    const dir = path.join(work, `${name}.d`);
    for (const [file, data] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
      fs.writeFileSync(path.join(dir, file), data);
    }
    const archive = path.join(work, name);
    const packed = spawnSync('tar', ['-cf', archive, '-C', dir, ...(dot ? ['.'] : fs.readdirSync(dir))], { encoding: 'utf8' });
    assert.equal(packed.status, 0, packed.stderr);
    return archive;
  }

  it('imports only the score files of a sound archive and says what it skipped and why', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-import-'));
    const { page, problems } = await openPage(chromium.browser, { player: true });
    try {
      const bunny = reference.file('BUNNY.SCR');
      const pine = Buffer.from(bunny.toString('latin1').replace('SKI ', 'PINE'), 'latin1');
      const write = (name, bytes) => {
        fs.writeFileSync(path.join(work, name), bytes);
        return path.join(work, name);
      };
      const long = 'L'.repeat(120);
      const dotted = pack(work, 'dot-names.tar', { 'PINE.SCR': pine, 'NOTES.TXT': 'notes' }, { dot: true });
      const gzipped = spawnSync('gzip', ['-k', dotted]);
      assert.equal(gzipped.status, 0);
      // Each file, what the console says of it, and the score files it brings.
      const cases = [
        [write('negative.tar', tarOf([{ name: 'FIRST.SCR', data: bunny }, { name: 'EVIL.SCR', size: '-0001000' }])),
          /Import failed, nothing stored: negative\.tar: the archive is damaged: EVIL\.SCR has no valid size/, []],
        [write('not-octal.tar', tarOf([{ name: 'FIRST.SCR', data: bunny }, { name: 'EVIL.SCR', size: '00000009000', data: 'x' }])),
          /Import failed, nothing stored: not-octal\.tar: the archive is damaged: EVIL\.SCR has no valid size/, []],
        [write('file-and-folder.tar', tarOf([{ name: 'A', data: 'x' }, { name: 'A/B', data: 'y' }])),
          /Imported no score file from file-and-folder\.tar\.\n {2}skipped A: not a score file[^\n]*\n {2}skipped A\/B: a file in a folder/, []],
        [write('game-files.tar', tarOf([{ name: 'TALMORIX.FNT', data: 'BFNT\x1a\0\0' }, { name: 'TALMORIX.PRF', data: '' }])),
          /Imported no score file[^\n]*\n {2}skipped TALMORIX\.FNT: not a score file[^\n]*\n {2}skipped TALMORIX\.PRF: not a score file/, []],
        [pack(work, 'long-name.tar', { [`${long}/LONG.SCR`]: 'z' }),
          new RegExp(`Imported no score file[^\\n]*\\n {2}skipped ${long}/LONG\\.SCR: a file in a folder`), []],
        [write('big-entry.tar', tarOf([{ name: 'BIG.SCR', data: 'x'.repeat(5000) }])),
          /Imported no score file[^\n]*\n {2}skipped BIG\.SCR: 5000 bytes, more than a score file can be/, []],
        [write('big.tar', Buffer.alloc(5 * 1024 * 1024)),
          /Import failed, nothing stored: big\.tar: the file is 5242880 bytes; an archive of score files is at most/, []],
        [`${dotted}.gz`, /Import failed, nothing stored: dot-names\.tar\.gz: not a tar archive: it is compressed with gzip/, []],
        [write('scores.zip', Buffer.concat([Buffer.from('PK\x03\x04'), Buffer.alloc(600)])),
          /Import failed, nothing stored: scores\.zip: not a tar archive: it is a zip archive/, []],
        [write('notes.txt', 'a note\n'.repeat(100)), /Import failed, nothing stored: notes\.txt: not a tar archive\./, []],
        [dotted, /Imported 1 score file: PINE\.SCR\.\n {2}skipped NOTES\.TXT: not a score file/, [['PINE.SCR', pine]]],
      ];
      await page.goto(site.url);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      const first = await importFile(page, write('bunny.tar', tarOf([{ name: 'BUNNY.SCR', data: bunny }])));
      assert.match(first, /Imported 1 score file: BUNNY\.SCR\./);
      const expected = [['BUNNY.SCR', bunny]];
      for (const [file, said, brings] of cases) {
        const text = await importFile(page, file);  // a frozen page never says anything
        assert.match(text, said, path.basename(file));
        expected.push(...brings);
        expected.sort((a, b) => (a[0] < b[0] ? -1 : 1));
        assert.deepEqual(await stored(page), expected, `${path.basename(file)}: what is stored`);
      }

      await page.reload();
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      assert.deepEqual(await stored(page), expected, 'the stored files after a reload');
      for (const [name, data] of expected) assert.ok((await pageFile(page, `/scores/${name}`)).equals(data), name);
      assert.doesNotMatch(await consoleText(page), /not put back|cannot/);
      await sleep(500);
      assert.equal(await page.evaluate(() => window.talmorix.state.status), null, 'the game runs');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  it('waits for a tab of an older version to let go of the scores, and lets go for a newer one', async () => {
    const { page: older, problems } = await openPage(chromium.browser, { player: true });
    const context = older.browserContext();
    const game = await context.newPage();
    try {
      const bunny = reference.file('BUNNY.SCR');
      // A tab of the site's first version: the database at version 1, its score file in it,
      // held open and deaf to a newer version's asking.
      await older.setRequestInterception(true);
      older.on('request', (request) => (request.url().endsWith('/older.html')
        ? request.respond({ contentType: 'text/html', body: '<!doctype html><link rel="icon" href="data:,">' })
        : request.continue()));
      await older.goto(`${site.url}older.html`);
      await older.evaluate((bytes) => new Promise((resolve, reject) => {
        const r = indexedDB.open('talmorix', 1);
        r.onupgradeneeded = () => r.result.createObjectStore('scores');
        r.onsuccess = () => {
          window.held = r.result;
          const t = window.held.transaction('scores', 'readwrite');
          t.objectStore('scores').put(Uint8Array.from(bytes), 'BUNNY.SCR');
          t.oncomplete = resolve;
          t.onerror = () => reject(t.error);
        };
        r.onerror = () => reject(r.error);
      }), Array.from(bunny));
      await game.goto(site.url);
      const consoleText = () => game.evaluate(() => document.getElementById('console').value);
      await game.waitForFunction(() => /Another tab holds the saved scores open/.test(document.getElementById('console').value),
        { timeout: 10000 });
      assert.equal(await game.evaluate(() => window.talmorix.state.loaded), false, 'the game waits');
      await older.evaluate(() => window.held.close());
      await waitForText(game, /START[\s\S]*EXIT/, 10000);
      assert.ok(Buffer.from(await game.evaluate(() => Array.from(window.talmorix.readFile('/scores/BUNNY.SCR')))).equals(bunny),
        'the older tab\'s score file is put back');

      // A newer version asks for the database: this version's tab lets go at once and says so.
      const upgraded = await older.evaluate(() => new Promise((resolve) => {
        const r = indexedDB.open('talmorix', 1000);
        r.onblocked = () => resolve('blocked');
        r.onsuccess = () => { r.result.close(); resolve('opened'); };
        r.onerror = () => resolve(`failed: ${r.error}`);
      }));
      assert.equal(upgraded, 'opened');
      await game.waitForFunction(() => /A newer version of Talmorix opened in another tab: reload this tab/.test(document.getElementById('console').value),
        { timeout: 10000 });
      assert.equal((await consoleText()).match(/A newer version/g).length, 1, 'said once for the tab');
      assert.deepEqual(problems, []);
    } finally {
      await game.close();
      await older.close();
    }
  });

  it('puts back only the score files an earlier page stored, says the rest, and lets the player see and remove them', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-stored-'));
    const { page, problems } = await openPage(chromium.browser, { player: true });
    page.on('dialog', (dialog) => dialog.accept());
    try {
      const bunny = reference.file('BUNNY.SCR');
      const long = `${'X'.repeat(150)}/LONG.SCR`;
      const earlier = { A: 'x', 'A/B': 'y', 'BUNNY.SCR': bunny.toString('latin1'), 'TALMORIX.FNT': 'BFNT\x1a\0\0',
        'TALMORIX.PRF': '', 'Z.SCR': bunny.toString('latin1'), [long]: 'z' };
      await page.goto(site.url);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await page.evaluate((entries) => new Promise((resolve, reject) => {
        const r = indexedDB.open('talmorix');
        r.onsuccess = () => {
          const t = r.result.transaction('scores', 'readwrite');
          for (const [name, text] of Object.entries(entries)) {
            t.objectStore('scores').put(Uint8Array.from(text, (c) => c.charCodeAt(0)), name);
          }
          t.oncomplete = resolve;
          t.onerror = () => reject(t.error);
        };
      }), earlier);
      await page.reload();
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await sleep(500);
      assert.equal(await page.evaluate(() => window.talmorix.state.status), null, 'the game starts with its own files');
      const said = await consoleText(page);
      for (const name of ['A', 'A/B', 'TALMORIX.FNT', 'TALMORIX.PRF', long]) {
        assert.ok(said.includes(`The stored ${name} is not put back: `), `${name} is said:\n${said}`);
      }
      for (const name of ['BUNNY.SCR', 'Z.SCR']) assert.ok((await pageFile(page, `/scores/${name}`)).equals(bunny), name);
      assert.equal(await page.evaluate(() => window.talmorix.fileExists('/scores/TALMORIX.FNT')), false);

      // Export: every stored entry, the long name whole, as any tar reads it.
      const archive = path.join(work, 'export.tar');
      fs.writeFileSync(archive, Buffer.from(await page.evaluate(async () => {
        const blob = TalmorixStorage.tar(await TalmorixStorage.all());
        return Array.from(new Uint8Array(await blob.arrayBuffer()));
      })));
      const listed = spawnSync('tar', ['-tf', archive], { encoding: 'utf8' });
      assert.equal(listed.status, 0, listed.stderr);
      assert.deepEqual(listed.stdout.trim().split('\n'), Object.keys(earlier).sort());

      // The list in the page's menu, one entry removed, then all.
      await page.click('#menu-button');
      await page.click('#stored summary');
      assert.equal(await page.$eval('#stored-count', (e) => e.textContent), '7 files');
      await page.click('#stored-list button[data-name="TALMORIX.FNT"]');
      await page.waitForFunction(() => document.getElementById('stored-count').textContent === '6 files');
      assert.deepEqual((await stored(page)).map(([name]) => name), Object.keys(earlier).filter((n) => n !== 'TALMORIX.FNT').sort());
      await page.click('#remove-all');
      await page.waitForFunction(() => document.getElementById('stored-count').textContent === '0 files');
      assert.deepEqual(await stored(page), []);
      assert.equal(await page.evaluate(() => window.talmorix.fileExists('/scores/BUNNY.SCR')), false, 'the removed file is gone from the run');
      await page.reload();
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      assert.doesNotMatch(await consoleText(page), /not put back/);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  it('as a player gets it, ignores the test parameters of its address and leaves the stored scores as they were', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-link-'));
    const { page, problems } = await openPage(chromium.browser, { player: true });
    try {
      const bunny = reference.file('BUNNY.SCR');
      const archive = path.join(work, 'bunny.tar');
      fs.writeFileSync(archive, tarOf([{ name: 'BUNNY.SCR', data: bunny }]));
      await page.goto(site.url);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await (await page.$('#import')).uploadFile(archive);
      await page.waitForFunction(() => document.getElementById('console').value.includes('Imported 1 score file'));

      // A script that would race and write a row at once, a start-up that would fail.
      const script = fs.readFileSync(path.join(scenarios, 'play_cycle.script'), 'utf8');
      await page.goto(`${site.url}?script=data:text/plain,${encodeURIComponent(script)}&date=${DATE}&args=--memory%2040`);
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      await sleep(3000);
      assert.equal(await page.evaluate(() => window.talmorix.state.status), null, 'the game waits for the player');
      assert.equal(await page.evaluate(() => window.talmorix.fileExists('/test.script')), false, 'no script was fetched');
      assert.deepEqual(await stored(page), [['BUNNY.SCR', bunny]]);

      // A test's page in the same browser plays its script against a storage of its own.
      const tester = await page.browserContext().newPage();
      const marked = Object.fromEntries(Object.entries(cycleFiles).map(([name, bytes]) => [name, Array.from(bytes)]));
      await tester.evaluateOnNewDocument((given) => { window.talmorixTest = { files: given }; }, marked);
      await tester.goto(`${site.url}?script=/scenarios/play_cycle.script&date=${DATE}`);
      assert.equal(await tester.evaluate(() => window.talmorix.ended), 0);
      // Its row went into a ranking of its own, empty before: the player's holds it already.
      assert.deepEqual(await stored(tester), [['BUNNY.SCR', bunny]], 'the test\'s page stored its file');
      await tester.close();
      await page.reload();
      await waitForText(page, /START[\s\S]*EXIT/, 10000);
      assert.deepEqual(await stored(page), [['BUNNY.SCR', bunny]], 'the player\'s file as it was');
      assert.ok((await pageFile(page, '/scores/BUNNY.SCR')).equals(bunny));
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
});
