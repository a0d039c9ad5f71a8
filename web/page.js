// The page around the machine: the module's files fetched with a progress bar (and what went
// wrong said in the page), the module's start (its command line from the page's address),
// the picture on the canvas at the browser's animation frame, the pause, the help, the menu
// with the score files, the DOS console's text, full screen, and the end of the program.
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
  if (TalmorixCourses.leaving) return;  // a course's link, on its way to the editor
  const WIDTH = 640, HEIGHT = 400;
  // MENDED M26: any address's parameters were taken, so a link played a script with no click
  // and wrote its rows into the visitor's stored rankings. A page a driver marked (which no
  // address can do) takes them, and keeps its files in a storage of its own, never the
  // player's; a player's page ignores them all.
  const test = typeof window.talmorixTest === 'object' && window.talmorixTest !== null ? window.talmorixTest : null;
  const params = new URLSearchParams(test ? location.search : '');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const consoleArea = document.getElementById('console');
  const $ = (id) => document.getElementById(id);
  // A run to watch (#run= in the address, web/watch.js): a page of its own, without the
  // visitor's stored files and without the page's input reaching the game.
  const watching = TalmorixWatch.requested();

  // wakes: how often the program woke from its sleep; inputWakes: how often input woke it;
  // scale: device pixels per dot (0 when not even one fits); pauses: how often play paused.
  const state = { framesShown: 0, lastFrameAt: 0, status: null, wakes: 0, inputWakes: 0,
    scale: 0, paused: false, pauses: 0, started: false, loaded: false, failure: null };

  // ---- the picture ---------------------------------------------------------------------
  // The largest whole number of device pixels per dot that fits the viewport, so that every
  // dot is square and sharp, placed on whole device pixels; on a screen too small for even
  // one (a phone at one device pixel per CSS pixel), the picture as large as fits, uneven
  // dots rather than a cut picture. Fitted again at every change of the viewport, of the
  // display's scale (which need not resize the viewport: the media query of the resolution
  // says it, and each new picture checks it, as an emulated scale changes no query's state
  // in the listeners' sight) and of the phone's orientation.
  // MENDED M27: the help, the buttons and the console below the picture took about 290 CSS
  // pixels of its room, so most desktops and every 150% display got one device pixel a dot,
  // and a phone the picture cut or its dots uneven; the picture now has the viewport.
  let fittedRatio = 0;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    fittedRatio = ratio;
    const view = document.documentElement;
    const below = watching ? $('watch').offsetHeight : 0;
    const deviceWidth = Math.round(view.clientWidth * ratio);
    const deviceHeight = Math.round(Math.max(0, view.clientHeight - below) * ratio);
    const fits = Math.min(deviceWidth / WIDTH, deviceHeight / HEIGHT);
    const scale = Math.floor(fits);
    const width = scale >= 1 ? WIDTH * scale : Math.floor(WIDTH * fits);
    const height = scale >= 1 ? HEIGHT * scale : Math.floor(HEIGHT * fits);
    const left = Math.floor((deviceWidth - width) / 2), top = Math.floor((deviceHeight - height) / 2);
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    canvas.style.left = `${left / ratio}px`;
    canvas.style.top = `${top / ratio}px`;
    document.documentElement.style.setProperty('--picture-width', `${width / ratio}px`);
    state.scale = Math.max(0, scale);
  }
  let resolution = null;
  function watchResolution() {
    if (resolution) resolution.removeEventListener('change', resolutionChanged);
    resolution = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    resolution.addEventListener('change', resolutionChanged);
  }
  function resolutionChanged() {
    fit();
    watchResolution();
  }
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  document.addEventListener('fullscreenchange', fit);
  watchResolution();
  fit();

  let pending = 0;         // the module's newest picture not yet on the canvas
  let scheduled = false;
  function woke(byInput) {
    state.wakes += 1;
    if (byInput) state.inputWakes += 1;
  }

  function show() {
    scheduled = false;
    if (pending === 0) return;
    if ((window.devicePixelRatio || 1) !== fittedRatio) resolutionChanged();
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

  // ---- the console, the panels ---------------------------------------------------------
  // The DOS console's banner is no news: the panel opens by itself for what the page says
  // (an import, a failure), for the program's standard error and for an end with a failure.
  function say(text, { open = true } = {}) {
    consoleArea.value += `${text}\n`;
    consoleArea.scrollTop = consoleArea.scrollHeight;
    if (open) openPanel('console-panel');
  }
  const print = (text) => say(text, { open: false });

  const PANELS = { help: 'help-button', menu: 'menu-button', 'console-panel': 'show-console' };
  function openPanel(id) {
    $(id).hidden = false;
    $(PANELS[id]).setAttribute('aria-expanded', 'true');
    if (id === 'console-panel') consoleArea.scrollTop = consoleArea.scrollHeight;
  }
  function closePanel(id) {
    $(id).hidden = true;
    $(PANELS[id]).setAttribute('aria-expanded', 'false');
  }
  const togglePanel = (id) => ($(id).hidden ? openPanel(id) : closePanel(id));

  // The help for the device in use, the others a tab away.
  function showHelp(device) {
    for (const part of document.querySelectorAll('[data-help]')) part.hidden = part.dataset.help !== device;
    for (const tab of document.querySelectorAll('#help-tabs button')) {
      tab.setAttribute('aria-pressed', String(tab.dataset.device === device));
    }
  }
  $('help-button').addEventListener('click', () => {
    showHelp(TalmorixInput.device());
    togglePanel('help');
  });
  $('help-tabs').addEventListener('click', (event) => {
    if (event.target.dataset.device) showHelp(event.target.dataset.device);
  });
  $('menu-button').addEventListener('click', () => togglePanel('menu'));
  $('show-console').addEventListener('click', () => togglePanel('console-panel'));
  for (const close of document.querySelectorAll('[data-close]')) {
    close.addEventListener('click', () => closePanel(close.dataset.close));
  }
  // A button clicked with the mouse gives the keys back to the game.
  document.addEventListener('click', (event) => {
    const control = event.target.closest('button');
    if (control && event.detail > 0) canvas.focus({ preventScroll: true });
  });

  // ---- the end -------------------------------------------------------------------------
  let resolveEnded;
  const ended = new Promise((resolve) => { resolveEnded = resolve; });

  function programEnded(status) {
    state.status = status;
    resumeGame();
    TalmorixInput.release();
    const text = watching ? TalmorixWatch.ended(status)
      : status === 0 ? 'The game has ended.'
      : status === 3 ? 'The machine was switched off.'
      : `The game ended with status ${status}.`;
    $('ended-text').textContent = text;
    if (watching) {
      $('again').textContent = 'Watch again';
      $('ended-leave').hidden = false;
    }
    $('ended').hidden = false;
    $('prompt').hidden = true;
    say(`(${text})`, { open: !watching && status !== 0 && status !== 3 });
    TalmorixStorage.settled().then(() => resolveEnded(status));
  }

  const again = () => TalmorixStorage.settled().then(() => location.reload());
  $('again').addEventListener('click', again);
  $('ended-leave').addEventListener('click', () => location.assign(location.href.split('#')[0]));
  document.addEventListener('keydown', (event) => {
    if (state.status === null || event.repeat || (event.key !== 'Enter' && event.key !== ' ')) return;
    if (event.target.closest && event.target.closest('button, input, textarea, summary')) return;
    event.preventDefault();
    again();
  });

  // ---- full screen ---------------------------------------------------------------------
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch((error) => say(`Full screen refused: ${error.message}`));
    }
  }
  $('fullscreen').addEventListener('click', toggleFullscreen);

  // ---- the pause -----------------------------------------------------------------------
  // A hidden tab, a window that lost the focus or the pause key holds the machine: its sleep
  // does not end until the player comes back and clicks, taps or presses a key (which the game
  // does not see), so the machine's clock, which lets go of time it could not run, goes on
  // from where it stood. Every button and key is let go; the picture stays, dimmed.
  // MENDED M28: a hidden tab's slowed timers ran the machine on, ten seconds away took the race
  // clock from 0:02.30 to 0:13.70; now the machine simply does not run meanwhile.
  let pause = null;
  const playing = () => state.started && state.status === null && Module.calledRun && !script && !watching;

  function pauseGame() {
    if (pause || !playing()) return;
    let resolve;
    const held = new Promise((r) => { resolve = r; });
    pause = { held, resolve };
    state.paused = true;
    state.pauses += 1;
    TalmorixInput.letGo();
    TalmorixInput.release();
    canvas.classList.add('paused');
    $('paused').hidden = false;
  }

  function resumeGame() {
    if (!pause) return;
    const { resolve } = pause;
    pause = null;
    state.paused = false;
    canvas.classList.remove('paused');
    $('paused').hidden = true;
    resolve();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') pauseGame();
  });
  window.addEventListener('blur', pauseGame);
  $('pause').addEventListener('click', () => {
    closePanel('menu');
    pauseGame();
  });

  // The first input starts play: the prompt goes.
  function start() {
    if (state.started) return;
    state.started = true;
    $('prompt').hidden = true;
  }

  // ---- scores --------------------------------------------------------------------------
  $('export').addEventListener('click', () => {
    TalmorixStorage.exportScores().catch((error) => say(`Export failed: ${error.message}`));
  });
  const plural = (count, word) => `${count} ${word}${count === 1 ? '' : 's'}`;

  // What is stored, to be seen and removed: an entry the page does not put back says why.
  const storedList = $('stored-list');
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
    $('stored-count').textContent = plural(entries.length, 'file');
    $('remove-all').disabled = entries.length === 0;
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
  $('remove-all').addEventListener('click', () => removeStored(null));

  $('import').addEventListener('change', (event) => {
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

  // ---- runs: watched, kept, shared -----------------------------------------------------
  function watchFile(file) {
    if (!file) return;
    TalmorixWatch.open(file).catch((error) => say(`${file.name} cannot be watched: ${error.message}.`));
  }
  $('watch-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    watchFile(file);
  });
  document.addEventListener('dragover', (event) => {
    if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) event.preventDefault();
  });
  document.addEventListener('drop', (event) => {
    if (!event.dataTransfer || event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    watchFile(event.dataTransfer.files[0]);
  });
  // A link opened in this tab, or a run to watch: the page starts anew at its address.
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith('#run=') || watching) TalmorixStorage.settled().then(() => location.reload());
  });

  const runsList = $('runs-list');
  async function showRuns() {
    if (!TalmorixRuns.attached()) return;
    const entries = await TalmorixRuns.all();
    runsList.replaceChildren(...entries.map(([name, { bytes }]) => {
      const races = TalmorixRecording.read(bytes).races.filter((race) => race.finished);
      const race = races[races.length - 1];
      const item = document.createElement('li');
      item.dataset.run = name;
      const what = document.createElement('span');
      what.textContent = race ? `${race.title || race.course} ${race.time} ${TalmorixRecording.place(race.place)}` +
        `${race.name ? ` ${race.name}` : ''}${race.date ? ` ${race.date}` : ''} ` : `${name} `;
      what.title = name;
      item.append(what);
      for (const [action, label] of [['watch', 'Watch'], ['link', 'Copy a link'], ['download', 'Download'], ['remove', 'Remove']]) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = label;
        button.dataset.action = action;
        button.dataset.name = name;
        item.append(button, ' ');
      }
      return item;
    }));
    $('runs-count').textContent = plural(entries.length, 'run');
  }
  const refreshRuns = () => showRuns().catch((error) => say(`The kept runs cannot be listed: ${error.message}`));

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  runsList.addEventListener('click', async (event) => {
    const { action, name } = event.target.dataset;
    if (!action) return;
    const entry = (await TalmorixRuns.all()).find(([key]) => key === name);
    if (!entry) return;
    const { bytes } = entry[1];
    if (action === 'watch') {
      TalmorixLink.address('run', bytes).then((address) => location.assign(address), (error) => say(`${name} cannot be watched: ${error.message}.`));
    } else if (action === 'link') {
      TalmorixShare.copyLink(bytes, `A link to the run ${name}`).catch((error) => say(`No link is made of ${name}: ${error.message}.`));
    } else if (action === 'download') {
      download(name, bytes);
    } else if (action === 'remove' && window.confirm(`Remove the kept run ${name} from this browser?`)) {
      TalmorixRuns.removed(name, { file: true }).then(() => say(`Removed the kept run ${name}.`));
    }
  });

  // A race whose run was kept has ended: its link offered at once.
  let lastKept = null;
  function runsChanged(change) {
    refreshRuns();
    if (!change.kept) return;
    lastKept = change;
    const races = TalmorixRecording.read(change.bytes).races.filter((race) => race.finished);
    $('kept-text').textContent = `Run kept: ${races.length ? TalmorixRecording.describe(races[races.length - 1]) : change.kept}.`;
    $('kept').hidden = false;
  }
  $('kept-copy').addEventListener('click', () => {
    if (lastKept) TalmorixShare.copyLink(lastKept.bytes, 'A link to this run').catch((error) => say(`No link is made: ${error.message}.`));
  });
  $('kept-close').addEventListener('click', () => { $('kept').hidden = true; });

  // ---- the module ----------------------------------------------------------------------
  const script = params.get('script');
  const args = ['--data', '/game'];
  if (script) args.push('--headless', '--script', '/test.script', '--shots', '/shots');
  if (params.get('date')) args.push('--date', params.get('date'));
  if (params.get('args')) args.push(...params.get('args').split(' ').filter((word) => word !== ''));

  // What went wrong before the program could start, in the page and the browser's console.
  function fail(text) {
    if (state.failure) return;
    state.failure = text;
    $('loading').hidden = true;
    $('prompt').hidden = true;
    $('failure-text').textContent = text;
    $('failure').hidden = false;
    console.error(`Talmorix: ${text}`);
  }
  const SERVE = 'Serve this folder over HTTP: for example run `python3 -m http.server 8000` in it ' +
    'and open http://localhost:8000/ in the browser.';

  window.Module = {
    arguments: args,
    print,
    printErr: (text) => {
      if (watching) TalmorixWatch.error(text);
      say(text, { open: !watching });
    },
    // The keeper's calls (a guest's watch keeps nothing).
    talmorixRunKept: (name) => (watching ? Promise.resolve(false) : TalmorixRuns.kept(name)),
    talmorixRunRemoved: (name) => (watching ? Promise.resolve() : TalmorixRuns.removed(name)),
    talmorixPage: { frame, ended: programEnded, woke, held: () => (pause ? pause.held : null) },
    preRun: [() => {
      const FS = Module.FS;
      if (watching) return;
      Module.addRunDependency('scores');
      const database = test ? 'talmorix-test' : 'talmorix';
      TalmorixCourses.attach(Module, { report: say, list: $('course-list'), ride: $('ride-back') });
      TalmorixStorage.attach(FS, { database, report: say, stored: refreshStored }).then(
        () => TalmorixRuns.attach(FS, TalmorixStorage.database(), { report: say, changed: runsChanged }).then(() => {
          refreshRuns();
        }, (error) => say(`The kept runs cannot be put back: ${error.message}`)),
      ).then(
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
    onRuntimeInitialized: () => {
      state.loaded = true;
      $('loading').hidden = true;
      if (watching) TalmorixWatch.ready();
      else if (!script && !state.started) $('prompt').hidden = false;
    },
    onAbort: (what) => {
      say(`The program stopped: ${what}`);
      if (!state.loaded) fail(`The game could not start: ${what}. Reload the page; if it fails again, the site's files may be damaged.`);
    },
  };

  // The module's three files, fetched here so that the page can show their progress and say
  // which one is missing; the module then takes them from memory.
  const FILES = ['talmorix.js', 'talmorix.wasm', 'talmorix.data'];
  const progress = $('progress');
  const got = FILES.map(() => 0), sizes = FILES.map(() => 0);
  function showProgress() {
    const total = sizes.every((size) => size > 0) ? sizes.reduce((a, b) => a + b, 0) : 0;
    const loaded = got.reduce((a, b) => a + b, 0);
    if (total > 0) {
      progress.max = total;
      progress.value = Math.min(loaded, total);
    }
    $('loading-text').textContent = `Loading the game… ${Math.round(loaded / 1024)} KB${total > 0 ? ` of ${Math.round(total / 1024)} KB` : ''}`;
  }

  async function download(index) {
    const name = FILES[index];
    let response;
    try {
      response = await fetch(name);
    } catch {
      throw new Error(`${name} could not be downloaded: the connection failed. Check the network and reload the page.`);
    }
    if (!response.ok) {
      throw new Error(`${name} could not be loaded: the server answered ${response.status} ${response.statusText}. ` +
        'Every file of the site\'s folder belongs beside index.html on the server; reload once it is there.');
    }
    // A length of the compressed body says nothing of the bytes read.
    if (!response.headers.get('Content-Encoding')) sizes[index] = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const chunks = [];
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        got[index] += value.length;
        showProgress();
      }
    } catch {
      throw new Error(`${name} could not be downloaded whole: the connection broke off. Reload the page.`);
    }
    const bytes = new Uint8Array(got[index]);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  async function load() {
    if (location.protocol === 'file:') {
      throw new Error(`This page was opened from a file (${location.href}), and a browser runs the ` +
        `game only from a web server. ${SERVE}`);
    }
    const [code, wasm, data] = await Promise.all(FILES.map((_, index) => download(index)));
    Module.wasmBinary = wasm.buffer;
    Module.getPreloadedPackage = () => data.buffer;
    const element = document.createElement('script');
    element.textContent = new TextDecoder().decode(code);
    document.body.append(element);
  }

  if (watching) {
    TalmorixWatch.attach(window.Module, { fail });
    fit();  // the controls below take their room from the picture
  }
  if (!watching) TalmorixInput.attach(canvas, {
    toggleFullscreen,
    paused: () => pause !== null,
    resume: resumeGame,
    togglePause: () => (pause ? resumeGame() : pauseGame()),
    start,
  }, { padWaitMs: Number(params.get('padwait')) });
  showProgress();
  load().catch((error) => fail(error.message));

  // Offline play: the service worker keeps the site's files once the page has loaded.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((error) => print(`This browser keeps no copy for offline play: ${error.message}`));
    });
  }

  // What a test driver reads.
  window.talmorix = {
    state,
    ended,
    readFile: (path) => Module.FS.readFile(path),
    fileExists: (path) => Module.FS.analyzePath(path).exists,
    watch: TalmorixWatch.state,
    screenText: () => (Module.calledRun ? Module.UTF8ToString(Module._web_screen_text()) : ''),
  };
})();
