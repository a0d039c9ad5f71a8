// The native program's headless run of a script in a fresh game directory, as the scenario
// runner makes one: its status, its shots and its game directory afterwards.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// A fresh game directory of the game's data files (and those of `extra`, a folder).
function gameDirectory(dataDir, extra) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'talmorix-native-'));
  const game = path.join(work, 'game');
  fs.mkdirSync(game);
  for (const name of fs.readdirSync(dataDir)) {
    if (/^TALMORIX\.(FNT|C64|PRF)$|\.MAP$/.test(name)) fs.copyFileSync(path.join(dataDir, name), path.join(game, name));
  }
  if (extra) {
    for (const name of fs.readdirSync(extra)) fs.copyFileSync(path.join(extra, name), path.join(game, name));
  }
  return { work, game };
}

function environment() {
  const env = { ...process.env };
  delete env.TALMORIX_SCORES;
  return env;
}

// `extra`: a folder whose files join the game directory; `args`: more host options.
export function runNative(talmorix, dataDir, script, date, { extra = null, args = [] } = {}) {
  const { work, game } = gameDirectory(dataDir, extra);
  const shots = path.join(work, 'shots');
  const run = spawnSync(talmorix, ['--headless', '--data', game, '--script', script, '--shots', shots,
    '--date', date, ...args], { env: environment(), encoding: 'utf8' });
  return {
    status: run.status,
    stdout: run.stdout,
    shot: (name, ext) => fs.readFileSync(path.join(shots, `${name}.${ext}`)),
    file: (name) => fs.readFileSync(path.join(game, name)),
    has: (name) => fs.existsSync(path.join(game, name)),
    remove: () => fs.rmSync(work, { recursive: true, force: true }),
  };
}

// `talmorix --verify` of a recording on a fresh game directory: its status and its lines.
export function verifyNative(talmorix, dataDir, recording, { extra = null } = {}) {
  const { work, game } = gameDirectory(dataDir, extra);
  const run = spawnSync(talmorix, ['--verify', '--data', game, recording],
    { env: environment(), encoding: 'utf8' });
  fs.rmSync(work, { recursive: true, force: true });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// A page's recording of a game that ranked a race on `map` (with the time `time`, a regular
// expression's text) and ended with EXIT: replayed headless it ends the same way and writes
// nothing of the player's, and `--verify` proves the race and its time.
export function assertReplayedAndProven(talmorix, dataDir, recording, date, { extra = null, map, time }) {
  const score = map.replace(/\.MAP$/, '.SCR');
  const replay = runNative(talmorix, dataDir, recording, date, { extra });
  try {
    assert.equal(replay.status, 0, 'the replay ends with EXIT as the page did');
    assert.ok(!replay.has(score), 'a replay writes nothing of the player\'s');
  } finally {
    replay.remove();
  }
  const proof = verifyNative(talmorix, dataDir, recording, { extra });
  assert.equal(proof.status, 0, `the recording verifies:\n${proof.stdout}${proof.stderr}`);
  assert.match(proof.stdout, new RegExp(`${map.replace('.', '\\.')} .*${time}.* verified`),
    'the race, its time and its proof');
  assert.doesNotMatch(proof.stdout, /not verified/);
}
