// The page around the machine: the module's start (its command line from the page's
// address), the picture on the canvas at the browser's animation frame, the DOS console's
// text below it, full screen, and the end of the program.
//
// Test parameters of the address, taken only in a page that a test driver marked before its
// scripts ran (window.talmorixTest, as tests/web/support/browser.mjs does): `script=URL` plays that input
// script headless on the virtual clock, with its shots in /shots of the page's file system;
// `date=YYYY-MM-DD` is the date DOS reports; `args=WORDS` adds host options (`--memory 40`);
// `padwait=MS` is how long the page listens for gamepads after the last input
// (web/input.js). The mark's `files` ({ name: bytes }) go into /scores for the run only, as
// files beside the game's own. window.talmorix gives a test driver the page's state and files.
'use strict';

(() => {
  const WIDTH = 640, HEIGHT = 400;
  // MENDED M26: any address's parameters were taken, so a link played a script with no click
  // and wrote its rows into the visitor's stored rankings. A page a driver marked (which no
  // address can do) takes them, and keeps its files in a storage of its own, never the
  // player's; a player's page ignores them all.
  const test = typeof window.talmorixTest === 'object' && window.talmorixTest !== null ? window.talmorixTest : null;
  const params = new URLSearchParams(test ? location.search : '');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const consoleArea = document.getElementById('console');

  // ---- the picture ---------------------------------------------------------------------
  // The largest whole number of device pixels per dot that fits the stage, so that every dot
  // stays square and sharp; never less than one. On a screen narrower than the picture (a
  // phone) the picture fills the width instead, as a whole multiple would leave it a thumbnail.
  function fit() {
    if (window.innerWidth < WIDTH) {
      const width = stage.clientWidth;
      canvas.style.width = `${width}px`;
      canvas.style.height = `${(width * HEIGHT) / WIDTH}px`;
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const width = stage.clientWidth * ratio, height = stage.clientHeight * ratio;
    const scale = Math.max(1, Math.floor(Math.min(width / WIDTH, height / HEIGHT)));
    canvas.style.width = `${(WIDTH * scale) / ratio}px`;
    canvas.style.height = `${(HEIGHT * scale) / ratio}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  let pending = 0;         // the module's newest picture not yet on the canvas
  let scheduled = false;
  // wakes: how often the program woke from its sleep; inputWakes: how often input woke it.
  const state = { framesShown: 0, lastFrameAt: 0, status: null, wakes: 0, inputWakes: 0 };
  function woke(byInput) {
    state.wakes += 1;
    if (byInput) state.inputWakes += 1;
  }

  function show() {
    scheduled = false;
    if (pending === 0) return;
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pending, WIDTH * HEIGHT * 4);
    context.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
    pending = 0;
    state.framesShown += 1;
    state.lastFrameAt = performance.now();
    if (typeof window.talmorixFrameWatch === 'function') {
      window.talmorixFrameWatch(context.getImageData(0, 0, WIDTH, HEIGHT).data, state.lastFrameAt);
    }
  }

  // A new picture only asks for an animation frame: a screen that does not change costs the
  // browser no drawing at all.
  function frame(pixels) {
    pending = pixels;
    if (!scheduled) {
      scheduled = true;
      requestAnimationFrame(show);
    }
  }

  // ---- the console, the end ------------------------------------------------------------
  function say(text) {
    consoleArea.value += `${text}\n`;
    consoleArea.scrollTop = consoleArea.scrollHeight;
  }

  let resolveEnded;
  const ended = new Promise((resolve) => { resolveEnded = resolve; });

  function programEnded(status) {
    state.status = status;
    TalmorixInput.release();
    const text = status === 0 ? 'The game has ended.'
      : status === 3 ? 'The machine was switched off.'
      : `The game ended with status ${status}.`;
    document.getElementById('ended-text').textContent = text;
    document.getElementById('ended').hidden = false;
    say(`(${text})`);
    TalmorixStorage.settled().then(() => resolveEnded(status));
  }

  document.getElementById('again').addEventListener('click', () => {
    TalmorixStorage.settled().then(() => location.reload());
  });

  // ---- full screen ---------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      stage.requestFullscreen().catch((error) => say(`Full screen refused: ${error.message}`));
    }
  }
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.addEventListener('fullscreenchange', fit);

  // ---- scores --------------------------------------------------------------------------
  document.getElementById('export').addEventListener('click', () => {
    TalmorixStorage.exportScores().catch((error) => say(`Export failed: ${error.message}`));
  });
  const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

  // What is stored, to be seen and removed: an entry the page does not put back says why.
  const storedList = document.getElementById('stored-list');
  async function showStored() {
    if (!TalmorixStorage.attached()) return;
    const entries = await TalmorixStorage.list();
    storedList.replaceChildren(...entries.map(([name, size, problem]) => {
      const item = document.createElement('li');
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Remove';
      remove.dataset.name = name;
      item.append(`${name} (${plural(size, 'byte')})${problem ? `: ${problem}, not used` : ''} `, remove);
      return item;
    }));
    document.getElementById('stored-count').textContent = plural(entries.length, 'file');
    document.getElementById('remove-all').disabled = entries.length === 0;
  }
  const refreshStored = () => showStored().catch((error) => say(`The stored files cannot be listed: ${error.message}`));
  function removeStored(names) {
    const what = names ? names[0] : 'every stored score file';
    if (!window.confirm(`Remove ${what} from this browser? Its rankings are lost unless exported.`)) return;
    TalmorixStorage.remove(Module.FS, names)
      .then((gone) => say(`Removed ${gone.length === 1 ? gone[0] : plural(gone.length, 'stored file')}.`))
      .catch((error) => say(`Removing failed: ${error.message}`))
      .then(refreshStored);
  }
  storedList.addEventListener('click', (event) => {
    if (event.target.dataset.name !== undefined) removeStored([event.target.dataset.name]);
  });
  document.getElementById('remove-all').addEventListener('click', () => removeStored(null));

  document.getElementById('import').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    TalmorixStorage.importScores(Module.FS, file)
      .then(({ imported, skipped }) => {
        say(imported.length === 0 ? `Imported no score file from ${file.name}.`
          : `Imported ${plural(imported.length, 'score file')}: ${imported.join(', ')}.`);
        for (const [name, why] of skipped) say(`  skipped ${name}: ${why}`);
      }, (error) => say(`Import failed, nothing stored: ${file.name}: ${error.message}.`))
      .then(refreshStored);
  });

  // ---- the module ----------------------------------------------------------------------
  const script = params.get('script');
  const args = ['--data', '/game'];
  if (script) args.push('--headless', '--script', '/test.script', '--shots', '/shots');
  if (params.get('date')) args.push('--date', params.get('date'));
  if (params.get('args')) args.push(...params.get('args').split(' ').filter((word) => word !== ''));

  window.Module = {
    arguments: args,
    print: say,
    printErr: say,
    talmorixPage: { frame, ended: programEnded, woke },
    preRun: [() => {
      const FS = Module.FS;
      Module.addRunDependency('scores');
      const database = test ? 'talmorix-test' : 'talmorix';
      TalmorixStorage.attach(FS, { database, report: say, stored: refreshStored }).then(
        () => {
          refreshStored();
          for (const [name, bytes] of Object.entries(test?.files ?? {})) {
            FS.writeFile(`/scores/${name}`, new Uint8Array(bytes));
          }
          Module.removeRunDependency('scores');
        },
        (error) => {
          say(`The score files cannot be kept in this browser: ${error.message}`);
          Module.removeRunDependency('scores');
        });
      if (script) {
        Module.addRunDependency('script');
        fetch(script).then((response) => {
          if (!response.ok) throw new Error(`${script}: ${response.status}`);
          return response.text();
        }).then((text) => {
          FS.writeFile('/test.script', text);
          Module.removeRunDependency('script');
        }, (error) => {
          say(`The script cannot be read: ${error.message}`);
          Module.removeRunDependency('script');
        });
      }
    }],
    onAbort: (what) => say(`The program stopped: ${what}`),
  };

  TalmorixInput.attach(canvas, toggleFullscreen, { padWaitMs: Number(params.get('padwait')) });

  // What a test driver reads.
  window.talmorix = {
    state,
    ended,
    readFile: (path) => Module.FS.readFile(path),
    fileExists: (path) => Module.FS.analyzePath(path).exists,
    screenText: () => (Module.calledRun ? Module.UTF8ToString(Module._web_screen_text()) : ''),
  };
})();
