// The editor's module (talmorix-editor.wasm): the game's own reader, checker and race view,
// called with bytes in and pictures and text out. Every call returns at once.
'use strict';

const EditorModule = (() => {
  const COLUMNS = 40;
  const latin1 = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');
  const bytesOf = (text) => {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  };

  async function load() {
    const m = await TalmorixEditor();
    const put = (bytes) => {
      const at = m._editor_buffer(bytes.length);
      m.HEAPU8.set(bytes, at);
    };
    const kinds = [];
    const count = m._editor_kind_count();
    const width = m._editor_kind_width();
    const height = m._editor_kind_height();
    for (let k = 0; k < count; k++) {
      // The figure of each row parity: a pair's first changes colour from row to row.
      const pictures = [0, 1].map((parity) => {
        const at = m._editor_draw_kind(k, parity);
        return new ImageData(new Uint8ClampedArray(m.HEAPU8.slice(at, at + width * height * 4).buffer), width, height);
      });
      kinds.push({
        letter: String.fromCharCode(m._editor_kind_letter(k)),
        pairing: ['alone', 'first', 'second'][m._editor_kind_pairing(k)],
        blocks: m._editor_kind_blocks(k) !== 0,
        pictures,
      });
    }
    return {
      kinds,
      // A map file's bytes as the game reads them: { title, rows } (rows as 40-byte strings).
      read(bytes) {
        put(bytes);
        const count = m._editor_read_map();
        const rows = [];
        for (let r = 0; r < count; r++) {
          const at = m._editor_row(r);
          rows.push(latin1(m.HEAPU8.subarray(at, at + COLUMNS)));
        }
        return { title: m.UTF8ToString(m._editor_title()), rows };
      },
      // The checker's findings on a map file's bytes, as talmorix-pack check-map gives them
      // for a file of that name: { line, column, row, text }.
      check(bytes, name) {
        put(bytes);
        const text = m.UTF8ToString(m.ccall('editor_check', 'number', ['string'], [name]));
        return text.split('\n').filter((line) => line !== '').map((line) => {
          const [lineNumber, column, ...rest] = line.split('\t');
          const number = Number(lineNumber);
          return { line: number, column: Number(column), row: m._editor_row_of_line(number), text: rest.join('\t') };
        });
      },
      // The race view at `row` of these rows with the camera at cameraX: 640 x 400 pixels.
      view(rows, row, cameraX) {
        put(bytesOf(rows.join('')));
        m._editor_set_rows(rows.length);
        const at = m._editor_draw_view(row, cameraX);
        return new ImageData(new Uint8ClampedArray(m.HEAPU8.slice(at, at + 640 * 400 * 4).buffer), 640, 400);
      },
    };
  }

  return { load, latin1, bytesOf, COLUMNS };
})();
