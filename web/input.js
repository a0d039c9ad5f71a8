// The page's mouse and keys as the machine's, queued in the module (src/host/web/web_input.h)
// and handed to the machine at its hooks: the mouse at the next tick of the mouse clock, the
// keys at the next retrace.
//
// The mouse: a click into the picture asks for pointer lock, and that click does not reach
// the game; while locked, the raw movement counts and both buttons go to the bus mouse, and
// the picture shows no context menu. The browser keeps Escape for itself while the pointer is
// locked: the first Escape frees the mouse and the game does not see it; with the mouse free,
// Escape is the game's ESC. Losing the lock or the focus lets go every button and key.
// The keys: the arrow keys move the mouse while held, Space is the left button and X the
// right one (src/host/adapters.h: the rule the window's keys follow too); printable
// characters, Backspace and Return into the keyboard buffer (Return and ESC also held in the
// key matrix while down), Pause for STOP, Ctrl+C for Ctrl-C, F11 for full screen.
// Gamepads (the browser's Gamepad API, the standard layout): read at every animation frame
// while one is connected; the left stick and the D-pad move, A is the left button, B the
// right one, Start is ESC. A page that listens for pads makes the browser poll its devices
// sixty times a second, which costs a waiting page more than all its own work: the page
// listens from its start, for a minute after the player's last key, click, touch or pointer
// move, and for as long as a pad is connected; after that, the next of those listens again.
// Touch: a finger dragged over the picture moves the mouse, a dot of the picture a count; a
// tap is a click of the left button, a tap of two fingers one of the right button. On the
// name grid a tap picks the cell under the finger: the mouse is driven into the grid's top
// left corner, where the game's limits hold it, then moved to that cell, then clicked; a drag
// there only moves the cursor. The picture takes every touch, so the page neither scrolls
// nor zooms under a finger. The touch buttons in the corners (#touch-pad) are held arrow
// keys and held buttons, shown while a finger is the device in use.
// The pause: F9 (a key the game never gets) pauses and goes on; while paused, the click, tap
// or key that brings the player back only ends the pause.
'use strict';

