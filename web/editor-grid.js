// The map as a grid of 40 columns, one course row a line, the start at the top: each object
// drawn as its kind's figure (the module's picture of it, in the colours of its row), the
// row numbers, the selected rows, the rows with findings, and the marker of the row whose
// race view shows beside the grid. Only the lines in sight are drawn, so 2,000 rows scroll
// as lightly as 20.
'use strict';

const CourseGrid = (() => {
  const CELL_W = 16;
  const CELL_H = 14;
  const GUTTER = 48;
  const MARKER_W = 12;  // the marker's strip at the gutter's left
  const ROWS_IN_VIEW = 13;  // a row and the twelve before it are in the race's view

  class Grid {
    constructor({ scroll, space, canvas, kinds, course }) {
      this.scroll = scroll;
      this.space = space;
      this.canvas = canvas;
      this.context = canvas.getContext('2d');
      this.kinds = kinds;
      this.course = course;
      this.kind = 0;  // what a left click places: a kind's index, or -1 for a blank
      this.cursor = { row: 0, column: 0 };
      this.selection = null;  // { from, to } rows
      this.markerOffset = 12;  // the marked row's distance below the top line in sight
      this.flagged = new Set();
      this.listeners = { view: [] };
      this.stroke = 0;
      this.drag = null;
      this.figures = kinds.map((kind) => kind.pictures.map((picture) => {
        const c = document.createElement('canvas');
        c.width = picture.width;
        c.height = picture.height;
        c.getContext('2d').putImageData(picture, 0, 0);
        return c;
      }));
      // The grid's ground is the snow the figures were drawn on.
      const [red, green, blue] = kinds[0].pictures[0].data;
      this.snow = `rgb(${red}, ${green}, ${blue})`;
      canvas.width = GUTTER + CELL_W * CourseModel.COLUMNS;
      canvas.height = scroll.clientHeight;
      this.context.imageSmoothingEnabled = true;
      scroll.addEventListener('scroll', () => this.moved());
      canvas.addEventListener('mousedown', (e) => this.down(e));
      window.addEventListener('mousemove', (e) => this.dragTo(e));
      window.addEventListener('mouseup', () => this.up());
      canvas.addEventListener('contextmenu', (e) => e.preventDefault());
      scroll.addEventListener('keydown', (e) => this.key(e));
      this.layout();
    }

    get linesInSight() { return Math.floor(this.canvas.height / CELL_H); }
    get top() { return Math.floor(this.scroll.scrollTop / CELL_H); }
    // The row whose race view shows: it moves with the scrolling, or with the marker's drag.
    get viewRow() {
      return Math.max(0, Math.min(this.course.rows.length - 1, this.top + this.markerOffset));
    }

    onView(listener) { this.listeners.view.push(listener); }
    moved() {
      this.draw();
      for (const listener of this.listeners.view) listener(this.viewRow);
    }

    layout() {
      this.space.style.height = `${this.course.rows.length * CELL_H + this.canvas.height - CELL_H}px`;
      this.cursor.row = Math.min(this.cursor.row, this.course.rows.length - 1);
      this.moved();
    }

    // The view and the cursor at `row`, the marker kept on it.
    showRow(row) {
      row = Math.max(0, Math.min(this.course.rows.length - 1, row));
      this.markerOffset = Math.min(this.markerOffset, row);
      this.scroll.scrollTop = (row - this.markerOffset) * CELL_H;
      this.cursor.row = row;
      this.moved();
    }

    // The top of a course just opened: the marker back at its place below the start.
    reset() {
      this.markerOffset = Math.min(12, this.linesInSight - 1);
      this.cursor = { row: 0, column: 0 };
      this.selection = null;
      this.scroll.scrollTop = 0;
      this.layout();
    }

    keepCursorInSight() {
      const { row } = this.cursor;
      if (row < this.top) this.scroll.scrollTop = row * CELL_H;
      else if (row >= this.top + this.linesInSight) this.scroll.scrollTop = (row - this.linesInSight + 1) * CELL_H;
      this.draw();
    }

    // Where a mouse event falls: { row, column } (column -1 in the gutter), marker strip.
    at(e) {
      const box = this.canvas.getBoundingClientRect();
      const x = e.clientX - box.left;
      const y = e.clientY - box.top;
      const row = this.top + Math.floor(y / CELL_H);
      const column = x < GUTTER ? -1 : Math.min(CourseModel.COLUMNS - 1, Math.floor((x - GUTTER) / CELL_W));
      return { row: Math.max(0, Math.min(this.course.rows.length - 1, row)), column, marker: x < MARKER_W, line: Math.floor(y / CELL_H) };
    }

    placed(button) {
      if (button === 2 || this.kind < 0) return ' ';
      return this.kinds[this.kind].letter;
    }

    down(e) {
      e.preventDefault();
      this.scroll.focus({ preventScroll: true });
      const where = this.at(e);
      if (where.column < 0) {
        if (where.marker) {
          this.drag = { marker: true };
          this.markerTo(where.line);
          return;
        }
        this.selection = e.shiftKey && this.selection ? { from: this.selection.from, to: where.row } : { from: where.row, to: where.row };
        this.cursor.row = where.row;
        this.drag = { select: true };
        this.draw();
        return;
      }
      this.stroke += 1;
      this.drag = { paint: `stroke ${this.stroke}`, byte: this.placed(e.button) };
      this.cursor = { row: where.row, column: where.column };
      this.selection = null;
      if (!this.course.put(where.row, where.column, this.drag.byte, this.drag.paint)) this.draw();
    }

    dragTo(e) {
      if (!this.drag) return;
      const where = this.at(e);
      if (this.drag.marker) this.markerTo(where.line);
      else if (this.drag.select) {
        this.selection.to = where.row;
        this.cursor.row = where.row;
        this.draw();
      } else if (where.column >= 0) {
        this.cursor = { row: where.row, column: where.column };
        if (!this.course.put(where.row, where.column, this.drag.byte, this.drag.paint)) this.draw();
      }
    }

    up() {
      if (this.drag?.paint) this.course.endGroup();
      this.drag = null;
    }

    markerTo(line) {
      this.markerOffset = Math.max(0, Math.min(this.linesInSight - 1, line));
      this.moved();
    }

    selectedRows() {
      if (this.selection) return [Math.min(this.selection.from, this.selection.to), Math.max(this.selection.from, this.selection.to)];
      return [this.cursor.row, this.cursor.row];
    }

    key(e) {
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      const c = this.cursor;
      const rows = this.course.rows.length;
      const moves = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1], PageUp: [-this.linesInSight, 0], PageDown: [this.linesInSight, 0] };
      if (moves[e.key]) {
        const [dr, dc] = moves[e.key];
        const from = c.row;
        c.row = Math.max(0, Math.min(rows - 1, c.row + dr));
        c.column = Math.max(0, Math.min(CourseModel.COLUMNS - 1, c.column + dc));
        if (e.shiftKey && dr !== 0) this.selection = { from: this.selection ? this.selection.from : from, to: c.row };
        else if (dr !== 0) this.selection = null;
        this.keepCursorInSight();
        e.preventDefault();
        return;
      }
      const letter = e.key.length === 1 ? e.key.toUpperCase() : '';
      const kind = this.kinds.findIndex((k) => k.letter === letter);
      if (kind >= 0) {
        this.course.put(c.row, c.column, letter);
        e.preventDefault();
      } else if (e.key === ' ' || e.key === 'Delete' || e.key === 'Backspace') {
        this.course.put(c.row, c.column, ' ');
        e.preventDefault();
      }
    }

    draw() {
      const g = this.context;
      const rows = this.course.rows;
      const top = this.top;
      const view = this.viewRow;
      const [selFrom, selTo] = this.selection ? this.selectedRows() : [-1, -2];
      g.fillStyle = this.snow;
      g.fillRect(0, 0, this.canvas.width, this.canvas.height);
      g.font = '10px monospace';
      g.textBaseline = 'middle';
      for (let line = 0; line < this.linesInSight; line++) {
        const r = top + line;
        const y = line * CELL_H;
        if (r >= rows.length) {
          g.fillStyle = '#111';
          g.fillRect(0, y, this.canvas.width, this.canvas.height - y);
          break;
        }
        const inView = r <= view && r > view - ROWS_IN_VIEW;
        g.fillStyle = r >= selFrom && r <= selTo ? '#58a' : inView ? '#334' : '#222';
        g.fillRect(0, y, GUTTER, CELL_H);
        if (r >= selFrom && r <= selTo) {
          g.fillStyle = 'rgba(80, 130, 200, 0.25)';
          g.fillRect(GUTTER, y, CELL_W * CourseModel.COLUMNS, CELL_H);
        }
        if (this.flagged.has(r)) {
          g.fillStyle = '#e33';
          g.fillRect(MARKER_W, y, 3, CELL_H);
        }
        g.fillStyle = '#aaa';
        g.fillText(String(r).padStart(4), MARKER_W + 4, y + CELL_H / 2);
        if (r === view) {
          g.fillStyle = '#fc6';
          g.beginPath();
          g.moveTo(1, y + 1);
          g.lineTo(MARKER_W - 1, y + CELL_H / 2);
          g.lineTo(1, y + CELL_H - 1);
          g.fill();
        }
        const text = rows[r];
        for (let col = 0; col < CourseModel.COLUMNS; col++) {
          const kind = text.charCodeAt(col) - 65;
          if (text[col] === ' ') continue;
          const x = GUTTER + col * CELL_W;
          if (kind < 0 || kind >= this.kinds.length) {
            // A byte the game places nothing for (only a file can bring one in).
            g.fillStyle = '#f0f';
            g.fillRect(x + 2, y + 2, CELL_W - 4, CELL_H - 4);
            continue;
          }
          g.drawImage(this.figures[kind][r % 2], 14, 6, 44, 34, x, y, CELL_W, CELL_H);
          // A wall or a barrier is near white on the snow at this size: its cell is edged.
          g.strokeStyle = 'rgba(40, 50, 90, 0.45)';
          g.strokeRect(x + 0.5, y + 0.5, CELL_W - 1, CELL_H - 1);
        }
        g.strokeStyle = r % 10 === 0 ? '#99a' : '#d8d8e0';
        g.beginPath();
        g.moveTo(GUTTER, y + 0.5);
        g.lineTo(this.canvas.width, y + 0.5);
        g.stroke();
      }
      const cy = (this.cursor.row - top) * CELL_H;
      if (cy >= 0 && cy < this.canvas.height) {
        g.strokeStyle = '#f80';
        g.lineWidth = 2;
        g.strokeRect(GUTTER + this.cursor.column * CELL_W + 1, cy + 1, CELL_W - 2, CELL_H - 2);
        g.lineWidth = 1;
      }
    }
  }

  return { Grid, CELL_W, CELL_H, GUTTER };
})();
