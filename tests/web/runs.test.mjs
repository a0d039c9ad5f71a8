// Runs in the page: a recording watched from a file (the menu's button, a drop) or a link, at
// 8x to its end, paused and stepped a retrace at a time; a link watched in a browser of its
// own leaves the visitor's stored files as they were; a damaged link and a run whose course
// differs are said; the keeper's hooks store and remove a kept run, and the list's link
// carries the run's bytes.
//
//   TALMORIX_SITE  the built site (default: build-web/site of this checkout)
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

import os from 'node:os';
import { launch, openPage } from './support/browser.mjs';
import { verifyNative } from './support/native.mjs';
import { serve } from './support/site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkout = path.resolve(here, '../..');
const siteDir = path.resolve(process.env.TALMORIX_SITE || path.join(checkout, 'build-web/site'));
const native = path.resolve(process.env.TALMORIX_NATIVE || path.join(checkout, 'build/talmorix'));
const recordingPath = path.join(checkout, 'bench/data/bunny.recording');
const recording = fs.readFileSync(recordingPath);
// What the recording says of itself: its length in retraces and its race's time.
const RETRACES = Number(/^#: end 0 (\d+)$/m.exec(recording.toString('latin1'))[1]);
const CLAIM = /^#: race finished BUNNY\.MAP (\d:\d\d\.\d\d) 1 /m.exec(recording.toString('latin1'))[1];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The file of a link, read by zlib rather than by the page.
function linkBytes(address) {
  const payload = address.slice(address.indexOf('#run=') + 5);
  return zlib.inflateRawSync(Buffer.from(payload, 'base64url'));
}

// The page's stored files, both stores, as plain arrays: what a visitor has.
function dumpStores(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('talmorix-test');
    r.onerror = () => reject(r.error);
    r.onsuccess = () => {
      const database = r.result;
      const names = [...database.objectStoreNames].sort();
      const t = database.transaction(names, 'readonly');
      const out = {};
      for (const name of names) {
        const cursor = t.objectStore(name).openCursor();
        out[name] = [];
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) return;
          const value = c.value instanceof Uint8Array ? Array.from(c.value) : { ...c.value, bytes: Array.from(c.value.bytes) };
          out[name].push([c.key, value]);
          c.continue();
        };
      }
      t.oncomplete = () => {
        database.close();
        resolve(out);
      };
    };
  }));
}

const loaded = (page) => page.waitForFunction(() => window.talmorix && window.talmorix.state.loaded, { timeout: 20000 });
const watchState = (page) => page.evaluate(() => ({ ...window.talmorix.watch, bytes: null, heading: null }));
async function retraceShown(page) {
  await sleep(100);  // the line is written at the next animation frame
  const text = await page.$eval('#watch-at', (e) => e.textContent);
  return Number(/retrace (\d+)/.exec(text)[1]);
}

let site, chromium;

before(async () => {
  site = await serve(siteDir, path.join(checkout, 'tests/scenarios'));
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await site?.close();
});

