// Kept runs: the recordings the module keeps in /runs (a race that entered its course's top
// 10), kept in the browser's IndexedDB beside the score files, in an object store of their
// own, and listed in the menu with what their claim lines say.
//
// The module calls Module.talmorixRunKept(NAME) when it has written /runs/NAME whole, and
// Module.talmorixRunRemoved(NAME) when it pruned one. At start-up every kept run is put back
// into /runs before the program runs, so the module finds what it keeps.
'use strict';

const TalmorixRuns = (() => {
  const STORE = 'runs', DIRECTORY = '/runs';
  // Six courses of ten runs, and room for a course or two of the player's own.
  const KEPT_MAX = 80;
  // The keeper names a run by its course, place, moment and name (a byte outside letters and
  // digits as %HH), ending in .recording.
  const NAME = /^[A-Za-z0-9][A-Za-z0-9._%-]{0,127}$/;
  let database = null;
  let FS = null;
  let report = (text) => console.warn(`talmorix: ${text}`);
  let changed = () => {};
  let writes = Promise.resolve();

  const entryMax = () => TalmorixLink.KINDS.run.limit;

  const transaction = (mode, work) => TalmorixStorage.inStore(database, STORE, mode, work);

  // [[name, { bytes, kept }]] by name.
  async function all() {
    if (!database) return [];
    const entries = [];
    await transaction('readonly', (store) => {
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        entries.push([c.key, { bytes: new Uint8Array(c.value.bytes), kept: c.value.kept }]);
        c.continue();
      };
    });
    return entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  }

  // The database (opened by TalmorixStorage.open, which makes this store); the kept runs put
  // back into /runs.
  async function attach(moduleFS, opened, options = {}) {
    FS = moduleFS;
    database = opened;
    if (options.report) report = options.report;
    if (options.changed) changed = options.changed;
    FS.mkdirTree(DIRECTORY);
    for (const [name, { bytes }] of await all()) {
      if (!NAME.test(name) || bytes.length > entryMax()) {
        report(`The kept run ${name} is not put back: no run of the game is named or sized so (the list can remove it).`);
        continue;
      }
      FS.writeFile(`${DIRECTORY}/${name}`, bytes);
    }
  }

  // Module.talmorixRunKept: the file the module wrote, stored; what cannot be is said.
  function kept(name) {
    if (!database) return Promise.resolve(false);
    let bytes;
    try {
      if (!NAME.test(name)) throw new Error('not a name the page keeps');
      bytes = FS.readFile(`${DIRECTORY}/${name}`);
      if (bytes.length > entryMax()) throw new Error(`${bytes.length} bytes, more than a recording can be`);
    } catch (error) {
      report(`The run ${name} is not kept in the browser: ${error.message || error.code}.`);
      return Promise.resolve(false);
    }
    let full = false;
    writes = writes.then(() => transaction('readwrite', (store, t) => {
      const keys = store.getAllKeys();
      keys.onsuccess = () => {
        if (!keys.result.includes(name) && keys.result.length >= KEPT_MAX) {
          full = true;
          t.abort();
          return;
        }
        store.put({ bytes, kept: Date.now() }, name);
      };
    })).then(() => {
      changed({ kept: name, bytes });
      return true;
    }, (error) => {
      report(full ? `The run ${name} is not kept in the browser: ${KEPT_MAX} runs are kept already (the list can remove some).`
        : `The run ${name} was not kept in the browser: ${error.message}.`);
      return false;
    });
    return writes;
  }

  // Module.talmorixRunRemoved, and the list's Remove: the stored run and its file gone.
  function removed(name, { file = false } = {}) {
    if (!database) return Promise.resolve();
    writes = writes.then(() => transaction('readwrite', (store) => { store.delete(name); }))
      .then(() => {
        if (file) {
          try { FS.unlink(`${DIRECTORY}/${name}`); } catch { /* not there */ }
        }
        changed({ removed: name });
      }, (error) => report(`The run ${name} could not be removed from the browser: ${error.message}.`));
    return writes;
  }

  return { attach, kept, removed, all, settled: () => writes, attached: () => database !== null, KEPT_MAX, STORE };
})();
