// The player's own courses in the installed Chromium: a course ridden from the editor to the
// goal and a name on the grid, and back to the editor where it was; courses kept from the
// editor listed after the game's own in its course selection, each with a ranking of its own
// (two with one title too), as many as the choice and the selection's room let through; a
// course a link brought to a second profile, listed there with its own empty ranking while the
// visitor's stored rankings stay as they were. The selection is read from the game's text
// screen, course by course, as a script steps through it on the virtual clock.
//
//   TALMORIX_SITE    the built site (default: build-web/site of this checkout)
//   TALMORIX_NATIVE  the native program (default: build/talmorix), with the data files beside it
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import { launch, openPage } from './support/browser.mjs';
import { serve } from './support/site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkout = path.resolve(here, '../..');
const siteDir = path.resolve(process.env.TALMORIX_SITE || path.join(checkout, 'build-web/site'));
const native = path.resolve(process.env.TALMORIX_NATIVE || path.join(checkout, 'build/talmorix'));
const DATE = '2026-12-24';
const SELECTION = 16;

// A course of the test's own: blank rows a skier runs straight down to the goal, hands off;
// `tree` puts a tree at the far left of its first row, which makes another course.
function course(title, { rows = 30, tree = false } = {}) {
  const first = tree ? `Q${' '.repeat(39)}` : ' '.repeat(40);
  return Buffer.from(`${title}\r\n${first}\r\n${`${' '.repeat(40)}\r\n`.repeat(rows - 1)}`, 'latin1');
}
const nameOf = (bytes) => `C${crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 7).toUpperCase()}.MAP`;
const scoreOf = (map) => map.replace(/\.MAP$/, '.SCR');

// The game's own courses, as its index lists them: the titles the selection shows first.
function shippedTitles() {
  const index = fs.readFileSync(path.join(siteDir, 'TALMORIX.PRF'), 'latin1');
  return index.split(/\r?\n/).filter((line) => line && !line.startsWith(';'))
    .map((name) => ({ name, title: fs.readFileSync(path.join(siteDir, name), 'latin1').split('\r\n')[0] }));
}

// Title, START, then a shot of every place of the selection, one course (40 counts) apart.
const SELECTION_SCRIPT = ['wait 60', 'click left', 'wait 120',
  ...Array.from({ length: SELECTION + 1 }, (_, i) => [`shot sel${i}`, 'move 40 0', 'wait 4']).flat(),
  'key ESC', 'wait 100', 'key ESC', 'wait 100'].join('\n');

// The course at place `row` (0 for the first) raced hands-off to the goal, and SKI on the grid.
const raceScript = (row) => ['wait 60', 'click left', 'wait 120', `move ${40 * row} 0`, 'wait 4', 'shot sel',
  'click left', 'wait 900', 'shot ranking',
  'move 135 25', 'wait 4', 'click left', 'wait 10', 'move -80 0', 'wait 4', 'click left', 'wait 10',
  'move -20 0', 'wait 4', 'click left', 'wait 10', 'move 150 10', 'wait 4', 'click left', 'wait 20',
  'shot named', 'click left', 'wait 120', 'key ESC', 'wait 100'].join('\n');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const lines = (text) => text.split('\n');
const titleOf = (text) => lines(text)[5].trim();
const rankingOf = (text) => lines(text).slice(7, 20).join('\n');

let site, chromium, shipped, scoreBytes;

