// Score files that stay: the module's /scores, kept in the browser's IndexedDB.
//
// The drive writes a file beside its target and renames it over the target only when it is
// closed complete; that rename is the moment a file goes to storage, whole, in one
// transaction of its own, so closing the tab at any moment leaves the old file or the new one.
// At start-up every stored score file is put back into /scores before the program runs. All
// files can be exported as one tar archive and imported from one, in a single transaction.
//
// Only score files are kept: /scores is read before the game's own files, so anything else
// there (a short TALMORIX.FNT, an empty TALMORIX.PRF) would break every later start.
'use strict';

const TalmorixStorage = (() => {
  const STORE = 'scores', DIRECTORY = '/scores';
  // A score file the game writes is ten lines of 27 bytes; one edited by hand may be longer,
  // never this long. An archive of every score file a player can have is far below its cap.
  const ENTRY_MAX = 4096;
  const ARCHIVE_MAX = 4 * 1024 * 1024;
  const STORED_MAX = 256;  // score files kept in all
  let database = null;
  let report = (text) => console.warn(`talmorix: ${text}`);
  let stored = () => {};
  let writes = Promise.resolve();  // the stores still in flight, in order

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  // The page's one database, for every page of the site (the game's, the editor's). Version 1
  // held the score files alone; version 3 adds the player's courses (web/courses.js) and the
  // kept runs (web/runs.js). The upgrade makes the stores it lacks, whichever version it
  // comes from, and leaves the others as they are.
  const VERSION = 3, RUNS = 'runs', COURSES = 'courses';
  //
  // Another tab of the site may hold the database open meanwhile. One of an older version
  // blocks the upgrade until it lets go: nothing is put back and the game waits, so the
  // player is told why. A tab of this version lets go at once when a newer one asks for the
  // upgrade, and says that what it stores from then on is not kept.
  let saidBlocked = false, saidReplaced = false;
  function openDatabase(name) {
    const r = indexedDB.open(name, VERSION);
    r.onupgradeneeded = () => {
      for (const store of [STORE, COURSES, RUNS]) {
        if (!r.result.objectStoreNames.contains(store)) r.result.createObjectStore(store);
      }
    };
    r.onblocked = () => {
      if (saidBlocked) return;
      saidBlocked = true;
      report('Another tab holds the saved scores open with an older version of Talmorix: ' +
        'close or reload that tab, and this one goes on.');
    };
    return request(r).then((db) => {
      db.onversionchange = () => {
        db.close();
        if (saidReplaced) return;
        saidReplaced = true;
        report('A newer version of Talmorix opened in another tab: reload this tab, ' +
          'or what it stores from now on is not kept.');
      };
      return db;
    });
  }

  // `work(store, transaction)` in one transaction of `db`'s store `name`: its result once the
  // transaction is complete, its error when it fails or is aborted. Every store of the site
  // goes through it (the scores, web/runs.js, web/courses.js).
  function inStore(db, name, mode, work) {
    return new Promise((resolve, reject) => {
      const t = db.transaction(name, mode);
      const result = work(t.objectStore(name), t);
      t.oncomplete = () => resolve(result);
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error || new Error('the store was aborted'));
    });
  }

  const transaction = (mode, work) => inStore(database, STORE, mode, work);

  async function all() {
    const entries = [];
    await transaction('readonly', (store) => {
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        entries.push([c.key, new Uint8Array(c.value)]);
        c.continue();
      };
    });
    return entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  }

  // ---- score file names ---------------------------------------------------------------
  // The game names a course's score file after its map: the map's stem of at most 11
  // characters and .SCR, in the game directory itself. No file of the game's own ends in
  // .SCR, so such a name never stands in front of one.
  const DEVICES = /^(CON|PRN|AUX|NUL|COM[1-4]|LPT[1-3]|CLOCK\$)$/i;
  const SCORE_NAME = /^([^\u0000-\u0020\u007f-\uffff"*+,./:;<=>?[\\\]|]{1,11})\.SCR$/i;

  // Why `name` is not a score file name, or '' when it is one.
  function nameProblem(name) {
    if (name.includes('/')) return 'a file in a folder, not a score file';
    const match = SCORE_NAME.exec(name);
    if (!match) return 'not a score file (their names are up to 11 characters and .SCR)';
    if (DEVICES.test(match[1])) return 'the name of a DOS device, which no file can have';
    return '';
  }

  // The name as DOS compares names: two spellings of one letter are the same file.
  const fold = (name) => name.toUpperCase();

  function putFile(FS, name, data) {
    FS.writeFile(`${DIRECTORY}/${name}`, data);
  }

  // Never fails the program's rename: a file that cannot be kept is said.
  function persist(FS, path) {
    const name = path.slice(DIRECTORY.length + 1);
    if (name.startsWith('.talmorix-')) return;  // the drive's own temporaries
    const problem = nameProblem(name);
    if (problem) {
      report(`${name} is not kept in the browser: ${problem}.`);
      return;
    }
    let data;
    try {
      data = FS.readFile(path);  // a copy, taken while the program waits
    } catch (error) {
      report(`${name} cannot be read to be kept: ${error.message || error.code}.`);
      return;
    }
    writes = writes.then(() => transaction('readwrite', (store) => { store.put(data, name); }))
      .then(() => { stored(); }, (error) => report(`${name} was not stored: ${error.message}.`));
  }

  // `options.database`: the IndexedDB database of this page's files; `options.report`: where
  // a file that cannot be kept or put back is said; `options.stored`: called when the game's
  // write of a file is stored.
  async function attach(FS, options = {}) {
    if (options.report) report = options.report;
    if (options.stored) stored = options.stored;
    FS.mkdirTree(DIRECTORY);
    const rename = FS.rename;
    FS.rename = function renameAndKeep(from, to) {
      const result = rename.call(this, from, to);
      const path = FS.lookupPath(to).path;
      if (path.startsWith(`${DIRECTORY}/`)) persist(FS, path);
      return result;
    };
    database = await openDatabase(options.database || 'talmorix');
    // MENDED M24: every stored entry was put back, the first that could not be (a file stored
    // under a name that another one's folder needed) ended the whole restore, and any name
    // came back in front of the game's files. Now only score files are put back, and each
    // entry that is not is said and skipped, never the end of the others.
    const restored = new Map();
    for (const [name, data] of await all()) {
      const problem = nameProblem(name) ||
        (data.length > ENTRY_MAX ? `${data.length} bytes, more than a score file can be` : '') ||
        (restored.has(fold(name)) ? `the same file as ${restored.get(fold(name))}` : '');
      if (problem) {
        report(`The stored ${name} is not put back: ${problem} (the list of stored files can remove it).`);
        continue;
      }
      try {
        putFile(FS, name, data);
        restored.set(fold(name), name);
      } catch (error) {
        report(`The stored ${name} cannot be put back: ${error.message || error.code}.`);
      }
    }
  }

  // ---- tar: 512-byte headers (ustar), each file's bytes padded to 512 ------------------
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  function tarHeader(nameBytes, size, type) {
    const header = new Uint8Array(512);
    const put = (text, at) => { for (let i = 0; i < text.length; i += 1) header[at + i] = text.charCodeAt(i); };
    const octal = (value, length) => value.toString(8).padStart(length - 1, '0');
    header.set(nameBytes.subarray(0, 100), 0);
    put(octal(0o644, 8), 100);
    put(octal(0, 8), 108);
    put(octal(0, 8), 116);
    put(octal(size, 12), 124);
    put(octal(Math.floor(Date.now() / 1000), 12), 136);
    put('        ', 148);
    put(type, 156);
    put('ustar\u000000', 257);
    let sum = 0;
    for (const byte of header) sum += byte;
    put(`${octal(sum, 7)}\u0000`, 148);
    return header;
  }

  const padding = (length) => new Uint8Array((512 - (length % 512)) % 512);

  // MENDED M25: a name longer than the header's 100 bytes was cut into the fields after it, so
  // other tars found a broken header. Now such a name goes first in a POSIX extended header
  // (a `path` record), which every tar of today reads.
  function tar(entries) {
    const parts = [];
    for (const [name, data] of entries) {
      const nameBytes = encoder.encode(name);
      if (nameBytes.length > 100) {
        // The record's length counts its own digits.
        const tail = ` path=${name}\n`;
        const body = encoder.encode(tail).length;
        let length = body;
        while (String(length).length + body !== length) length = String(length).length + body;
        const record = encoder.encode(`${length}${tail}`);
        parts.push(tarHeader(encoder.encode('PaxHeaders/long-name'), record.length, 'x'), record,
          padding(record.length));
      }
      parts.push(tarHeader(nameBytes, data.length, '0'), data, padding(data.length));
    }
    parts.push(new Uint8Array(1024));
    return new Blob(parts, { type: 'application/x-tar' });
  }

  // A header's number: octal digits, maybe after blanks, ended by a blank or NUL. null when
  // it is anything else (a sign, a base-256 number of GNU tar for 8 GiB and more).
  function octalField(bytes, at, length) {
    const text = String.fromCharCode(...bytes.subarray(at, at + length));
    const match = /^ *([0-7]*)[ \u0000]*$/.exec(text);
    return match ? parseInt(match[1] || '0', 8) : null;
  }

  function checksumFits(bytes, at) {
    const stored = octalField(bytes, at + 148, 8);
    let unsigned = 0, signed = 0;
    for (let i = 0; i < 512; i += 1) {
      const byte = i >= 148 && i < 156 ? 32 : bytes[at + i];
      unsigned += byte;
      signed += byte > 127 ? byte - 256 : byte;
    }
    return stored !== null && (stored === unsigned || stored === signed);
  }

  // The pax records of an extended header: `LENGTH KEY=VALUE\n` each.
  function paxPath(data) {
    let path = null;
    for (let at = 0; at < data.length;) {
      let space = at;
      while (space < data.length && data[space] >= 0x30 && data[space] <= 0x39) space += 1;
      const length = Number(String.fromCharCode(...data.subarray(at, space)));
      if (space === at || space - at > 12 || data[space] !== 0x20 || length <= space - at || at + length > data.length ||
        data[at + length - 1] !== 0x0a) throw new Error('the archive is damaged: an extended header is broken');
      const record = decoder.decode(data.subarray(space + 1, at + length - 1));
      if (record.startsWith('path=')) path = record.slice(5);
      at += length;
    }
    return path;
  }

  // MENDED M23: the reader took a size of any form (a negative one moved it backwards, for good)
  // and any entry; now a header that is broken, or whose size is not an octal number, or
  // whose file runs past the end, refuses the whole archive before anything is stored, and
  // of the rest only score files are taken: the others come back in `skipped`, with why.
  function untar(bytes) {
    if (bytes[0] === 0x1f && bytes[1] === 0x8b) {
      throw new Error('not a tar archive: it is compressed with gzip (unpack it to its .tar first)');
    }
    if (bytes[0] === 0x50 && bytes[1] === 0x4b) throw new Error('not a tar archive: it is a zip archive');
    const blank = (at) => bytes.subarray(at, at + 512).every((b) => b === 0);
    if (bytes.length < 512 || (!blank(0) && !checksumFits(bytes, 0))) throw new Error('not a tar archive');
    const chosen = new Map();  // by the folded name: the last of one name counts, as tar has it
    const skipped = [];
    let longName = null;
    for (let at = 0; at + 512 <= bytes.length;) {
      if (blank(at)) break;
      if (!checksumFits(bytes, at)) throw new Error(`the archive is damaged: the header at byte ${at} is broken`);
      const text = (from, length) => {
        let end = from;
        while (end < from + length && bytes[end] !== 0) end += 1;
        return decoder.decode(bytes.subarray(from, end));
      };
      const ustar = text(at + 257, 6) === 'ustar';
      let name = (ustar && text(at + 345, 155) ? `${text(at + 345, 155)}/` : '') + text(at, 100);
      const size = octalField(bytes, at + 124, 12);
      if (size === null) throw new Error(`the archive is damaged: ${name} has no valid size`);
      if (at + 512 + size > bytes.length) throw new Error(`the archive is damaged: ${name} runs past its end`);
      const type = text(at + 156, 1) || '0';
      const data = bytes.subarray(at + 512, at + 512 + size);
      at += 512 + Math.ceil(size / 512) * 512;
      if (type === 'L') {  // GNU tar's long name: the next entry's name
        const end = data.indexOf(0);
        longName = decoder.decode(end < 0 ? data : data.subarray(0, end));
        continue;
      }
      if (type === 'x') {
        longName = paxPath(data) ?? longName;
        continue;
      }
      if (type === 'g') continue;
      if (longName !== null) name = longName;
      longName = null;
      while (name.startsWith('./')) name = name.slice(2);
      if (type === '5') continue;  // a folder: what it holds is judged one by one
      if (name.endsWith('/')) name = name.slice(0, -1);
      if (name === '' || name === '.') continue;
      let problem = type === '0' || type === '7' ? nameProblem(name) : 'not a regular file';
      if (!problem && size > ENTRY_MAX) problem = `${size} bytes, more than a score file can be (${ENTRY_MAX})`;
      if (problem) {
        skipped.push([name, problem]);
      } else {
        chosen.delete(fold(name));
        chosen.set(fold(name), [name, data.slice()]);
      }
    }
    return { entries: [...chosen.values()], skipped };
  }

  async function exportScores() {
    await writes;
    const url = URL.createObjectURL(tar(await all()));
    const link = document.createElement('a');
    link.href = url;
    link.download = 'talmorix-scores.tar';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // What the archive held: { imported: names, skipped: [name, why] }. An archive that is
  // refused throws, with nothing stored.
  async function importScores(FS, file) {
    if (file.size > ARCHIVE_MAX) {
      throw new Error(`the file is ${file.size} bytes; an archive of score files is at most ${ARCHIVE_MAX}`);
    }
    const { entries, skipped } = untar(new Uint8Array(await file.arrayBuffer()));
    if (entries.length === 0) return { imported: [], skipped };
    await writes;
    const replaced = [];  // stored names of the same files in another case of letters
    let tooMany = false;
    await transaction('readwrite', (store, t) => {
      const keys = store.getAllKeys();
      keys.onsuccess = () => {
        const incoming = new Map(entries.map(([name]) => [fold(name), name]));
        const kept = keys.result.filter((key) => !incoming.has(fold(key)));
        if (kept.length + entries.length > STORED_MAX) {
          tooMany = true;
          t.abort();
          return;
        }
        for (const key of keys.result) {
          if (incoming.has(fold(key)) && incoming.get(fold(key)) !== key) {
            store.delete(key);
            replaced.push(key);
          }
        }
        for (const [name, data] of entries) store.put(data, name);
      };
    }).catch((error) => {
      throw tooMany ? new Error(`the browser would then keep more than ${STORED_MAX} score files`) : error;
    });
    for (const name of replaced) {
      try { FS.unlink(`${DIRECTORY}/${name}`); } catch { /* it was not put back */ }
    }
    for (const [name, data] of entries) putFile(FS, name, data);
    return { imported: entries.map(([name]) => name), skipped };
  }

  // What is stored: [name, bytes, why it is not put back ('' for a score file)].
  async function list() {
    return (await all()).map(([name, data]) => [name, data.length,
      nameProblem(name) || (data.length > ENTRY_MAX ? 'too large for a score file' : '')]);
  }

  // Removes stored entries (all of them when `names` is null) and their files in /scores.
  async function remove(FS, names) {
    await writes;
    const gone = names ?? (await all()).map(([name]) => name);
    await transaction('readwrite', (store) => { for (const name of gone) store.delete(name); });
    for (const name of gone) {
      if (nameProblem(name)) continue;  // never put back, so nothing of it in /scores
      try { FS.unlink(`${DIRECTORY}/${name}`); } catch { /* not there */ }
    }
    return gone;
  }

  return {
    attach, exportScores, importScores, list, remove, all, tar, untar, openDatabase, inStore,
    settled: () => writes,
    attached: () => database !== null,
    database: () => database,
  };
})();
