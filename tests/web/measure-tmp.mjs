import fs from 'node:fs';
import { launch, openPage } from '/work/wt/page/tests/web/support/browser.mjs';
import { serve } from '/work/wt/page/tests/web/support/site.mjs';
const site = await serve('/work/wt/page/build-web/site', '/tmp');
const c = await launch();
const { page } = await openPage(c.browser);
await page.goto(site.url);
await page.waitForFunction(() => window.TalmorixLink);
for (const n of ['bunny','meadow','slalom','canyon','forest','descent']) {
  const b = fs.readFileSync(`/work/wt/page/bench/data/${n}.recording`);
  const r = await page.evaluate(async (bytes) => { const a = await TalmorixLink.address('run', new Uint8Array(bytes)); return [a.length, a.length - a.indexOf('#run=') - 5]; }, Array.from(b));
  console.log(n, b.length, 'address', r[0], 'payload', r[1], 'origin', site.url.length);
}
await c.close(); await site.close();
