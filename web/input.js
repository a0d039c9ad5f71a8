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
// tap is a click of the left button, a tap of two fingers one of the right button. The
// picture takes every touch, so the page neither scrolls nor zooms under a finger.
'use strict';

const TalmorixInput = (() => {
  // The kinds of WebKey, in the order of web_input.h.
  const KEY = { character: 0, escDown: 1, escUp: 2, returnDown: 3, returnUp: 4, stop: 5, ctrlC: 6 };
  // The devices and directions of src/host/adapters.h, in its order.
  const DEVICE = { mouse: 0, keys: 1, pad: 2, touch: 3 };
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

  function keyDown(event, toggleFullscreen) {
    if (event.key === 'F11') {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (!forGame(event)) return;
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
    if (taken) event.preventDefault();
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
    if (!gesture) {
      const t = event.changedTouches[0];
      gesture = { started: performance.now(), fingers: 0, moved: 0, finger: t.identifier,
        x: t.clientX, y: t.clientY, restX: 0, restY: 0 };
    }
    gesture.fingers = Math.max(gesture.fingers, event.touches.length);
  }

  function touchMove(event) {
    event.preventDefault();
    if (!gesture) return;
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
    const tap = performance.now() - gesture.started < TAP_MS && gesture.moved < TAP_MOVE;
    if (tap) {
      const left = gesture.fingers >= 2 ? 0 : 1;
      // Down and up at once: the adapter holds the press for the shortest the game sees.
      call('_web_device_button', left, 1, DEVICE.touch);
      call('_web_device_button', left, 0, DEVICE.touch);
    }
    gesture = null;
  }

  function button(event, down) {
    const which = event.button === 0 ? 1 : event.button === 2 ? 0 : -1;
    if (which < 0) return;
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
    call('_web_let_go');
  }

  // options.padWaitMs: how long the page listens for pads after the player's last input
  // (a test's; a minute otherwise).
  function attach(element, toggleFullscreen, options = {}) {
    canvas = element;
    if (options.padWaitMs > 0) padWaitMs = options.padWaitMs;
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
    document.addEventListener('keydown', (event) => keyDown(event, toggleFullscreen));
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

  return { attach, release };
})();
