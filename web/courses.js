// The player's own courses: maps kept in the browser's storage (from the editor's Keep, or a
// course a link brought), the choice of which of them the game lists, the one course a ride
// from the editor hands over, and the course index the game page writes for them.
//
// A player's course is named by its bytes: C and the first seven hex digits of the SHA-256
// of the map, .MAP; the game names its score file after the map, so that name's .SCR is its
// ranking. Two courses with one title are two names and two rankings; a changed course is a
// new one; no such name is a shipped course's.
//
// The game reads /scores before /game. The page writes TALMORIX.PRF and the chosen maps
// there fresh at every start, the shipped index's lines first and the player's after them,
// as plain files of the page's file system: they never reach the stored score files (only a
// rename of the drive's does), so no later start finds an index the drive left behind.
'use strict';

const TalmorixCourses = (() => {
  const STORE = 'courses';
  const COURSES_MAX = 64;               // courses kept in one browser
  const MAP_MAX = 256 * 1024;           // a map of the game's 2,000 rows is about 86 KB
  const SELECTION_MAX = 16;             // what the game's course selection holds
  const INDEX = 'TALMORIX.PRF';
  const RIDE_KEY = 'talmorix-ride';     // sessionStorage: the course a ride hands the game page
  const NAME = /^C[0-9A-F]{7}\.MAP$/;

  // ---- SHA-256, here for pages served without a secure context (no crypto.subtle) ------
  const K = new Uint32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2]);

  function sha256(bytes) {
    const length = bytes.length;
    const blocks = Math.ceil((length + 9) / 64);
    const data = new Uint8Array(blocks * 64);
    data.set(bytes);
    data[length] = 0x80;
    const view = new DataView(data.buffer);
    view.setUint32(data.length - 8, Math.floor(length / 0x20000000));
    view.setUint32(data.length - 4, (length * 8) >>> 0);
    const h = new Uint32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
    const w = new Uint32Array(64);
    const rotate = (x, n) => (x >>> n) | (x << (32 - n));
    for (let block = 0; block < blocks; block += 1) {
      for (let i = 0; i < 16; i += 1) w[i] = view.getUint32(block * 64 + i * 4);
      for (let i = 16; i < 64; i += 1) {
        const s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >>> 3);
        const s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >>> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
      }
      let [a, b, c, d, e, f, g, k] = h;
      for (let i = 0; i < 64; i += 1) {
        const t1 = (k + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i]) >>> 0;
        const t2 = ((rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) >>> 0;
        k = g; g = f; f = e; e = (d + t1) >>> 0; d = c; c = b; b = a; a = (t1 + t2) >>> 0;
      }
      [a, b, c, d, e, f, g, k].forEach((value, i) => { h[i] += value; });
    }
    return Array.from(h, (word) => word.toString(16).padStart(8, '0')).join('');
  }

  const nameOf = (bytes) => `C${sha256(bytes).slice(0, 7).toUpperCase()}.MAP`;

  // The title as the course selection shows it: the first line, at most 39 characters, cut
  // at its first byte below 32 or above 127.
  function titleOf(bytes) {
    let title = '';
    for (let i = 0; i < bytes.length && i < 39; i += 1) {
      if (bytes[i] < 32 || bytes[i] > 127) break;
      title += String.fromCharCode(bytes[i]);
    }
    return title;
  }

  // ---- the store -------------------------------------------------------------------------
  // Each course under its name: { bytes, title, chosen, kept (ms) }.
  let opened = null;
  const databaseName = () => (typeof window.talmorixTest === 'object' && window.talmorixTest !== null ? 'talmorix-test' : 'talmorix');
  const database = () => (opened ??= TalmorixStorage.openDatabase(databaseName()));

  const transaction = async (mode, work) => TalmorixStorage.inStore(await database(), STORE, mode, work);

  async function all() {
    const out = [];
    await transaction('readonly', (store) => {
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        if (NAME.test(c.key) && c.value && c.value.bytes instanceof Uint8Array) out.push({ name: c.key, ...c.value });
        c.continue();
      };
    });
    return out.sort((a, b) => a.kept - b.kept);
  }

  // Keeps a map (chosen for the selection when there is room). Resolves to { name, title,
  // chosen, known }: known when the same course was kept before (it stays as it was).
  async function keep(bytes) {
    bytes = new Uint8Array(bytes);
    if (bytes.length === 0) throw new Error('an empty file is no course');
    if (bytes.length > MAP_MAX) throw new Error(`the map has ${bytes.length} bytes; a course kept in the browser has at most ${MAP_MAX}`);
    const name = nameOf(bytes);
    const title = titleOf(bytes);
    const kept = await all();
    const known = kept.find((course) => course.name === name);
    if (known) return { name, title, chosen: known.chosen, known: true };
    if (kept.length >= COURSES_MAX) throw new Error(`this browser keeps ${COURSES_MAX} courses; remove one in the game page's menu first`);
    const chosen = kept.filter((course) => course.chosen).length < room(await shippedCount());
    await transaction('readwrite', (store) => { store.put({ bytes, title, chosen, kept: Date.now() }, name); });
    return { name, title, chosen, known: false };
  }

  async function update(name, change) {
    await transaction('readwrite', (store) => {
      const r = store.get(name);
      r.onsuccess = () => {
        if (!r.result) return;
        if (change) store.put({ ...r.result, ...change }, name);
        else store.delete(name);
      };
    });
  }
  const choose = (name, chosen) => update(name, { chosen: Boolean(chosen) });
  const remove = (name) => update(name, null);

  // ---- a ride: the course the editor hands the game page of the same tab ----------------
  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  function unbase64(text) {
    const binary = atob(text);
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  function ride(bytes) {
    bytes = new Uint8Array(bytes);
    if (bytes.length > MAP_MAX) throw new Error(`the map has ${bytes.length} bytes; a course has at most ${MAP_MAX}`);
    sessionStorage.setItem(RIDE_KEY, base64(bytes));
    return nameOf(bytes);
  }

  function riding() {
    const text = sessionStorage.getItem(RIDE_KEY);
    if (!text) return null;
    try {
      const bytes = unbase64(text);
      return bytes.length > 0 && bytes.length <= MAP_MAX ? { name: nameOf(bytes), title: titleOf(bytes), bytes } : null;
    } catch {
      return null;
    }
  }
  const endRide = () => sessionStorage.removeItem(RIDE_KEY);

  // ---- the index the game reads -----------------------------------------------------------
  // The shipped index's courses as the game counts them: its lines in 80-byte pieces, each
  // cut at its first control byte, comments and blanks skipped, and only names that fit the
  // game's fields and name a file of the game directory.
  function shippedCourses(indexBytes, gameFiles) {
    const files = new Set(gameFiles.map((name) => name.toUpperCase()));
    const courses = [];
    let line = '';
    const take = () => {
      const cut = line.replace(/[^\u0020-\u007f][\s\S]*$/, '');
      const stem = cut.split('.')[0];
      if (cut !== '' && !cut.startsWith(';') && cut.length <= 14 && stem.length <= 11 && files.has(cut.toUpperCase())) courses.push(cut);
      line = '';
    };
    for (const byte of indexBytes) {
      line += String.fromCharCode(byte);
      if (byte === 0x0a || line.length === 79) take();
    }
    if (line !== '') take();
    return courses.slice(0, SELECTION_MAX);
  }

  const room = (shipped) => Math.max(0, SELECTION_MAX - shipped);

  let game = { index: new Uint8Array(0), files: [] };
  async function shippedCount() {
    if (game.files.length > 0) return shippedCourses(game.index, game.files).length;
    // In the editor: the site carries the same index, with the maps it names beside it.
    try {
      const response = await fetch(INDEX);
      if (!response.ok) return 0;
      const index = new Uint8Array(await response.arrayBuffer());
      const names = new TextDecoder('latin1').decode(index).split(/\r?\n/);
      return shippedCourses(index, names).length;
    } catch {
      return 0;
    }
  }

  // What the game lists after its own courses: the ride's course first, then the chosen ones
  // in the order they were kept, as many as there is room for. { shipped, listed, left }
  // with listed [{ name, title, bytes, ride }] and left the chosen ones without room.
  function selection(shipped, kept, rideCourse) {
    const wanted = [];
    if (rideCourse) wanted.push({ ...rideCourse, ride: true });
    for (const course of kept) {
      if (course.chosen && !wanted.some((w) => w.name === course.name)) wanted.push({ ...course, ride: false });
    }
    const free = room(shipped);
    return { shipped, listed: wanted.slice(0, free), left: wanted.slice(free) };
  }

  function writeIndex(FS, listed) {
    const lines = listed.map((course) => `${course.name}\r\n`).join('');
    const index = game.index;
    const joint = index.length > 0 && index[index.length - 1] !== 0x0a ? '\r\n' : '';
    const text = new TextEncoder().encode(joint + lines);
    const out = new Uint8Array(index.length + text.length);
    out.set(index);
    out.set(text, index.length);
    for (const course of listed) FS.writeFile(`/scores/${course.name}`, course.bytes);
    FS.writeFile(`/scores/${INDEX}`, out);
  }

  let FSref = null;
  let report = (text) => console.warn(`talmorix: ${text}`);
  let current = null;  // the last selection written
  let indexWritten = false;

  // Writes the index afresh from the shipped one and the stored choice (the selection reads
  // the index each time it opens, so a change of the choice shows at its next opening).
  async function refresh() {
    if (!FSref) return null;
    const FS = FSref;
    const kept = await all();
    const rideCourse = riding();
    const shipped = shippedCourses(game.index, game.files).length;
    const chosen = selection(shipped, kept, rideCourse);
    const clash = chosen.listed.filter((course) => game.files.some((file) => file.toUpperCase() === course.name));
    if (clash.length > 0) {
      report(`${clash.map((c) => c.name).join(', ')}: a file of the game's own has that name; not listed.`);
      chosen.listed = chosen.listed.filter((course) => !clash.includes(course));
    }
    for (const name of FS.readdir('/scores')) {
      if (NAME.test(name) && !chosen.listed.some((course) => course.name === name)) FS.unlink(`/scores/${name}`);
    }
    // Only an index of the page's own is replaced or taken away: a test's files may bring one.
    if (chosen.listed.length > 0) {
      writeIndex(FS, chosen.listed);
      indexWritten = true;
    } else if (indexWritten) {
      FS.unlink(`/scores/${INDEX}`);
      indexWritten = false;
    }
    if (chosen.left.length > 0) {
      report(`The course selection holds ${SELECTION_MAX} courses and the game's own take ${shipped}: ` +
        `${chosen.left.map((c) => `${c.title || c.name} (${c.name})`).join(', ')} not listed.`);
    }
    current = chosen;
    showList(kept);
    showRide();
    return chosen;
  }

  // The game page's start: the index and the maps written before the program runs. `options`:
  // report (where a failure is said), list (the menu's list of courses, or null).
  function attach(Module, options = {}) {
    if (options.report) report = options.report;
    listElement = options.list || null;
    rideElement = options.ride || null;
    Module.addRunDependency('courses');
    const FS = Module.FS;
    FS.mkdirTree('/scores');
    const done = () => Module.removeRunDependency('courses');
    Promise.resolve().then(async () => {
      try {
        game = { index: FS.readFile(`/game/${INDEX}`), files: FS.readdir('/game') };
      } catch (error) {
        report(`The game's course index cannot be read: ${error.message || error.code}.`);
        return;
      }
      FSref = FS;
      await refresh();
    }).catch((error) => report(`Your courses cannot be listed for the game: ${error.message}.`)).then(done);
  }

  // The way back from a ride, with the ride's place in the selection.
  let rideElement = null;
  function showRide() {
    if (!rideElement) return;
    const row = rideRow();
    rideElement.hidden = !riding();
    rideElement.title = row > 0 ? `Your course is course ${row} of the selection: step right ${row - 1} times`
      : 'Your course has no room in the selection';
    rideElement.textContent = row > 0 ? `Back to the editor (your course: ${row} of the selection)` : 'Back to the editor';
    rideElement.onclick = () => endRide();
  }

  // ---- the game page's menu: the player's courses, a check box each ----------------------
  let listElement = null;
  function showList(kept) {
    if (!listElement || !current) return;
    const free = room(current.shipped);
    const chosenCount = kept.filter((course) => course.chosen).length;
    const items = kept.map((course) => {
      const item = document.createElement('li');
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = Boolean(course.chosen);
      box.dataset.course = course.name;
      box.disabled = !course.chosen && chosenCount >= free;
      label.append(box, ` ${course.title || '(no title)'} `);
      const name = document.createElement('small');
      name.textContent = course.name;
      const drop = document.createElement('button');
      drop.type = 'button';
      drop.textContent = 'Remove';
      drop.dataset.remove = course.name;
      item.append(label, name, ' ', drop);
      return item;
    });
    const note = document.createElement('li');
    note.className = 'limit';
    note.textContent = kept.length === 0 ? 'None kept yet: the course editor keeps them.'
      : `The game lists ${SELECTION_MAX} courses: its own ${current.shipped} and up to ${free} of yours (${chosenCount} chosen).`;
    listElement.replaceChildren(note, ...items);
    listElement.onchange = (event) => {
      const name = event.target.dataset.course;
      if (name) choose(name, event.target.checked).then(refresh).catch((error) => report(`The choice was not stored: ${error.message}.`));
    };
    listElement.onclick = (event) => {
      const name = event.target.dataset.remove;
      if (!name || !window.confirm(`Remove ${name} from this browser? Its ranking stays among the score files.`)) return;
      remove(name).then(refresh).catch((error) => report(`${name} was not removed: ${error.message}.`));
    };
  }

  // The ride's course: its place in the selection (1 for the first), or 0 when it is not listed.
  const rideRow = () => {
    if (!current) return 0;
    const at = current.listed.findIndex((course) => course.ride);
    return at < 0 ? 0 : current.shipped + at + 1;
  };

  // A course's link opened on the game page goes to the editor, which shows it and plays it.
  // (A link pasted over the open game page changes only the fragment.)
  const gamePage = document.getElementById('screen') !== null;
  const toEditor = () => location.replace(`editor.html${location.hash}`);
  const leaving = gamePage && /^#course=/.test(location.hash);
  if (leaving) toEditor();
  if (gamePage) window.addEventListener('hashchange', () => { if (/^#course=/.test(location.hash)) toEditor(); });

  return {
    attach, refresh, keep, choose, remove, all, ride, riding, endRide, rideRow, nameOf, titleOf, sha256,
    shippedCourses, selection, COURSES_MAX, MAP_MAX, SELECTION_MAX,
    current: () => current,
    leaving,
  };
})();
