// Score files that stay: the module's /scores, kept in the browser's IndexedDB.
//
// The drive writes a file beside its target and renames it over the target only when it is
// closed complete; that rename is the moment a file goes to storage, whole, in one
// transaction of its own, so closing the tab at any moment leaves the old file or the new one.
// At start-up every stored file is put back into /scores before the program runs. All files
// can be exported as one tar archive and imported from one, in a single transaction.
'use strict';

const TalmorixStorage = (() => {
  const DATABASE = 'talmorix', STORE = 'scores', DIRECTORY = '/scores';
  let database = null;
  let writes = Promise.resolve();  // the stores still in flight, in order

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function open() {
    const r = indexedDB.open(DATABASE, 1);
    r.onupgradeneeded = () => r.result.createObjectStore(STORE);
    return request(r);
  }

  function transaction(mode, work) {
    return new Promise((resolve, reject) => {
      const t = database.transaction(STORE, mode);
      const result = work(t.objectStore(STORE));
      t.oncomplete = () => resolve(result);
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error || new Error('the store was aborted'));
    });
  }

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

  // A name under /scores as the drive makes it: path parts without "." and "..".
  function validName(name) {
    const parts = name.split('/');
    return parts.length <= 8 && parts.every((part) => /^[^\u0000-\u001f/\\]{1,255}$/.test(part) &&
      part !== '.' && part !== '..' && !part.startsWith('.talmorix-'));
  }

  function putFile(FS, name, data) {
    const path = `${DIRECTORY}/${name}`;
    FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    FS.writeFile(path, data);
  }

  // Never fails the program's rename: a file that cannot be kept is said on the console.
  function persist(FS, path) {
    const name = path.slice(DIRECTORY.length + 1);
    if (!validName(name)) return;
    let data;
    try {
      data = FS.readFile(path);  // a copy, taken while the program waits
    } catch (error) {
      console.warn(`talmorix: ${name} cannot be read to be kept: ${error.message || error.code}`);
      return;
    }
    writes = writes.then(() => transaction('readwrite', (store) => { store.put(data, name); }))
      .catch((error) => console.warn(`talmorix: ${name} was not stored: ${error.message}`));
  }

  async function attach(FS) {
    FS.mkdirTree(DIRECTORY);
    const rename = FS.rename;
    FS.rename = function renameAndKeep(from, to) {
      const result = rename.call(this, from, to);
      const path = FS.lookupPath(to).path;
      if (path.startsWith(`${DIRECTORY}/`)) persist(FS, path);
      return result;
    };
    database = await open();
    for (const [name, data] of await all()) {
      if (validName(name)) putFile(FS, name, data);
    }
  }

  // ---- tar: 512-byte headers (ustar), each file's bytes padded to 512 ------------------
  function tarHeader(name, size) {
    const header = new Uint8Array(512);
    const put = (text, at) => { for (let i = 0; i < text.length; i += 1) header[at + i] = text.charCodeAt(i); };
    const octal = (value, length) => value.toString(8).padStart(length - 1, '0');
    put(name, 0);
    put(octal(0o644, 8), 100);
    put(octal(0, 8), 108);
    put(octal(0, 8), 116);
    put(octal(size, 12), 124);
    put(octal(Math.floor(Date.now() / 1000), 12), 136);
    put('        ', 148);
    put('0', 156);
    put('ustar\u000000', 257);
    let sum = 0;
    for (const byte of header) sum += byte;
    put(`${octal(sum, 7)}\u0000`, 148);
    return header;
  }

  function tar(entries) {
    const parts = [];
    for (const [name, data] of entries) {
      parts.push(tarHeader(name, data.length), data, new Uint8Array((512 - (data.length % 512)) % 512));
    }
    parts.push(new Uint8Array(1024));
    return new Blob(parts, { type: 'application/x-tar' });
  }

  function untar(bytes) {
    const text = (at, length) => {
      let end = at;
      while (end < at + length && bytes[end] !== 0) end += 1;
      return String.fromCharCode(...bytes.subarray(at, end));
    };
    const entries = [];
    for (let at = 0; at + 512 <= bytes.length;) {
      if (bytes.subarray(at, at + 512).every((b) => b === 0)) break;
      const name = (text(at + 345, 155) ? `${text(at + 345, 155)}/` : '') + text(at, 100);
      const size = parseInt(text(at + 124, 12).trim() || '0', 8);
      const type = text(at + 156, 1) || '0';
      if (Number.isNaN(size) || at + 512 + size > bytes.length) throw new Error('the archive is damaged');
      if (type === '0' && validName(name)) entries.push([name, bytes.slice(at + 512, at + 512 + size)]);
      at += 512 + Math.ceil(size / 512) * 512;
    }
    return entries;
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

  async function importScores(FS, file) {
    const entries = untar(new Uint8Array(await file.arrayBuffer()));
    await writes;
    await transaction('readwrite', (store) => {
      for (const [name, data] of entries) store.put(data, name);
    });
    for (const [name, data] of entries) putFile(FS, name, data);
    return entries.length;
  }

  return {
    attach, exportScores, importScores, all, tar, untar,
    settled: () => writes,
  };
})();
