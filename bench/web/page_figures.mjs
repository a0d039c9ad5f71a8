// The page in the installed Chromium, measured: its weight (every byte it fetches, none
// compressed), the time from navigation to the first frame of the complete title (the native
// program's title picture) and to the page's first frame (its picture at power-on: the
// page's own share; the program's start-up then takes its retraces on the machine's clock,
// as in the window), and the processor time of all the browser's processes while the title
// waits: in its first minute, while the page listens for gamepads, and after it. Prints one
// line of figures for bench/web_bench.cpp.
//
//   node page_figures.mjs SITE_DIR TALMORIX_NATIVE
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const support = path.join(here, '../../tests/web/support');
const { launch, openPage } = await import(path.join(support, 'browser.mjs'));
const { decodePng } = await import(path.join(support, 'png.mjs'));
const { serve } = await import(path.join(support, 'site.mjs'));

const [siteDir, native] = process.argv.slice(2).map((p) => path.resolve(p));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};

// The complete title as the native program shows it (the play cycle's first shot).
function titleHash() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-figures-'));
  const game = path.join(work, 'game');
  fs.mkdirSync(game);
  for (const name of fs.readdirSync(path.dirname(native))) {
    if (/^TALMORIX\.(FNT|C64|PRF)$|\.MAP$/.test(name)) fs.copyFileSync(path.join(path.dirname(native), name), path.join(game, name));
  }
  fs.writeFileSync(path.join(work, 'title.script'), 'wait 60\nshot title\nquit\n');
  const run = spawnSync(native, ['--headless', '--data', game, '--script',
    path.join(work, 'title.script'), '--shots', work], { stdio: 'ignore' });
  if (run.status !== 3) throw new Error(`the native run ended with ${run.status}`);  // switched off
  const { rgb } = decodePng(fs.readFileSync(path.join(work, 'title.png')));
  fs.rmSync(work, { recursive: true, force: true });
  let h = 2166136261;
  for (const byte of rgb) h = Math.imul(h ^ byte, 16777619);
  return h >>> 0;
}

async function watchedPage(browser) {
  const opened = await openPage(browser);
  await opened.page.evaluateOnNewDocument(() => {
    window.talmorixFrames = [];
    window.talmorixFrameWatch = (rgba, time) => {
      let h = 2166136261;
      for (let i = 0; i < rgba.length; i += 1) if ((i & 3) !== 3) h = Math.imul(h ^ rgba[i], 16777619);
      window.talmorixFrames.push([h >>> 0, time]);
    };
  });
  return opened;
}

// When the first frame of the complete title showed, and when the page's first frame did:
// the picture that the page takes at power-on, before the program runs.
async function timeToTitle(page, title) {
  for (let tries = 0; tries < 200; tries += 1) {
    const frames = await page.evaluate(() => window.talmorixFrames);
    const found = frames.find(([hash]) => hash === title);
    if (found) return { title: found[1], powerOn: frames[0][1] };
    await sleep(50);
  }
  throw new Error('the title never showed');
}

// Processor time (user and system) of a process and all its descendants, in seconds.
function treeSeconds(root) {
  const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  const parents = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, seconds] of times) {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
      if (p === root) {
        total += seconds;
        break;
      }
    }
  }
  return total;
}

const title = titleHash();
const site = await serve(siteDir, siteDir);
const chromium = await launch();
try {
  // Weight, and the first title frame of five fresh loads.
  let weight = 0;
  const times = [], powerOns = [];
  for (let run = 0; run < 5; run += 1) {
    const { page } = await watchedPage(chromium.browser);
    let bytes = 0;
    page.on('response', (response) => {
      response.buffer().then((body) => { bytes += body.length; }, () => {});
    });
    await page.goto(site.url);
    const shown = await timeToTitle(page, title);
    times.push(shown.title);
    powerOns.push(shown.powerOn);
    await sleep(200);
    weight = Math.max(weight, bytes);
    await page.close();
  }

  // The title waiting: ten seconds of the browser's processor time, after it settled, while
  // the page still listens for gamepads (the first minute after the last input), and ten
  // seconds once it has stopped.
  const { page } = await watchedPage(chromium.browser);
  const loaded = Date.now();
  await page.goto(site.url);
  await timeToTitle(page, title);
  await sleep(2000);
  const pid = chromium.browser.process().pid;
  const cpuOver = async (ms) => {
    const before = treeSeconds(pid);
    const started = Date.now();
    await sleep(ms);
    return (treeSeconds(pid) - before) / ((Date.now() - started) / 1000);
  };
  const listening = await cpuOver(10000);
  await sleep(Math.max(0, loaded + 62000 - Date.now()));
  const still = await cpuOver(10000);
  await page.close();

  console.log(`page_KB ${(weight / 1024).toFixed(1)} first_title_ms ${median(times).toFixed(1)} ` +
    `power_on_ms ${median(powerOns).toFixed(1)} ` +
    `title_cpu_pct ${(listening * 100).toFixed(2)} title_after_a_minute_cpu_pct ${(still * 100).toFixed(2)}`);
} finally {
  await chromium.close();
  await site.close();
}
