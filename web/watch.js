// The watch view: a recording played from power-on on a drive of its own (the module's
// watch body, src/host/web/watch_host.h), with the viewer's controls on screen and by keys,
// none of which the game sees, and where the run stands below the picture.
//
// A run to watch always comes in the address's fragment (#run=, web/link.js): a link, a file
// opened or dropped, a kept run's Watch. So the watch is a page of its own from the start,
// with nothing of the visitor's attached: no stored score or kept run is read or written by
// it, and a reload of the same address (back to the start) plays the same run anew.
'use strict';

const TalmorixWatch = (() => {
  const $ = (id) => document.getElementById(id);
  const SPEEDS = [1, 2, 4, 8];
  const RECORDING = '/watch.recording';
  const state = { requested: location.hash.startsWith('#run='), paused: false, speed: 1, retrace: 0,
    heading: null, bytes: null, ended: false, problem: null, errors: [] };
  let module = null;
  let ready = false;  // the module's functions can be called

  function control() {
    if (ready && !state.ended) module._web_watch_control(state.paused ? 1 : 0, state.speed);
  }

  function showControls() {
    $('watch-pause').textContent = state.paused ? 'Play' : 'Pause';
    $('watch-pause').setAttribute('aria-pressed', String(state.paused));
    $('watch-step').disabled = !state.paused || state.ended;
    for (const button of document.querySelectorAll('#watch-speeds button')) {
      button.setAttribute('aria-pressed', String(Number(button.dataset.speed) === state.speed));
    }
  }

  function showWhere() {
    const heading = state.heading;
    if (!heading) return;
    const whole = heading.end ? heading.end.retraces : 0;
    const at = TalmorixRecording.clock(state.retrace, heading.refreshHz);
    const of = whole ? ` of ${TalmorixRecording.clock(whole, heading.refreshHz)}` : '';
    const speed = state.paused ? 'paused' : `${state.speed}x`;
    $('watch-at').textContent = `${at}${of} · retrace ${state.retrace}${whole ? ` of ${whole}` : ''} · ${speed}`;
  }

  let whereScheduled = false;
  function at(retrace) {
    state.retrace = retrace;
    if (!whereScheduled) {
      whereScheduled = true;
      requestAnimationFrame(() => {
        whereScheduled = false;
        showWhere();
      });
    }
  }

  function pause(paused) {
    if (state.ended) return;
    state.paused = paused;
    control();
    showControls();
    showWhere();
  }
  function speed(factor) {
    state.speed = factor;
    state.paused = false;
    control();
    showControls();
    showWhere();
  }
  function step() {
    if (state.ended) return;
    if (!state.paused) {
      pause(true);
      return;
    }
    if (ready) module._web_watch_step();
  }
  const restart = () => location.reload();
  const leave = () => location.assign(location.href.split('#')[0]);

  function keyDown(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target.closest && event.target.closest('input, textarea')) return;
    const key = event.key;
    let done = true;
    if (key === ' ' || key === 'p' || key === 'P') pause(!state.paused);
    else if (['1', '2', '4', '8'].includes(key)) speed(Number(key));
    else if (key === '.' || key === 'ArrowRight') step();
    else if (key === 'Home' || key === 'r' || key === 'R') restart();
    else if (key === 'Escape') leave();
    else done = false;
    if (done) event.preventDefault();
  }

  // Called by the page in place of its own start: the module's arguments, and the run taken
  // from the fragment before the program starts. `say` reports into the page's console.
  function attach(Module, { fail }) {
    module = Module;
    document.body.classList.add('watching');
    $('watch').hidden = false;
    Module.talmorixWatch = { at, wake: null };
    for (const factor of SPEEDS) {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.speed = String(factor);
      button.id = `watch-speed-${factor}`;
      button.textContent = `${factor}x`;
      button.addEventListener('click', () => speed(factor));
      $('watch-speeds').append(button);
    }
    $('watch-pause').addEventListener('click', () => pause(!state.paused));
    $('watch-step').addEventListener('click', step);
    $('watch-restart').addEventListener('click', restart);
    $('watch-leave').addEventListener('click', leave);
    $('watch-share').addEventListener('click', () => {
      if (state.bytes) TalmorixShare.copyLink(state.bytes, 'A link to this run').catch((error) => fail(error.message));
    });
    document.addEventListener('keydown', keyDown);
    showControls();
    Module.arguments = ['--data', '/game', '--script', RECORDING];
    Module.preRun.push(() => {
      Module.addRunDependency('watch');
      TalmorixLink.decode(location.hash).then(({ bytes }) => {
        state.bytes = bytes;
        state.heading = TalmorixRecording.read(bytes);
        if (!state.heading.recording) throw new TalmorixLink.LinkError('the link carries no recording');
        $('watch-claims').textContent = state.heading.races.map(TalmorixRecording.describe).join(' · ');
        Module.FS.writeFile(RECORDING, bytes);
        showWhere();
        Module.removeRunDependency('watch');
      }).catch((error) => {
        state.problem = `This run cannot be watched: ${error.message}.`;
        fail(state.problem);
      });
    });
  }

  // What the program said on standard error, kept for the end.
  function error(text) {
    state.errors.push(text);
  }

  // The run's end, as the page shows it: what came of it, or why nothing played.
  function ended(status) {
    state.ended = true;
    showControls();
    const heading = state.heading;
    showWhere();
    if (status === 2) {
      const said = state.errors.map((line) => line.replace(/^talmorix: (\/watch\.recording: )?/, ''));
      state.problem = `This run cannot be watched: ${said.join('; ') || 'the recording does not play here'}.`;
      return state.problem;
    }
    const races = heading ? heading.races.map(TalmorixRecording.describe) : [];
    return `The run has ended${races.length ? `: ${races.join(' · ')}` : ''}.`;
  }

  // A recording the viewer opened or dropped: watched at its own address.
  async function open(file) {
    if (file.size > TalmorixLink.KINDS.run.limit) {
      throw new Error(`${file.name} is ${file.size} bytes, more than a recording can be`);
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (!TalmorixRecording.read(bytes).recording) throw new Error(`${file.name} is no recording`);
    const address = await TalmorixLink.address('run', bytes);
    const payload = address.length - address.indexOf('#run=') - 5;
    if (payload > TalmorixLink.PAYLOAD_MAX) throw new Error(`${file.name} is too large to be watched in the page`);
    location.assign(address);
  }

  // The module is there, its program about to start: the controls chosen so far take effect.
  function markReady() {
    ready = true;
    control();
  }

  return { requested: () => state.requested, attach, ready: markReady, error, ended, open, state };
})();
