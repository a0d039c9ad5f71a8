// A file carried in a link: a run (a recording) or a course (a .MAP file) in the fragment of
// the page's address, so that it never reaches a server and a link works from any copy of
// the site.
//
//   #run=PAYLOAD      a recording, played as a guest in the watch view
//   #course=PAYLOAD   a course map, opened in the editor
//
// PAYLOAD is the file compressed as raw DEFLATE and written in base64url without padding.
// The browser's own CompressionStream makes and reads it; the desktop's `talmorix --watch`
// reads the same payload with zlib. A link is a stranger's input: its length is bounded
// before anything is decoded, its alphabet checked, and the inflated bytes are cut off at the
// kind's limit, so a small link cannot grow into a large file.
'use strict';

const TalmorixLink = (() => {
  // What each kind may inflate to: a recording carries at most 8 MB of files and its moves;
  // a course map of the game's 2,000 rows of 40 objects is about 86 KB.
  const KINDS = {
    run: { limit: 9 * 1024 * 1024 },
    course: { limit: 256 * 1024 },
  };
  // A payload longer than this is refused before it is decoded: a long address is slow in
  // every browser and dropped by some servers' logs and by chat programs long before it.
  const PAYLOAD_MAX = 2 * 1024 * 1024;
  const ALPHABET = /^[A-Za-z0-9_-]*$/;

  class LinkError extends Error {}

  function base64url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function unbase64url(text) {
    if (!ALPHABET.test(text) || text.length % 4 === 1) {
      throw new LinkError('the link is damaged: its payload is not base64url');
    }
    const padded = text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4);
    const binary = atob(padded);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function pipe(bytes, transform, limit) {
    const reader = new Blob([bytes]).stream().pipeThrough(transform).getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > limit) {
        reader.cancel().catch(() => {});
        throw new LinkError(`the link's file is larger than ${limit} bytes`);
      }
      parts.push(value);
    }
    const out = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  // The fragment (without '#') for a file of a kind.
  async function encode(kind, bytes) {
    if (!KINDS[kind]) throw new LinkError(`no link is made of a ${kind}`);
    if (bytes.length > KINDS[kind].limit) {
      throw new LinkError(`the file is larger than ${KINDS[kind].limit} bytes`);
    }
    const packed = await pipe(bytes, new CompressionStream('deflate-raw'), Infinity);
    return `${kind}=${base64url(packed)}`;
  }

  // { kind, bytes } of a fragment (with or without '#'), null when the fragment carries no
  // file; a damaged one throws a LinkError whose message says why, fit to show the player.
  async function decode(fragment) {
    const text = fragment.startsWith('#') ? fragment.slice(1) : fragment;
    const equals = text.indexOf('=');
    if (equals < 0) return null;
    const kind = text.slice(0, equals);
    if (!Object.hasOwn(KINDS, kind)) return null;
    const payload = text.slice(equals + 1);
    if (payload.length > PAYLOAD_MAX) {
      throw new LinkError(`the link is too long (${payload.length} characters)`);
    }
    if (payload.length === 0) throw new LinkError('the link is damaged: it carries nothing');
    const packed = unbase64url(payload);
    try {
      return { kind, bytes: await pipe(packed, new DecompressionStream('deflate-raw'), KINDS[kind].limit) };
    } catch (error) {
      if (error instanceof LinkError) throw error;
      throw new LinkError('the link is damaged: its payload does not inflate');
    }
  }

  // The whole address of a link to a page of this site (index.html, editor.html).
  async function address(kind, bytes, page = 'index.html') {
    return `${new URL(page, location.href).href.split('#')[0]}#${await encode(kind, bytes)}`;
  }

  return { encode, decode, address, LinkError, KINDS, PAYLOAD_MAX };
})();