describe('runs in the page', () => {
  let address = null;

  it('watches a recording opened by the button or dropped, paused, stepped and at 8x to its end', async () => {
    const { page, problems } = await openPage(chromium.browser);
    await page.goto(site.url);
    await loaded(page);
    await (await page.$('#watch-file')).uploadFile(recordingPath);
    await page.waitForFunction(() => location.hash.startsWith('#run='));
    address = await page.evaluate(() => location.href);
    assert.ok(linkBytes(address).equals(recording), 'the button\'s file is the one watched');

    await page.goto(site.url);
    await loaded(page);
    await page.evaluate((bytes) => {
      const files = new DataTransfer();
      files.items.add(new File([new Uint8Array(bytes)], 'bunny.recording'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    }, Array.from(recording));
    await page.waitForFunction(() => location.hash.startsWith('#run='));
    assert.equal(await page.evaluate(() => location.href), address, 'a dropped file is watched as the button\'s');
    await loaded(page);
    assert.ok(await page.$eval('#watch', (e) => !e.hidden), 'the watch view is shown');

    // Paused, the machine stands still; each step is one retrace.
    await page.waitForFunction(() => window.talmorix.watch.retrace > 30);
    await page.keyboard.press('Space');
    const held = await retraceShown(page);
    await sleep(300);
    assert.equal(await retraceShown(page), held, 'a paused run stands still');
    for (let i = 0; i < 3; i += 1) {
      await page.click('#watch-step');
      await sleep(60);
    }
    assert.equal(await retraceShown(page), held + 3, 'three steps are three retraces');
    assert.match(await page.$eval('#watch-at', (e) => e.textContent), /paused/);

    const started = Date.now();
    await page.click('#watch-speed-8');
    assert.equal(await page.evaluate(() => window.talmorix.ended), 0);
    const seconds = (Date.now() - started) / 1000;
    const left = (RETRACES - held - 3) / 56.42;
    assert.ok(seconds < left / 3, `8x: ${seconds.toFixed(1)} s for ${left.toFixed(1)} s of the run`);
    assert.equal(await retraceShown(page), RETRACES, 'the run played to its last retrace');
    const end = await page.$eval('#ended-text', (e) => e.textContent);
    assert.match(end, /The run has ended/);
    assert.ok(end.includes(CLAIM), `the claim's time is shown: ${end}`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('watches a link as a guest in a browser of its own, leaving the visitor\'s scores and runs as they were', async () => {
    assert.ok(address, 'the link of the first test');
    const other = await launch();
    try {
      const { page, problems } = await openPage(other.browser);
      await page.goto(site.url);
      await loaded(page);
      // The visitor's own score file and kept run.
      await page.evaluate(async () => {
        Module.FS.writeFile('/runs/MINE.recording', new TextEncoder().encode('#: recording 1 =mine\n'));
        await Module.talmorixRunKept('MINE.recording');
        Module.FS.writeFile('/scores/.talmorix-new', new TextEncoder().encode('A SCORE\r\n'));
        Module.FS.rename('/scores/.talmorix-new', '/scores/BUNNY.SCR');
        await TalmorixStorage.settled();
      });
      const before = await dumpStores(page);
      assert.equal(before.scores.length, 1);
      assert.equal(before.runs.length, 1);

      await page.goto('about:blank');
      await page.goto(address);
      await loaded(page);
      await page.click('#watch-speed-8');
      assert.equal(await page.evaluate(() => window.talmorix.ended), 0);
      assert.ok((await page.$eval('#ended-text', (e) => e.textContent)).includes(CLAIM));
      assert.deepEqual(await page.evaluate(() => [window.talmorix.fileExists('/scores/BUNNY.SCR'), window.talmorix.fileExists('/runs/MINE.recording')]),
        [false, false], 'the watch reads nothing of the visitor\'s');
      assert.deepEqual(await dumpStores(page), before, 'the visitor\'s stores are untouched');
      assert.deepEqual(problems, []);
      await page.close();
    } finally {
      await other.close();
    }
  });

  it('says a damaged link and a run whose course differs, and plays neither', async () => {
    const { page } = await openPage(chromium.browser);
    const payload = address.slice(address.indexOf('#run=') + 5);
    await page.goto(`${site.url}#run=${payload.slice(0, payload.length - 40)}`);
    await page.waitForFunction(() => !document.getElementById('failure').hidden);
    assert.match(await page.$eval('#failure-text', (e) => e.textContent), /cannot be watched: the link is damaged/);
    assert.equal(await page.evaluate(() => Module.calledRun === true), false, 'nothing plays');

    // The same run where the course's digest is another.
    const changed = recording.toString('latin1').replace(/(#: file BUNNY\.MAP )([0-9a-f])/, (_, head, digit) => head + (digit === '0' ? '1' : '0'));
    const other = `${site.url}#run=${zlib.deflateRawSync(Buffer.from(changed, 'latin1')).toString('base64url')}`;
    await page.goto('about:blank');
    await page.goto(other);
    assert.equal(await page.evaluate(() => window.talmorix.ended), 2);
    assert.match(await page.$eval('#ended-text', (e) => e.textContent), /cannot be watched: BUNNY\.MAP differs from the one the run read/);
    assert.equal(await page.evaluate(() => window.talmorix.watch.retrace), 0, 'nothing played');
    await page.close();
  });

  it('keeps a run the keeper wrote over a reload, lists it, links it, removes it; the scores of an older store stay', async () => {
    const { page, problems } = await openPage(chromium.browser);
    // A store of the first version, with a score file, before the page opens it.
    await page.goto(`${site.url}talmorix.webmanifest`);
    await page.evaluate(() => new Promise((resolve, reject) => {
      const r = indexedDB.open('talmorix-test', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('scores');
      r.onerror = () => reject(r.error);
      r.onsuccess = () => {
        const t = r.result.transaction('scores', 'readwrite');
        t.objectStore('scores').put(new TextEncoder().encode('OLD SCORE\r\n'), 'BUNNY.SCR');
        t.oncomplete = () => { r.result.close(); resolve(); };
      };
    }));
    await page.goto(site.url);
    await loaded(page);
    assert.equal(await page.evaluate(() => new TextDecoder().decode(window.talmorix.readFile('/scores/BUNNY.SCR'))), 'OLD SCORE\r\n',
      'the score of the older store is put back');

    const name = 'BUNNY-01.recording';
    assert.equal(await page.evaluate(async (bytes, name) => {
      Module.FS.writeFile(`/runs/${name}`, new Uint8Array(bytes));
      return Module.talmorixRunKept(name);
    }, Array.from(recording), name), true);
    assert.ok(await page.$eval('#kept', (e) => !e.hidden), 'the kept run is offered');
    await page.reload();
    await loaded(page);
    await page.waitForFunction(() => document.querySelectorAll('#runs-list li').length === 1);
    assert.ok(Buffer.from(await page.evaluate((n) => Array.from(window.talmorix.readFile(`/runs/${n}`)), name)).equals(recording),
      'the kept run is put back into /runs');
    assert.ok((await page.$eval('#runs-list li', (e) => e.textContent)).includes(`BUNNY HILL ${CLAIM} 1st 12/24/26`));

    await page.click('#menu-button');
    await page.evaluate(() => { document.getElementById('runs').open = true; });
    await page.click('#runs-list button[data-action="link"]');
    await page.waitForFunction(() => document.getElementById('share-link').value.includes('#run='));
    const link = await page.$eval('#share-link', (e) => e.value);
    assert.ok(linkBytes(link).equals(recording), 'the list\'s link carries the run\'s bytes');
    assert.ok(link.startsWith(site.url), 'a link to this site');

    // The longest shipped course's run makes a link well under 16 KB.
    const descent = fs.readFileSync(path.join(checkout, 'bench/data/descent.recording'));
    const long = await page.evaluate(async (bytes) => TalmorixLink.address('run', new Uint8Array(bytes)), Array.from(descent));
    assert.ok(long.length < 16 * 1024, `the DESCENT run's link is ${long.length} characters`);
    assert.ok(linkBytes(long).equals(descent));

    await page.evaluate((n) => Module.talmorixRunRemoved(n), name);
    assert.deepEqual((await dumpStores(page)).runs, [], 'the pruned run is gone');
    await page.waitForFunction(() => document.querySelectorAll('#runs-list li').length === 0);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('keeps a race played on the page, offers its link and watches it from the list', async () => {
    // The recording's input as a plain script beside the page's own (a player who keeps
    // still), on the page's steady clock, into the page's own kept runs.
    const input = recording.toString('latin1').split('\n').filter((line) => !line.startsWith('#:')).join('\n');
    const { page, problems } = await openPage(chromium.browser, { files: { 'PLAY.SCR': Buffer.from(input, 'latin1') } });
    await page.goto(`${site.url}?date=2026-12-24&args=--script%20/scores/PLAY.SCR%20--keep-runs%20/runs`);
    await page.waitForFunction(() => !document.getElementById('kept').hidden, { timeout: 60000 });
    assert.ok((await page.$eval('#kept-text', (e) => e.textContent)).includes(`BUNNY HILL ${CLAIM} 1st`));
    const kept = await page.evaluate(async () => (await TalmorixRuns.all()).map(([name, { bytes }]) => [name, Array.from(bytes)]));
    assert.equal(kept.length, 1, 'the race is kept in the browser');
    // The page's own game files are named by their digests; only the player's travel.
    const carried = [...Buffer.from(kept[0][1]).toString('latin1').matchAll(/^#: carry (\S+)/gm)].map((m) => m[1]);
    assert.ok(carried.every((name) => name.endsWith('.SCR')), `the kept run carries ${carried.join(', ')}`);
    assert.ok(kept[0][1].length < 20000, `the kept run is ${kept[0][1].length} bytes`);
    // It proves itself natively on a fresh game directory, with the time the page showed.
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-kept-')), 'kept.recording');
    fs.writeFileSync(file, Buffer.from(kept[0][1]));
    const proof = verifyNative(native, path.dirname(native), file);
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
    assert.equal(proof.status, 0, proof.stdout + proof.stderr);
    const shown = CLAIM.replace(':', '\u2032').replace('.', '\u2033');  // 0′17″10, as rankings show it
    assert.ok(proof.stdout.includes(`BUNNY.MAP BUNNY HILL ${shown} 1st`) && proof.stdout.trim().endsWith(' verified'), proof.stdout);
    await page.click('#kept-copy');
    await page.waitForFunction(() => document.getElementById('share-link').value.includes('#run='));
    assert.ok(linkBytes(await page.$eval('#share-link', (e) => e.value)).equals(Buffer.from(kept[0][1])),
      'the offered link carries the kept run');

    await page.click('#menu-button');
    await page.evaluate(() => { document.getElementById('runs').open = true; });
    await page.click('#runs-list button[data-action="watch"]');
    await page.waitForFunction(() => location.hash.startsWith('#run='));
    await loaded(page);
    await page.click('#watch-speed-8');
    // A kept run is the game's recording cut after its race: it ends as its `#: end` says.
    const [, status, retraces] = /^#: end (\d+) (\d+)$/m.exec(Buffer.from(kept[0][1]).toString('latin1'));
    assert.equal(await page.evaluate(() => window.talmorix.ended), Number(status));
    assert.equal(await retraceShown(page), Number(retraces), 'the kept run plays to its last retrace');
    assert.ok((await page.$eval('#ended-text', (e) => e.textContent)).includes(CLAIM), 'the kept run replays to its claim');
    assert.deepEqual(problems, []);
    await page.close();
  });
});