const TalmorixInput = (() => {
  // The kinds of WebKey, in the order of web_input.h.
  const KEY = { character: 0, escDown: 1, escUp: 2, returnDown: 3, returnUp: 4, stop: 5, ctrlC: 6 };
  // The devices and directions of src/host/adapters.h, in its order.
  const DEVICE = { mouse: 0, keys: 1, pad: 2, touch: 3 };
  const DEVICE_NAMES = ['mouse', 'keys', 'pad', 'touch'];
  const ARROWS = { ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3 };
  // The keys that are the mouse's buttons: true for the left one.
  const BUTTON_KEYS = { ' ': true, x: false, X: false };
  // An Escape that comes this soon after the lock was lost is the one that freed the mouse
  // (a browser may free it first and then deliver the key).
  const FREEING_ESCAPE_MS = 250;
  let canvas = null;
  const swallowed = new Set();  // buttons whose press took the lock: their release is not the game's
  let unlockedAt = -Infinity;
  let restX = 0, restY = 0;  // fractions of a count not yet handed over
  let page = { toggleFullscreen() {}, paused: () => false, resume() {}, togglePause() {}, start() {} };
  let device = window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? DEVICE.touch : DEVICE.mouse;
  function using(which) {
    device = which;
    const pad = document.getElementById('touch-pad');
    if (pad) pad.hidden = which !== DEVICE.touch;
  }

  const ready = () => typeof Module !== 'undefined' && Module.calledRun && window.talmorix &&
    window.talmorix.state.status === null;
  const locked = () => document.pointerLockElement === canvas;
  // Each event handed over also wakes the page from its sleep (src/host/web/web_host.cpp).
  const call = (name, ...args) => {
    if (!ready()) return;
    Module[name](...args);
    if (Module.talmorixWake) Module.talmorixWake();
  };
  const key = (what, character = 0) => call('_web_key', what, character);

  // Keys go to the game unless a control of the page (a button, the console) has the focus.
  function forGame(event) {
    const target = event.target;
    return locked() || target === canvas || target === document.body ||
      target === document.documentElement;
  }

  const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock']);

  function keyDown(event) {
    if (event.key === 'F11') {
      event.preventDefault();
      if (!event.repeat) page.toggleFullscreen();
      return;
    }
    if (!forGame(event)) return;
    if (event.key === 'F9') {
      event.preventDefault();
      if (!event.repeat) page.togglePause();
      return;
    }
    if (page.paused()) {
      if (MODIFIERS.has(event.key)) return;
      event.preventDefault();
      if (!event.repeat) page.resume();
      return;
    }
    page.start();
    let taken = true;
    if (event.key in ARROWS) {
      if (!event.repeat) call('_web_hold', ARROWS[event.key], 1);
    } else if (event.key in BUTTON_KEYS && !event.ctrlKey && !event.metaKey && !event.altKey) {
      if (!event.repeat) call('_web_device_button', BUTTON_KEYS[event.key] ? 1 : 0, 1, DEVICE.keys);
    } else if (event.key === 'Escape') {
      if (locked()) {
        document.exitPointerLock();
      } else if (performance.now() - unlockedAt >= FREEING_ESCAPE_MS) {
        key(KEY.escDown);  // a held key repeats as it does on the machine
      }
    } else if (event.key === 'Enter') {
      key(KEY.returnDown);
    } else if (event.key === 'Backspace') {
      key(KEY.character, 8);
    } else if (event.key === 'Pause') {
      if (!event.repeat) key(KEY.stop);
    } else if (event.ctrlKey && (event.key === 'c' || event.key === 'C')) {
      if (!event.repeat) key(KEY.ctrlC);
    } else if (event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey) {
      const code = event.key.charCodeAt(0);
      if (code >= 0x20 && code <= 0x7e) key(KEY.character, code); else taken = false;
    } else {
      taken = false;
    }
    if (taken) {
      event.preventDefault();
      using(DEVICE.keys);
    }
  }

  // A key let go goes up wherever the focus is, so that none stays down.
  function keyUp(event) {
    if (event.key in ARROWS) call('_web_hold', ARROWS[event.key], 0);
    if (event.key in BUTTON_KEYS) call('_web_device_button', BUTTON_KEYS[event.key] ? 1 : 0, 0, DEVICE.keys);
    if (event.key === 'Escape') key(KEY.escUp);
    if (event.key === 'Enter') key(KEY.returnUp);
  }

  // ---- gamepads --------------------------------------------------------------------------
  // The first connected pad, in the standard layout: axes 0 and 1 the left stick, buttons 12
  // to 15 the D-pad, 0 A, 1 B, 9 Start. Its state is handed over only when it changed.
  const PAD_BUTTONS = [[12, 1], [13, 2], [14, 4], [15, 8], [0, 16], [1, 32], [9, 64]];
  let padPolling = false;
  let padLast = '';

  function padState() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    const pad = pads.find((p) => p && p.connected);
    if (!pad) return null;
    const axis = (i) => Math.round(Math.max(-1, Math.min(1, pad.axes[i] || 0)) * 32767);
    let buttons = 0;
    for (const [index, bit] of PAD_BUTTONS) if (pad.buttons[index]?.pressed) buttons |= bit;
    return [axis(0), axis(1), buttons];
  }

  function pollPads() {
    const state = padState();
    const text = state ? state.join(' ') : '0 0 0';
    if (text !== padLast) {
      if (padLast !== '' && state) {
        using(DEVICE.pad);
        page.start();
      }
      padLast = text;
      const [x, y, buttons] = state || [0, 0, 0];
      call('_web_pad', x, y, buttons);
    }
    if (state) {
      requestAnimationFrame(pollPads);
    } else {
      padPolling = false;
      padWaitFrom = -Infinity;
      if (padListening) listenForPads();  // a minute more after the pad went
    }
  }

  function padConnected() {
    if (padPolling) return;
    padPolling = true;
    requestAnimationFrame(pollPads);
  }

  const PAD_WAIT_MS = 60000;
  let padWaitMs = PAD_WAIT_MS;
  let padListening = false;
  let padWait = 0;             // the timer that ends the listening
  let padWaitFrom = -Infinity;  // when it was last set

  // The player is here: the page listens for pads for another minute. Moves of the pointer
  // come by the hundred: the timer is set again once a second at most.
  function listenForPads() {
    const now = performance.now();
    if (padListening && now - padWaitFrom < 1000) return;
    padWaitFrom = now;
    clearTimeout(padWait);
    padWait = setTimeout(stopListeningForPads, padWaitMs);
    if (padListening) return;
    padListening = true;
    window.addEventListener('gamepadconnected', padConnected);
    padConnected();  // a pad the browser already knows: polled at once
  }

  function stopListeningForPads() {
    if (padPolling) return;  // a connected pad: its poll's end sets the timer again
    padListening = false;
    window.removeEventListener('gamepadconnected', padConnected);
  }

  // ---- touch -----------------------------------------------------------------------------
  // One gesture: from the first finger down to the last one up. It is a tap when it was short
  // and no finger moved far; otherwise what the first finger was dragged went to the mouse.
  const TAP_MS = 300, TAP_MOVE = 10;  // CSS pixels
  let gesture = null;

  function dotsPerPixel() {
    const box = canvas.getBoundingClientRect();
    return box.width > 0 ? canvas.width / box.width : 1;
  }

  function touchStart(event) {
    event.preventDefault();
    canvas.focus();
    using(DEVICE.touch);
    if (!gesture) {
      const t = event.changedTouches[0];
      // The touch that ends a pause is not the game's.
      const ignored = page.paused();
      if (ignored) page.resume(); else page.start();
      gesture = { started: performance.now(), fingers: 0, moved: 0, finger: t.identifier,
        x: t.clientX, y: t.clientY, startX: t.clientX, startY: t.clientY, restX: 0, restY: 0,
        ignored };
    }
    gesture.fingers = Math.max(gesture.fingers, event.touches.length);
  }

  function touchMove(event) {
    event.preventDefault();
    if (!gesture || gesture.ignored) return;
    for (const t of event.changedTouches) {
      if (t.identifier !== gesture.finger) continue;
      const dx = t.clientX - gesture.x, dy = t.clientY - gesture.y;
      gesture.x = t.clientX;
      gesture.y = t.clientY;
      gesture.moved += Math.abs(dx) + Math.abs(dy);
      const scale = dotsPerPixel();
      gesture.restX += dx * scale;
      gesture.restY += dy * scale;
      const countX = Math.trunc(gesture.restX), countY = Math.trunc(gesture.restY);
      gesture.restX -= countX;
      gesture.restY -= countY;
      if (countX !== 0 || countY !== 0) call('_web_mouse_move', countX, countY);
    }
  }

  function touchEnd(event) {
    event.preventDefault();
    if (!gesture || event.touches.length > 0) return;
    const tap = !gesture.ignored && performance.now() - gesture.started < TAP_MS && gesture.moved < TAP_MOVE;
    const cell = tap && gesture.fingers === 1 && onNameGrid() ? gridCell(gesture.startX, gesture.startY) : undefined;
    if (cell !== undefined) {
      if (cell) pickCell(cell);  // a tap beside the grid enters nothing
    } else if (tap) {
      const left = gesture.fingers >= 2 ? 0 : 1;
      // Down and up at once: the adapter holds the press for the shortest the game sees.
      call('_web_device_button', left, 1, DEVICE.touch);
      call('_web_device_button', left, 0, DEVICE.touch);
    }
    gesture = null;
  }

  // ---- the name grid ---------------------------------------------------------------------
  // MENDED M29: a tap was a click wherever the cursor stood, and the few pixels a finger flicks
  // in a tap moved it a cell first ("TAP" came out "TAAP"); a tap now picks the cell under
  // the finger, and a drag only moves the cursor.
  // The game's grid of 19 by 4 cells, each 16 by 16 dots from (168, 304) of the picture, the
  // mouse's position 10 units a cell from 0 at its top left (src/scores/ranking_screen.cpp).
  const GRID = { left: 168, top: 304, cell: 16, columns: 19, rows: 4, units: 10 };
  const GRID_SHOWN = /^ {21}3456789:;<=>\?@ABCDE/m;  // its second row in the text screen
  const onNameGrid = () => ready() && GRID_SHOWN.test(window.talmorix.screenText());
  // The cell under a point of the page, null beside the grid.
  function gridCell(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    const x = ((clientX - box.left) * canvas.width) / box.width;
    const y = ((clientY - box.top) * canvas.height) / box.height;
    const k = Math.floor((x - GRID.left) / GRID.cell), r = Math.floor((y - GRID.top) / GRID.cell);
    return k >= 0 && k < GRID.columns && r >= 0 && r < GRID.rows ? [k, r] : null;
  }
  // Each step reaches its own ticks of the mouse clock (120 a second), the corner's counts
  // clamped there before the cell's are counted; taps come one after the other.
  const STEP_MS = 80;
  const after = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  let picking = Promise.resolve();
  function pickCell([k, r]) {
    picking = picking.then(async () => {
      call('_web_mouse_move', -(GRID.columns + 1) * GRID.units, -(GRID.rows + 1) * GRID.units);
      await after(STEP_MS);
      call('_web_mouse_move', k * GRID.units + GRID.units / 2, r * GRID.units + GRID.units / 2);
      await after(STEP_MS);
      call('_web_device_button', 1, 1, DEVICE.touch);
      call('_web_device_button', 1, 0, DEVICE.touch);
      await after(STEP_MS);
    });
  }

  // ---- the touch buttons -------------------------------------------------------------------
  // Held while a finger is on them: an arrow key's hold, or a button of the finger.
  function touchPad(pad) {
    const release = (control) => {
      if (!control.classList.contains('held')) return;
      control.classList.remove('held');
      if (control.dataset.hold !== undefined) call('_web_hold', Number(control.dataset.hold), 0);
      else call('_web_device_button', Number(control.dataset.button), 0, DEVICE.touch);
    };
    for (const control of pad.querySelectorAll('button')) {
      control.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        if (page.paused()) {
          page.resume();
          return;
        }
        page.start();
        control.setPointerCapture?.(event.pointerId);
        control.classList.add('held');
        if (control.dataset.hold !== undefined) call('_web_hold', Number(control.dataset.hold), 1);
        else call('_web_device_button', Number(control.dataset.button), 1, DEVICE.touch);
      });
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
        control.addEventListener(type, () => release(control));
      }
      control.addEventListener('contextmenu', (event) => event.preventDefault());
    }
  }

  function button(event, down) {
    const which = event.button === 0 ? 1 : event.button === 2 ? 0 : -1;
    if (which < 0) return;
    if (down) {
      if (page.paused()) page.resume(); else page.start();
      using(DEVICE.mouse);
    }
    if (down && !locked()) {
      swallowed.add(event.button);
      canvas.focus();
      lock();
      event.preventDefault();
      return;
    }
    if (!down && swallowed.has(event.button)) {
      swallowed.delete(event.button);
      return;
    }
    if (!locked()) return;
    event.preventDefault();
    call('_web_mouse_button', which, down ? 1 : 0);
  }

  // The mouse's own counts, without the desktop's acceleration, where the browser offers
  // them; the plain lock otherwise.
  function lock() {
    let request;
    try {
      request = canvas.requestPointerLock({ unadjustedMovement: true });
    } catch {
      request = canvas.requestPointerLock();
    }
    // A browser that returns a promise refuses the raw counts by rejecting it.
    if (request && request.catch) {
      request.catch(() => {
        const plain = canvas.requestPointerLock();
        if (plain && plain.catch) plain.catch(() => {});
      });
    }
  }

  function letGo() {
    swallowed.clear();
    restX = restY = 0;
    gesture = null;
    padLast = '';  // the pad's state is handed over again at the next poll
    for (const control of document.querySelectorAll('#touch-pad .held')) control.classList.remove('held');
    call('_web_let_go');
  }

  // pageHooks: what the page does (toggleFullscreen, paused, resume, togglePause, start).
  // options.padWaitMs: how long the page listens for pads after the player's last input
  // (a test's; a minute otherwise).
  function attach(element, pageHooks, options = {}) {
    canvas = element;
    page = { ...page, ...pageHooks };
    if (options.padWaitMs > 0) padWaitMs = options.padWaitMs;
    using(device);
    const pad = document.getElementById('touch-pad');
    if (pad) touchPad(pad);
    canvas.addEventListener('mousedown', (event) => button(event, true));
    document.addEventListener('mouseup', (event) => button(event, false));
    // Chrome sends the pointer's moves once a display frame, all movement since the last one
    // in one event, which then lands on one tick of the mouse clock of the two or so of each
    // of the machine's frames, and the race reads only the latest tick's counts. Its raw
    // updates come as the mouse reports, spread over the ticks as a real mouse's counts are.
    const motion = 'onpointerrawupdate' in window ? 'pointerrawupdate' : 'mousemove';
    document.addEventListener(motion, (event) => {
      if (!locked()) return;
      // Whole counts; a browser that reports fractions of them keeps the rest for the next.
      restX += event.movementX;
      restY += event.movementY;
      const dx = Math.trunc(restX), dy = Math.trunc(restY);
      restX -= dx;
      restY -= dy;
      if (dx !== 0 || dy !== 0) call('_web_mouse_move', dx, dy);
    });
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    document.addEventListener('pointerlockchange', () => {
      if (locked()) return;
      unlockedAt = performance.now();
      letGo();
    });
    document.addEventListener('keydown', keyDown);
    document.addEventListener('keyup', keyUp);
    window.addEventListener('blur', letGo);
    const here = { capture: true, passive: true };
    for (const type of ['keydown', 'pointerdown', 'pointermove', 'touchstart', 'focus']) {
      window.addEventListener(type, listenForPads, here);
    }
    const touch = { passive: false };
    canvas.addEventListener('touchstart', touchStart, touch);
    canvas.addEventListener('touchmove', touchMove, touch);
    canvas.addEventListener('touchend', touchEnd, touch);
    canvas.addEventListener('touchcancel', touchEnd, touch);
    listenForPads();
  }

  function release() {
    if (locked()) document.exitPointerLock();
  }

  return { attach, release, letGo, device: () => DEVICE_NAMES[device] };
})();