before(async () => {
  site = await serve(siteDir, here);
  chromium = await launch();
  shipped = shippedTitles();
  assert.ok(shipped.length < SELECTION - 2, 'the game\'s own courses leave room for the test\'s');
  // A score file with a run in it, as the game writes one: the native program on a course of
  // the test's own, raced to the goal.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-ride-'));
  try {
    const scores = path.join(work, 'scores');
    fs.mkdirSync(scores);
    fs.writeFileSync(path.join(scores, 'RIDE.MAP'), course('STRAIGHT RUN'));
    fs.writeFileSync(path.join(scores, 'TALMORIX.PRF'),
      Buffer.concat([fs.readFileSync(path.join(path.dirname(native), 'TALMORIX.PRF')), Buffer.from('RIDE.MAP\r\n')]));
    fs.writeFileSync(path.join(work, 'race.script'), raceScript(shipped.length));
    const run = spawnSync(native, ['--headless', '--script', path.join(work, 'race.script'), '--shots', work, '--date', DATE],
      { env: { ...process.env, TALMORIX_SCORES: scores }, encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    scoreBytes = fs.readFileSync(path.join(scores, 'RIDE.SCR'));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});

after(async () => {
  await chromium?.close();
  await site?.close();
});

async function openEditor(page, fragment = '') {
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(`${site.url}editor.html${fragment}`);
  await page.waitForFunction(() => window.talmorixEditor?.ready === true, { timeout: 15000 });
}

// A script played in the game page of this tab (its sessionStorage and database kept): the
// shots' text by name, once the program has ended.
async function play(page, script, names) {
  await page.goto(`${site.url}index.html?script=data:text/plain,${encodeURIComponent(script)}&date=${DATE}`);
  assert.equal(await page.evaluate(() => window.talmorix.ended), 0);
  return Object.fromEntries(await Promise.all(names.map(async (name) => [name,
    await page.evaluate((n) => new TextDecoder().decode(window.talmorix.readFile(`/shots/${n}.txt`)), name)])));
}

// The titles the selection shows, place by place, until its last course.
async function selectionOf(page) {
  const names = Array.from({ length: SELECTION + 1 }, (_, i) => `sel${i}`);
  const shots = await play(page, SELECTION_SCRIPT, names);
  const texts = names.map((name) => shots[name]);
  let count = texts.length;
  while (count > 1 && texts[count - 1] === texts[count - 2]) count -= 1;
  return { titles: texts.slice(0, count).map(titleOf), texts: texts.slice(0, count) };
}

const storedScores = (page) => page.evaluate(async () => {
  await TalmorixStorage.settled();
  return (await TalmorixStorage.all()).map(([name, data]) => [name, Array.from(data)]);
});

describe('the player\'s courses', () => {
  it('rides a course from the editor to the goal and a name on the grid, and comes back to the editor where it was', async () => {
    const { page, problems } = await openPage(chromium.browser);
    try {
      const map = course('STRAIGHT RUN');
      await openEditor(page);
      await page.evaluate((bytes) => window.talmorixEditor.open(new Uint8Array(bytes), 'RIDE.MAP'), Array.from(map));
      await page.evaluate(() => window.talmorixEditor.grid.showRow(20));
      const place = await page.evaluate(() => ({ top: window.talmorixEditor.grid.top, view: window.talmorixEditor.grid.viewRow }));
      assert.ok(place.top > 0, 'the grid is scrolled');

      await Promise.all([page.waitForNavigation(), page.click('#ride')]);
      assert.match(new URL(page.url()).pathname, /\/index\.html$/);
      assert.equal(new URL(page.url()).search, '', 'the course is not in the address');
      await page.waitForFunction(() => !document.getElementById('ride-back').hidden, { timeout: 15000 });
      assert.match(await page.$eval('#ride-back', (a) => a.textContent), new RegExp(`your course: ${shipped.length + 1} of the selection`));

      const shots = await play(page, raceScript(shipped.length), ['sel', 'ranking', 'named']);
      assert.equal(titleOf(shots.sel), 'STRAIGHT RUN');
      assert.match(shots.ranking, /SCORE RANKING TOP 10[\s\S]*STRAIGHT RUN/, 'the goal and the ranking');
      assert.match(shots.named, / 1st SKI {9}\d′\d\d″\d\d {2}12\/24\/26/, 'a name on the grid');
      const stored = await storedScores(page);
      assert.deepEqual(stored.map(([name]) => name), [scoreOf(nameOf(map))], 'the ranking is the course\'s own, and the index and map are not stored');

      await Promise.all([page.waitForNavigation(), page.click('#ride-back')]);
      await page.waitForFunction(() => window.talmorixEditor?.ready === true, { timeout: 15000 });
      assert.ok(Buffer.from(await page.evaluate(() => Array.from(window.talmorixEditor.mapBytes()))).equals(map), 'the same course');
      assert.deepEqual(await page.evaluate(() => ({ top: window.talmorixEditor.grid.top, view: window.talmorixEditor.grid.viewRow })), place,
        'the same rows in sight');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  it('lists kept courses after the game\'s own, each with its ranking, two of one title apart, as the choice and the room let', async () => {
    const twinA = course('TWIN'), twinB = course('TWIN', { tree: true }), third = course('THIRD');
    assert.notEqual(nameOf(twinA), nameOf(twinB));
    // A run on the first twin, in its score file beside the game's files.
    const { page, problems } = await openPage(chromium.browser, { files: { [scoreOf(nameOf(twinA))]: scoreBytes } });
    try {
      await openEditor(page);
      for (const bytes of [twinA, twinB, third]) {
        await page.evaluate((b) => window.talmorixEditor.open(new Uint8Array(b), 'COURSE.MAP'), Array.from(bytes));
        await page.click('#keep');
        await page.waitForFunction(() => /^Kept as C[0-9A-F]{7}\.MAP/.test(document.getElementById('status').textContent));
      }

      const all = await selectionOf(page);
      assert.deepEqual(all.titles, [...shipped.map((s) => s.title), 'TWIN', 'TWIN', 'THIRD']);
      const [a, b, c] = all.texts.slice(shipped.length);
      assert.match(rankingOf(a), / 1st SKI /, 'the first twin shows its own run');
      assert.doesNotMatch(rankingOf(b), /SKI/, 'the second twin has a ranking of its own');
      assert.equal(rankingOf(b), rankingOf(c), 'an empty ranking, as any new course has');

      // The menu's choice: the second twin taken out of the selection.
      await page.click('#menu-button');
      await page.click('#courses summary');
      await page.click(`#course-list input[data-course="${nameOf(twinB)}"]`);
      await page.waitForFunction((name) => TalmorixCourses.current().listed.every((c) => c.name !== name), {}, nameOf(twinB));
      assert.deepEqual((await selectionOf(page)).titles, [...shipped.map((s) => s.title), 'TWIN', 'THIRD']);

      // More courses than the selection has room for: the first that do not fit stay out.
      const room = SELECTION - shipped.length;
      const extra = Array.from({ length: room }, (_, i) => course(`EXTRA ${i}`));
      const kept = await page.evaluate(async (maps) => {
        const out = [];
        for (const bytes of maps) out.push((await TalmorixCourses.keep(new Uint8Array(bytes))).chosen);
        return out;
      }, extra.map((bytes) => Array.from(bytes)));
      assert.deepEqual(kept, extra.map((_, i) => i < room - 2), 'chosen while there is room');
      await page.reload();
      await page.waitForFunction(() => TalmorixCourses.current() !== null);
      assert.equal(await page.$$eval('#course-list input:disabled', (boxes) => boxes.length), 3, 'no room for the other three');
      assert.match(await page.$eval('#course-list', (list) => list.textContent), new RegExp(`up to ${room} of yours`));
      const full = await selectionOf(page);
      assert.deepEqual(full.titles, [...shipped.map((s) => s.title), 'TWIN', 'THIRD',
        ...Array.from({ length: room - 2 }, (_, i) => `EXTRA ${i}`)]);

      // The store's bounds: a map larger than the game's largest, and a course past the count.
      const refused = await page.evaluate(async () => {
        const why = async (bytes) => TalmorixCourses.keep(bytes).then(() => 'kept', (error) => error.message);
        const large = await why(new Uint8Array(TalmorixCourses.MAP_MAX + 1).fill(0x20));
        const count = (await TalmorixCourses.all()).length;
        for (let i = count; i < TalmorixCourses.COURSES_MAX; i += 1) await TalmorixCourses.keep(new TextEncoder().encode(`MANY ${i}\r\n`));
        return { large, many: await why(new TextEncoder().encode('ONE TOO MANY\r\n')), count: (await TalmorixCourses.all()).length };
      });
      assert.match(refused.large, /at most 262144/);
      assert.match(refused.many, /keeps 64 courses/);
      assert.equal(refused.count, 64);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  it('lists a linked course in a second profile with its own empty ranking, the visitor\'s rankings unchanged', async () => {
    // A course with the title of the game's first course, whose ranking the visitor holds.
    const first = shipped[0];
    const map = course(first.title);
    const payload = zlib.deflateRawSync(map).toString('base64url');
    const { page, problems } = await openPage(chromium.browser);
    try {
      // The visitor's ranking, stored by a page of before the player's courses: the database
      // at its first version, which holds the score files alone.
      await page.goto(`${site.url}editor.html`);  // which opens the database only to keep a course
      await page.evaluate((name, bytes) => new Promise((resolve, reject) => {
        const r = indexedDB.open('talmorix-test', 1);
        r.onupgradeneeded = () => r.result.createObjectStore('scores');
        r.onsuccess = () => {
          const t = r.result.transaction('scores', 'readwrite');
          t.objectStore('scores').put(new Uint8Array(bytes), name);
          t.oncomplete = () => { r.result.close(); resolve(); };
          t.onerror = () => reject(t.error);
        };
        r.onerror = () => reject(r.error);
      }), scoreOf(first.name), Array.from(scoreBytes));

      await page.goto(`${site.url}index.html#course=${payload}`);
      await page.waitForFunction(() => window.talmorixEditor?.ready === true, { timeout: 15000 });
      assert.match(page.url(), /\/editor\.html#course=/, 'the link opens in the editor');
      assert.ok(Buffer.from(await page.evaluate(() => Array.from(window.talmorixEditor.mapBytes()))).equals(map));
      await Promise.all([page.waitForNavigation(), page.click('#ride')]);

      const { titles, texts } = await selectionOf(page);
      assert.deepEqual(titles, [...shipped.map((s) => s.title), first.title]);
      assert.match(rankingOf(texts[0]), / 1st SKI /, 'the visitor\'s own ranking of the game\'s course');
      assert.doesNotMatch(rankingOf(texts[shipped.length]), /SKI/, 'the linked course\'s ranking is its own');
      assert.equal(rankingOf(texts[shipped.length]), rankingOf(texts[1]), 'and empty');
      assert.deepEqual(await storedScores(page), [[scoreOf(first.name), Array.from(scoreBytes)]], 'the stored rankings are unchanged');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
});
