// The course editor's page: the module loaded, a course opened (from the address's link, or
// a blank one), and the tools, the palette, the grid, the race view and the findings tied to
// the one course being edited. window.talmorixEditor is what another page's script or a test
// reaches it by: mapBytes() gives the current map's bytes, open() takes a map's bytes.
'use strict';

(async () => {
  const $ = (id) => document.getElementById(id);
  const status = $('status');
  const say = (text, bad = false) => {
    status.textContent = text;
    status.classList.toggle('bad', bad);
    if (bad) console.warn(`talmorix editor: ${text}`);
  };

  let module;
  try {
    module = await EditorModule.load();
  } catch (error) {
    $('failure').hidden = false;
    $('failure').textContent = `The editor's module did not load: ${error.message}`;
    console.error(error);
    return;
  }

  const course = new CourseModel.Course('NEW COURSE', CourseModel.blankRows(100));
  const grid = new CourseGrid.Grid({ scroll: $('grid-scroll'), space: $('grid-space'), canvas: $('grid'), kinds: module.kinds, course });
  const preview = new CoursePreview.Preview({ canvas: $('view'), rowOutput: $('view-row'), module, course });
  const findings = new CourseFindings.Findings({
    list: $('findings'), count: $('finding-count'), openedBox: $('opened'), openedList: $('opened-findings'), module,
    jump: (finding) => {
      if (finding.row < 0) $('title').focus();
      else grid.showRow(finding.row);
    },
  });
  grid.onView((row) => preview.at(row));

  // The palette: every kind's figure (on an even row; a pair's first in both colours), and
  // the blank that erases.
  const palette = $('kinds');
  const choose = (kind) => {
    grid.kind = kind;
    for (const button of palette.children) button.setAttribute('aria-pressed', String(Number(button.dataset.kind) === kind));
  };
  const kindButton = (kind, label, picture) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.kind = String(kind);
    button.title = label;
    if (picture) {
      const c = document.createElement('canvas');
      c.width = picture.width;
      c.height = picture.height;
      c.getContext('2d').putImageData(picture, 0, 0);
      button.append(c);
    }
    const name = document.createElement('span');
    name.textContent = kind < 0 ? 'erase' : label[0];
    button.append(name);
    button.addEventListener('click', () => choose(kind));
    palette.append(button);
  };
  module.kinds.forEach((kind, k) => {
    const what = { alone: 'stands alone', first: 'the first of a pair: changes colour from row to row', second: 'the second of a pair: even rows only' }[kind.pairing];
    kindButton(k, `${kind.letter}: ${what}${kind.blocks ? '' : '; overhead, stops no one'}`, kind.pictures[0]);
  });
  kindButton(-1, 'A blank: erases (so does the right button)', null);
  choose(0);

  let rowCount = course.rows.length;
  const refresh = () => {
    if (course.rows.length !== rowCount) {
      rowCount = course.rows.length;
      grid.layout();
    }
    const found = findings.update(course.bytes());
    grid.flagged = new Set(found.map((f) => f.row).filter((row) => row >= 0));
    grid.draw();
    preview.now(grid.viewRow);
    if (document.activeElement !== $('title')) $('title').value = course.title;
    $('undo').disabled = !course.canUndo();
    $('redo').disabled = !course.canRedo();
    $('row-count').textContent = `${course.rows.length} rows`;
  };
  course.onChange(refresh);

  // A map's bytes into the editor: the game's reader takes what it would, the checker says
  // what it made of the file as it came. One step of the history, like any edit.
  const open = (bytes, name) => {
    if (bytes.length > CourseFiles.FILE_MAX) {
      say(`${name} has ${bytes.length} bytes; a course map has at most ${CourseFiles.FILE_MAX}`, true);
      return false;
    }
    const read = module.read(bytes);
    const rows = read.rows.length > 0 ? read.rows : CourseModel.blankRows(1);
    const said = findings.opened(bytes, name);
    $('file-name').textContent = name;
    course.commit(CourseModel.cleanTitle(read.title), rows);
    grid.reset();
    say(said.length ? `${name}: the checker found ${said.length} thing${said.length > 1 ? 's' : ''} in the file as it came (below)` : `${name} opened`, said.length > 0);
    return true;
  };

  $('title').addEventListener('input', () => {
    const input = $('title');
    const at = input.selectionStart;
    const clean = course.setTitle(input.value);
    if (clean !== input.value) {
      input.value = clean;
      input.setSelectionRange(at, at);
    }
  });
  $('title').addEventListener('change', () => course.endGroup());
  $('title').addEventListener('blur', () => { $('title').value = course.title; });

  $('new').addEventListener('click', () => {
    const count = Math.max(1, Math.min(CourseModel.MAX_ROWS, Math.floor(Number($('new-rows').value) || 0)));
    $('file-name').textContent = 'COURSE.MAP';
    findings.name = 'COURSE.MAP';
    $('opened').hidden = true;
    course.commit('NEW COURSE', CourseModel.blankRows(count));
    grid.reset();
    say(`A new course of ${count} rows`);
  });

  try {
    for (const name of await CourseFiles.shippedNames()) {
      const option = document.createElement('option');
      option.value = option.textContent = name;
      $('shipped').append(option);
    }
  } catch (error) {
    say(`The shipped courses are not at hand: ${error.message}`, true);
  }
  $('shipped').addEventListener('change', async () => {
    const name = $('shipped').value;
    $('shipped').value = '';
    if (!name) return;
    try {
      open(await CourseFiles.shipped(name), name);
    } catch (error) {
      say(error.message, true);
    }
  });

  const openFile = async (file) => {
    try {
      open(await CourseFiles.fromFile(file), file.name);
    } catch (error) {
      say(error.message, true);
    }
  };
  $('open-file').addEventListener('change', () => {
    const file = $('open-file').files[0];
    $('open-file').value = '';
    if (file) openFile(file);
  });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer?.files?.[0];
    if (file) openFile(file);
  });

  $('save').addEventListener('click', () => CourseFiles.download(course.bytes(), $('file-name').textContent));
  $('copy-link').addEventListener('click', async () => {
    const link = await CourseFiles.linkTo(course.bytes());
    const text = $('link-text');
    text.hidden = false;
    text.value = link;
    try {
      await navigator.clipboard.writeText(link);
      say(`The link is copied (${link.length} characters)`);
    } catch {
      text.select();
      say('The link is below: copy it from there');
    }
  });

  // Keep: the map in the browser's storage, which the game page lists after its own courses.
  $('keep').addEventListener('click', async () => {
    try {
      const kept = await TalmorixCourses.keep(course.bytes());
      const where = kept.chosen ? 'the game lists it after its own courses'
        : kept.known ? 'it is not chosen for the game\'s selection: the game page\'s menu chooses it'
        : 'the game\'s selection is full: the game page\'s menu chooses which of your courses it lists';
      say(`${kept.known ? 'Already kept' : 'Kept'} as ${kept.name}: ${where}`);
    } catch (error) {
      say(`Not kept: ${error.message}`, true);
    }
  });

  // Ride: the game page in this tab, handed the course and the editor's place through the
  // tab's sessionStorage; the way back opens the same course at the same rows.
  const PLACE = 'talmorix-editor';
  $('ride').addEventListener('click', () => {
    const bytes = course.bytes();
    try {
      TalmorixCourses.ride(bytes);
      sessionStorage.setItem(PLACE, JSON.stringify({
        map: Array.from(bytes, (b) => String.fromCharCode(b)).join(''), name: $('file-name').textContent,
        scroll: $('grid-scroll').scrollTop, marker: grid.markerOffset, cursor: grid.cursor,
      }));
    } catch (error) {
      say(`The ride cannot start: ${error.message}`, true);
      return;
    }
    location.assign('index.html');
  });
  function comeBack() {
    const text = sessionStorage.getItem(PLACE);
    sessionStorage.removeItem(PLACE);
    if (!text) return false;
    try {
      const place = JSON.parse(text);
      if (!open(Uint8Array.from(place.map, (c) => c.charCodeAt(0)), place.name || 'COURSE.MAP')) return false;
      grid.markerOffset = Math.max(0, Math.min(grid.linesInSight - 1, Number(place.marker) || 0));
      $('grid-scroll').scrollTop = Number(place.scroll) || 0;
      grid.cursor = { row: Math.min(course.rows.length - 1, Number(place.cursor?.row) || 0), column: Number(place.cursor?.column) || 0 };
      grid.moved();
      say('Back from the ride');
      return true;
    } catch {
      return false;
    }
  }

  // The rows: insert, delete, copy, paste; undo and redo.
  let copied = [];
  const rowTools = {
    insert: () => course.insertRows(grid.cursor.row),
    remove: () => {
      if (course.rows.length <= 1) return;
      const [from, to] = grid.selectedRows();
      grid.selection = null;
      course.deleteRows(from, Math.min(to, from + course.rows.length - 2));
    },
    copy: () => {
      const [from, to] = grid.selectedRows();
      copied = course.rows.slice(from, to + 1);
      say(`${copied.length} row${copied.length > 1 ? 's' : ''} copied`);
    },
    paste: () => {
      if (copied.length === 0) return;
      const added = course.insertRows(grid.cursor.row, copied);
      if (added < copied.length) say(`The game keeps 2000 rows: ${copied.length - added} of the rows were not pasted`, true);
    },
  };
  $('insert-row').addEventListener('click', rowTools.insert);
  $('delete-rows').addEventListener('click', rowTools.remove);
  $('copy-rows').addEventListener('click', rowTools.copy);
  $('paste-rows').addEventListener('click', rowTools.paste);
  $('undo').addEventListener('click', () => course.undo());
  $('redo').addEventListener('click', () => course.redo());
  $('camera').addEventListener('input', () => preview.camera(Number($('camera').value)));

  document.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLInputElement && e.target.type !== 'range') return;
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    let done = true;
    if (ctrl && key === 'z' && !e.shiftKey) course.undo();
    else if (ctrl && (key === 'y' || (key === 'z' && e.shiftKey))) course.redo();
    else if (ctrl && key === 'c') rowTools.copy();
    else if (ctrl && key === 'v') rowTools.paste();
    else if (ctrl && e.key === 'Delete') rowTools.remove();
    else if (e.key === 'Insert') rowTools.insert();
    else done = false;
    if (done) e.preventDefault();
  });

  refresh();
  try {
    const linked = await CourseFiles.fromAddress();
    if (linked) {
      sessionStorage.removeItem(PLACE);
      open(linked, 'COURSE.MAP');
    } else {
      comeBack();
    }
  } catch (error) {
    say(`The link's course did not open: ${error.message}`, true);
  }

  window.talmorixEditor = { mapBytes: () => course.bytes(), open, course, grid, preview, findings, ready: true };
})();
