// The course being edited: its title and rows (each a string of 40 map bytes), every change a
// whole new state kept in a history, so that undo and redo go back and forth without limit
// while the page is open. A state's rows array is never changed once it is kept.
'use strict';

const CourseModel = (() => {
  const COLUMNS = 40;
  const MAX_ROWS = 2000;
  const TITLE_MAX = 39;
  const BLANK = ' '.repeat(COLUMNS);

  // What the title field lets through: the game's titles are capitals, digits and signs
  // (20h..5Fh), at most 39 of them; small letters become capitals.
  function cleanTitle(text) {
    let out = '';
    for (const c of text.toUpperCase()) {
      const code = c.charCodeAt(0);
      if (code >= 0x20 && code <= 0x5f) out += c;
    }
    return out.slice(0, TITLE_MAX);
  }

  class Course {
    constructor(title, rows) {
      this.history = [{ title, rows: rows.slice(0, MAX_ROWS) }];
      this.at = 0;
      this.listeners = [];
      this.grouping = null;  // the name of a run of changes that makes one step (a drag)
    }

    get state() { return this.history[this.at]; }
    get title() { return this.state.title; }
    get rows() { return this.state.rows; }
    cell(row, column) { return this.rows[row][column]; }

    onChange(listener) { this.listeners.push(listener); }
    changed() { for (const listener of this.listeners) listener(this); }

    // A new state after the present one; what was undone beyond it is dropped. Changes
    // within one group (a stroke of the mouse) replace each other as one step.
    commit(title, rows, group = null) {
      if (group !== null && group === this.grouping && this.at > 0) {
        this.history[this.at] = { title, rows };
      } else {
        this.history.length = this.at + 1;
        this.history.push({ title, rows });
        this.at += 1;
      }
      this.grouping = group;
      this.changed();
    }
    endGroup() { this.grouping = null; }

    setTitle(text, group = 'title') {
      const title = cleanTitle(text);
      if (title !== this.title) this.commit(title, this.rows, group);
      return title;
    }

    // A map byte (' ' erases) at a cell; false when it held that already.
    put(row, column, byte, group = null) {
      if (row < 0 || row >= this.rows.length || column < 0 || column >= COLUMNS) return false;
      const old = this.rows[row];
      if (old[column] === byte) return false;
      const rows = this.rows.slice();
      rows[row] = old.slice(0, column) + byte + old.slice(column + 1);
      this.commit(this.title, rows, group);
      return true;
    }

    // Rows put in before row `at` (blank ones unless given), kept within the game's 2,000.
    insertRows(at, given = [BLANK]) {
      const room = MAX_ROWS - this.rows.length;
      if (room <= 0) return 0;
      const added = given.slice(0, room);
      const rows = this.rows.slice();
      rows.splice(Math.max(0, Math.min(at, rows.length)), 0, ...added);
      this.commit(this.title, rows);
      return added.length;
    }

    deleteRows(from, to) {
      const first = Math.max(0, Math.min(from, to));
      const last = Math.min(this.rows.length - 1, Math.max(from, to));
      if (last < first) return 0;
      const rows = this.rows.slice();
      rows.splice(first, last - first + 1);
      this.commit(this.title, rows);
      return last - first + 1;
    }

    canUndo() { return this.at > 0; }
    canRedo() { return this.at < this.history.length - 1; }
    undo() {
      if (!this.canUndo()) return;
      this.at -= 1;
      this.grouping = null;
      this.changed();
    }
    redo() {
      if (!this.canRedo()) return;
      this.at += 1;
      this.grouping = null;
      this.changed();
    }

    // The map file the game reads: the title line, then the rows, each line ended by CR LF
    // as talmorix-pack writes a checked map.
    bytes() {
      return EditorModule.bytesOf([this.title, ...this.rows].map((line) => `${line}\r\n`).join(''));
    }
  }

  const blankRows = (count) => Array.from({ length: Math.max(0, Math.min(count, MAX_ROWS)) }, () => BLANK);

  return { Course, blankRows, cleanTitle, COLUMNS, MAX_ROWS, TITLE_MAX, BLANK };
})();
