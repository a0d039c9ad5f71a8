// Tar archives of any shape, damaged ones included: each entry a ustar header with a right
// checksum over whatever its fields hold.
//   entry: { name, data (a Buffer or a string), size (the size field's text, by default the
//   data's length in octal), type ('0' by default) }
function header({ name, data, size, type = '0' }) {
  const block = Buffer.alloc(512);
  block.write(name, 0, 100, 'latin1');
  block.write('0000644\0', 100, 'latin1');
  block.write('0000000\0', 108, 'latin1');
  block.write('0000000\0', 116, 'latin1');
  block.write(`${size ?? data.length.toString(8).padStart(11, '0')}\0`.slice(0, 12), 124, 'latin1');
  block.write('15000000000\0', 136, 'latin1');
  block.write(type, 156, 'latin1');
  block.write('ustar\x0000', 257, 'latin1');
  block.write('        ', 148, 'latin1');
  let sum = 0;
  for (const byte of block) sum += byte;
  block.write(`${sum.toString(8).padStart(6, '0')}\0 `, 148, 'latin1');
  return block;
}

export function tarOf(entries) {
  const parts = [];
  for (const entry of entries) {
    const data = Buffer.from(entry.data ?? '', 'latin1');
    parts.push(header({ ...entry, data }), data, Buffer.alloc((512 - (data.length % 512)) % 512));
  }
  parts.push(Buffer.alloc(1024));
  return Buffer.concat(parts);
}
