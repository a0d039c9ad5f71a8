// The native program's headless run of a script in a fresh game directory, as the scenario
// runner makes one: its status, its shots and its game directory afterwards.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// `extra`: a folder whose files join the game directory; `args`: more host options.
export function runNative(talmorix, dataDir, script, date, { extra = null, args = [] } = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-native-'));
  const game = path.join(work, 'game');
  const shots = path.join(work, 'shots');
  fs.mkdirSync(game);
  for (const name of fs.readdirSync(dataDir)) {
    if (/^TALMORIX\.(FNT|C64|PRF)$|\.MAP$/.test(name)) fs.copyFileSync(path.join(dataDir, name), path.join(game, name));
  }
  if (extra) {
    for (const name of fs.readdirSync(extra)) fs.copyFileSync(path.join(extra, name), path.join(game, name));
  }
  const env = { ...process.env };
  delete env.TALMORIX_SCORES;
  const run = spawnSync(talmorix, ['--headless', '--data', game, '--script', script, '--shots', shots,
    '--date', date, ...args], { env, encoding: 'utf8' });
  return {
    status: run.status,
    stdout: run.stdout,
    shot: (name, ext) => fs.readFileSync(path.join(shots, `${name}.${ext}`)),
    file: (name) => fs.readFileSync(path.join(game, name)),
    remove: () => fs.rmSync(work, { recursive: true, force: true }),
  };
}
