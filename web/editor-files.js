// Courses in and out of the editor: a shipped course from the site, a .MAP file chosen or
// dropped, a link's course; a save as a .MAP download and a link to the course. What comes
// from a file or a link is a stranger's input: its size is bounded before it is read, and
// the game's own reader takes it in line by line.
'use strict';

const CourseFiles = (() => {
  // As much as a link may carry: the game's 2,000 rows of 40 bytes are about 86 KB.
  const FILE_MAX = TalmorixLink.KINDS.course.limit;

  class FileError extends Error {}

  async function shippedNames() {
    const response = await fetch('TALMORIX.PRF');
    if (!response.ok) throw new FileError('the site carries no course index');
    const text = new TextDecoder('latin1').decode(await response.arrayBuffer());
    return text.split(/\r?\n/).map((line) => line.trim()).filter((line) => line && !line.startsWith(';'));
  }

  async function shipped(name) {
    const response = await fetch(encodeURIComponent(name));
    if (!response.ok) throw new FileError(`the site has no course ${name}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function fromFile(file) {
    if (file.size > FILE_MAX) throw new FileError(`${file.name} has ${file.size} bytes; a course map has at most ${FILE_MAX}`);
    return new Uint8Array(await file.arrayBuffer());
  }

  // A DOS name for a download: the name it came by, or COURSE.MAP.
  function saveName(name) {
    const base = (name || 'COURSE.MAP').replace(/[^A-Za-z0-9_.-]/g, '_');
    return /\.map$/i.test(base) ? base : `${base}.MAP`;
  }

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = saveName(name);
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  const linkTo = (bytes) => TalmorixLink.address('course', bytes, 'editor.html');

  // The course of this page's address, or null.
  async function fromAddress() {
    const link = await TalmorixLink.decode(location.hash);
    return link && link.kind === 'course' ? link.bytes : null;
  }

  return { shippedNames, shipped, fromFile, download, linkTo, fromAddress, saveName, FileError, FILE_MAX };
})();
