// The built site served on the loopback, with the scenario scripts under /scenarios/, as
// `python3 -m http.server` would serve the site alone (with each file's length).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.script': 'text/plain',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

export async function serve(siteDir, scenarioDir) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let root = siteDir;
    let name = decodeURIComponent(url.pathname);
    if (name.startsWith('/scenarios/')) {
      root = scenarioDir;
      name = name.slice('/scenarios'.length);
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Content-Length': fs.statSync(file).size });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    // Gone at once, the browser's open connections too: as a network that went away.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}
