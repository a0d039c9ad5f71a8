// What a recording says of itself in its `#:` lines (docs/recordings.md): its options, the
// races as their rankings showed them (the claims) and its end, for the watch view's line and
// the list of kept runs. The module alone decides whether a recording plays; this only reads.
'use strict';

const TalmorixRecording = (() => {
  const decoder = new TextDecoder();

  // A `=TEXT` word: its bytes, each %HH one byte, read as UTF-8.
  function text(word) {
    if (!word || word[0] !== '=') return '';
    const bytes = [];
    for (let i = 1; i < word.length; i += 1) {
      if (word[i] === '%' && /^[0-9A-F]{2}$/.test(word.slice(i + 1, i + 3))) {
        bytes.push(parseInt(word.slice(i + 1, i + 3), 16));
        i += 2;
      } else {
        bytes.push(word.charCodeAt(i) & 0xff);
      }
    }
    return decoder.decode(new Uint8Array(bytes));
  }

  // { recording, refreshHz, races: [{ finished, course, time, place, name, date, title }],
  //   end: { status, retraces } or null } of a recording's bytes. A line that does not read
  // is passed over: the module says what is wrong with a damaged recording.
  function read(bytes) {
    const result = { recording: false, refreshHz: 56.42, races: [], end: null };
    for (const line of decoder.decode(bytes).split(/\r?\n/)) {
      if (!line.startsWith('#: ')) continue;
      const words = line.slice(3).split(' ');
      if (words[0] === 'recording') result.recording = true;
      if (!result.recording) continue;
      if (words[0] === 'options') {
        const at = words.indexOf('refresh');
        if (at > 0 && Number(words[at + 1]) > 0) result.refreshHz = Number(words[at + 1]);
      } else if (words[0] === 'race' && words[1] === 'finished' && words.length >= 8) {
        result.races.push({ finished: true, course: words[2], time: words[3], place: Number(words[4]),
          name: text(words[5]), date: text(words[6]), title: text(words.slice(7).join(' ')) });
      } else if (words[0] === 'race' && words[1] === 'aborted') {
        result.races.push({ finished: false, course: words[2] });
      } else if (words[0] === 'end' && words.length >= 3) {
        result.end = { status: Number(words[1]), retraces: Number(words[2]) };
      }
    }
    return result;
  }

  const ORDINALS = { 1: 'st', 2: 'nd', 3: 'rd' };
  const place = (n) => (n > 0 ? `${n}${n % 100 >= 11 && n % 100 <= 13 ? 'th' : ORDINALS[n % 10] || 'th'}` : 'not ranked');

  // One race for a person: "BUNNY HILL 0:17.08 1st REC 12/24/26".
  function describe(race) {
    if (!race.finished) return `${race.course} aborted`;
    return [race.title || race.course, race.time, place(race.place), race.name, race.date]
      .filter((part) => part !== '').join(' ');
  }

  // Machine time of retrace k as m:ss.
  function clock(retraces, refreshHz) {
    const seconds = Math.floor(retraces / refreshHz);
    return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
  }

  return { read, describe, clock, place };
})();
