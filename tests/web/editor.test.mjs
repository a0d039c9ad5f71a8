// The course editor in the installed Chromium: a course built by clicks from a blank one, the
// race view changing where an object was placed, the checker's findings on a flagged course
// (the same lines as talmorix-pack check-map prints) each taking the grid to its row, rows
// copied, pasted, inserted and deleted, the view's marker dragged and scrolled, the
// saved .MAP byte for byte what was edited and what the checker reads, a link that opens the
// same bytes in another browser profile, and undo and redo back and forth.
//
//   TALMORIX_SITE    the built site (default: build-web/site of this checkout)
//   TALMORIX_NATIVE  the native program (default: build/talmorix); its talmorix-pack is in
//                    tools/ beside it
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, openPage } from './support/browser.mjs';
import { serve } from './support/site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkout = path.resolve(here, '../..');
const siteDir = path.resolve(process.env.TALMORIX_SITE || path.join(checkout, 'build-web/site'));
const native = path.resolve(process.env.TALMORIX_NATIVE || path.join(checkout, 'build/talmorix'));
const pack = path.join(path.dirname(native), 'tools/talmorix-pack');
const fixtures = path.join(here, 'fixtures');

// The grid's measures (web/editor-grid.js).
const CELL_W = 16;
const CELL_H = 14;
const GUTTER = 48;

let site;
let chromium;

before(async () => {
  site = await serve(siteDir, fixtures);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await site?.close();
});

async function openEditor(browser, fragment = '') {
  const { page, problems } = await openPage(browser);
  // The grid and the view side by side, as on a desktop's screen.
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(`${site.url}editor.html${fragment}`);
  await page.waitForFunction(() => window.talmorixEditor?.ready === true, { timeout: 15000 });
  return { page, problems };
}

const mapBytes = (page) => page.evaluate(() => Array.from(window.talmorixEditor.mapBytes()));
const latin1 = (bytes) => Buffer.from(bytes).toString('latin1');

// A click on the grid's cell of a row in sight.
async function clickCell(page, row, column, button = 'left') {
  const box = await (await page.$('#grid')).boundingBox();
  const top = await page.evaluate(() => window.talmorixEditor.grid.top);
  await page.mouse.click(box.x + GUTTER + column * CELL_W + CELL_W / 2, box.y + (row - top) * CELL_H + CELL_H / 2, { button });
}

async function chooseKind(page, letter) {
  await page.click(`#kinds button[data-kind="${letter.charCodeAt(0) - 65}"]`);
}

// The preview's pixels once the picture asked for is drawn.
async function viewPixels(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.evaluate(() => Array.from(document.getElementById('view').getContext('2d').getImageData(0, 0, 640, 400).data));
}

// The pixels that differ between two pictures, as { x, y } boxes' bounds.
function changed(before, after) {
  let left = 640, right = -1, top = 400, bottom = -1;
  for (let i = 0; i < before.length; i += 4) {
    if (before[i] === after[i] && before[i + 1] === after[i + 1] && before[i + 2] === after[i + 2]) continue;
    const x = (i / 4) % 640, y = Math.floor(i / 4 / 640);
    left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
  }
  return right < 0 ? null : { left, right, top, bottom };
}

function blankCourse(title, rows) {
  return `${title}\r\n${`${' '.repeat(40)}\r\n`.repeat(rows)}`;
}

