// The installed Chromium, headless, in a fresh profile: TALMORIX_CHROMIUM names it, otherwise
// the first of the usual names on PATH. No browser is ever downloaded.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export function findChromium() {
  if (process.env.TALMORIX_CHROMIUM) return process.env.TALMORIX_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no Chromium on PATH (apt-get install chromium, or set TALMORIX_CHROMIUM)');
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--window-size=800,600'];
  // The sandbox cannot start as the superuser.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Chromium asks a page that names no icon (a file of the site opened as it is, such as the
// manifest) for /favicon.ico, whenever it gets round to it; the site has none. That 404 is
// the browser's own asking, not the page's.
function askedForFavicon(message) {
  try {
    return new URL(message.location()?.url ?? '').pathname === '/favicon.ico';
  } catch {
    return false;
  }
}

// A page of a fresh browser context (storage of its own, nothing from an earlier test) that
// keeps what its console and its scripts reported. It is marked as a test's page before its
// scripts run, so that it takes the address's test parameters (and keeps its score files
// apart from a player's); `files` ({ name: bytes }) join the game's files for each run.
// `player`: the page as a player gets it, unmarked.
export async function openPage(browser, { player = false, files = {} } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (!player) {
    const marked = Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, Array.from(bytes)]));
    await page.evaluateOnNewDocument((given) => { window.talmorixTest = { files: given }; }, marked);
  }
  page.once('close', () => context.close().catch(() => {}));
  await page.setViewport({ width: 800, height: 600 });
  const problems = [];
  page.on('console', (message) => {
    if (message.type() !== 'error' || askedForFavicon(message)) return;
    problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request: ${request.url()}`));
  return { page, problems };
}