describe('the course editor', () => {
  it('builds a course by clicks from a blank one, shows it in the race view, and undoes and redoes it', async () => {
    const { page, problems } = await openEditor(chromium.browser);
    await page.$eval('#new-rows', (input) => { input.value = '20'; });
    await page.click('#new');
    const blank = latin1(await mapBytes(page));
    assert.equal(blank, blankCourse('NEW COURSE', 20));
    await page.$eval('#title', (input) => { input.value = ''; });
    await page.type('#title', 'first run~');  // small letters become capitals; '~' is refused
    assert.equal(await page.$eval('#title', (input) => input.value), 'FIRST RUN');

    // The view at row 12 shows rows 0..12, row 12 at the far end: a tree placed on row 10,
    // column 20 (x 320) stands two rows nearer, small in the middle of the picture.
    assert.equal(await page.evaluate(() => window.talmorixEditor.grid.viewRow), 12);
    const empty = await viewPixels(page);
    await chooseKind(page, 'Q');
    await clickCell(page, 10, 20);
    const withTree = await viewPixels(page);
    const box = changed(empty, withTree);
    assert.ok(box, 'the tree shows in the race view');
    assert.ok(box.left >= 300 && box.right <= 340 && box.top >= 150 && box.bottom <= 216, `the tree's pixels at ${JSON.stringify(box)}`);

    // A wall on rows 4 and 5, a C beside it by the keys, one erased with the right button.
    await chooseKind(page, 'A');
    await clickCell(page, 4, 3);
    await clickCell(page, 5, 3);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('c');
    await clickCell(page, 6, 30);
    await clickCell(page, 6, 30, 'right');
    const built = latin1(await mapBytes(page));
    const lines = built.split('\r\n');
    assert.equal(lines[0], 'FIRST RUN');
    assert.equal(lines[1 + 4], `${' '.repeat(3)}A${' '.repeat(36)}`);
    assert.equal(lines[1 + 5], `${' '.repeat(3)}AC${' '.repeat(35)}`);
    assert.equal(lines[1 + 6], ' '.repeat(40));
    assert.equal(lines[1 + 10], `${' '.repeat(20)}Q${' '.repeat(19)}`);
    assert.equal(lines.length, 1 + 20 + 1);

    // Undo back to the blank course step by step, then redo to the end.
    let steps = 0;
    while (await page.$eval('#undo', (b) => !b.disabled) && latin1(await mapBytes(page)) !== blank) {
      await page.click('#undo');
      steps += 1;
    }
    assert.equal(latin1(await mapBytes(page)), blank);
    assert.ok(steps >= 7, `${steps} steps back`);
    for (let i = 0; i < steps; i++) await page.keyboard.down('Control'), await page.keyboard.press('y'), await page.keyboard.up('Control');
    assert.equal(latin1(await mapBytes(page)), built);
    assert.equal(await page.$eval('#redo', (b) => b.disabled), true);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('copies, pastes, inserts and deletes rows, and moves the view with the marker', async () => {
    const { page, problems } = await openEditor(chromium.browser);
    await page.$eval('#new-rows', (input) => { input.value = '20'; });
    await page.click('#new');
    await chooseKind(page, 'Q');
    await clickCell(page, 4, 5);
    await clickCell(page, 5, 6);
    const box = await (await page.$('#grid')).boundingBox();
    const gutter = (row, options) => page.mouse.click(box.x + GUTTER / 2, box.y + row * CELL_H + CELL_H / 2, options);
    const rows = async () => latin1(await mapBytes(page)).split('\r\n').slice(1, -1);
    const [four, five] = (await rows()).slice(4, 6);
    await gutter(4);
    await page.keyboard.down('Shift');
    await gutter(5);
    await page.keyboard.up('Shift');
    const ctrl = async (key) => {
      await page.keyboard.down('Control');
      await page.keyboard.press(key);
      await page.keyboard.up('Control');
    };
    await ctrl('c');
    await gutter(10);
    await ctrl('v');
    let now = await rows();
    assert.equal(now.length, 22);
    assert.deepEqual(now.slice(10, 12), [four, five]);
    await page.keyboard.press('Insert');
    now = await rows();
    assert.equal(now.length, 23);
    assert.deepEqual(now.slice(10, 13), [' '.repeat(40), four, five]);
    await gutter(11);
    await ctrl('Delete');
    now = await rows();
    assert.equal(now.length, 22);
    assert.deepEqual(now.slice(10, 12), [' '.repeat(40), five]);

    // The marker (the margin's ▶ at row 12) dragged up to row 3: the view of row 3.
    await page.mouse.move(box.x + 6, box.y + 12 * CELL_H + CELL_H / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 6, box.y + 3 * CELL_H + CELL_H / 2, { steps: 4 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => window.talmorixEditor.grid.viewRow), 3);
    await page.waitForFunction(() => document.getElementById('view-row').value === '3');
    // Scrolling the grid by two rows takes the marker and the view along.
    await page.$eval('#grid-scroll', (scroll) => { scroll.scrollTop = 2 * 14; });
    await page.waitForFunction(() => document.getElementById('view-row').value === '5');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('lists what check-map says of a flagged course, each finding taking the grid to its row', async () => {
    const { page, problems } = await openEditor(chromium.browser);
    await (await page.$('#open-file')).uploadFile(path.join(fixtures, 'FLAGGED.MAP'));
    await page.waitForFunction(() => document.getElementById('file-name').textContent === 'FLAGGED.MAP');
    const shown = await page.$$eval('#findings li', (items) => items.map((li) => [li.textContent, Number(li.dataset.row)]));
    const checked = spawnSync(pack, ['check-map', 'FLAGGED.MAP'], { cwd: fixtures, encoding: 'utf8' });
    assert.equal(checked.status, 1);
    assert.deepEqual(shown.map(([text]) => text), checked.stderr.trim().split('\n'));
    // The unpassable row: the trees from wall to wall on row 9 (file line 11).
    assert.deepEqual(shown[1], ["FLAGGED.MAP:11: no gap of 24 units is left within reach of the rows before: the skier cannot get through", 9]);
    assert.deepEqual(shown[0][1], 3);
    // The course as the game read it is the file: nothing was changed on the way in.
    assert.equal(latin1(await mapBytes(page)), fs.readFileSync(path.join(fixtures, 'FLAGGED.MAP'), 'latin1'));

    await page.$eval('#grid-scroll', (scroll) => { scroll.scrollTop = 0; });
    await page.click('#findings li:nth-child(2)');
    assert.equal(await page.evaluate(() => window.talmorixEditor.grid.viewRow), 9);
    assert.equal(await page.$eval('#view-row', (o) => o.value), '9');
    // Clearing two trees of the row lets the skier through: that finding goes.
    await clickCell(page, 9, 20, 'right');
    assert.equal((await page.$$('#findings li')).length, 2, 'a gap of one column is too narrow');
    await clickCell(page, 9, 21, 'right');
    assert.deepEqual(await page.$$eval('#findings li', (items) => items.map((li) => li.dataset.row)), ['3']);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('saves the .MAP that was edited, which the checker reads and writes back unchanged, and links it to another profile', async () => {
    const { page, problems } = await openEditor(chromium.browser);
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-editor-'));
    try {
      await page.select('#shipped', 'BUNNY.MAP');
      await page.waitForFunction(() => document.getElementById('file-name').textContent === 'BUNNY.MAP');
      await chooseKind(page, 'R');
      await clickCell(page, 2, 7);
      const edited = Buffer.from(await mapBytes(page));
      const session = await page.createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
      await page.click('#save');
      const saved = path.join(downloads, 'BUNNY.MAP');
      for (let i = 0; i < 100 && !(fs.existsSync(saved) && fs.readdirSync(downloads).length === 1); i++) await new Promise((r) => setTimeout(r, 50));
      assert.deepEqual(fs.readFileSync(saved), edited);
      const written = path.join(downloads, 'WRITTEN.MAP');
      const checked = spawnSync(pack, ['check-map', saved, '--write', written], { encoding: 'utf8' });
      assert.equal(checked.status, 0, checked.stderr);
      assert.deepEqual(fs.readFileSync(written), edited);

      await page.click('#copy-link');
      await page.waitForFunction(() => document.getElementById('link-text').value !== '');
      const link = await page.$eval('#link-text', (input) => input.value);
      assert.match(link, /\/editor\.html#course=[A-Za-z0-9_-]+$/);
      const other = await launch();
      try {
        const { page: second, problems: secondProblems } = await openEditor(other.browser, link.slice(link.indexOf('#')));
        assert.deepEqual(Buffer.from(await mapBytes(second)), edited);
        assert.deepEqual(secondProblems, []);
      } finally {
        await other.close();
      }
      assert.deepEqual(problems, []);
    } finally {
      fs.rmSync(downloads, { recursive: true, force: true });
      await page.close();
    }
  });

  it('says so when a link is damaged, and refuses a file larger than a course can be', async () => {
    const { page } = await openEditor(chromium.browser, '#course=AAAA');
    assert.match(await page.$eval('#status', (s) => s.textContent), /link's course did not open/);
    const big = path.join(os.tmpdir(), `talmorix-editor-big-${process.pid}.MAP`);
    fs.writeFileSync(big, Buffer.alloc(300 * 1024, 0x41));
    try {
      await (await page.$('#open-file')).uploadFile(big);
      await page.waitForFunction(() => /at most/.test(document.getElementById('status').textContent));
      assert.equal(latin1(await mapBytes(page)), blankCourse('NEW COURSE', 100));
    } finally {
      fs.rmSync(big, { force: true });
      await page.close();
    }
  });
});
