// The page's mouse and keys as the machine's, queued in the module (src/host/web/web_input.h)
// and handed to the machine at its hooks: the mouse at the next tick of the mouse clock, the
// keys at the next retrace.
//
// The mouse: a click into the picture asks for pointer lock, and that click does not reach
// the game; while locked, the raw movement counts and both buttons go to the bus mouse, and
// the picture shows no context menu. The browser keeps Escape for itself while the pointer is
// locked: the first Escape frees the mouse and the game does not see it; with the mouse free,
// Escape is the game's ESC. Losing the lock or the focus lets go every button and key.
// The keys: printable characters, Backspace and Return into the keyboard buffer (Return and
// ESC also held in the key matrix while down), Pause for STOP, Ctrl+C for Ctrl-C, F11 for
// full screen.
'use strict';

const TalmorixInput = (() => {
  // The kinds of WebKey, in the order of web_input.h.
  const KEY = { character: 0, escDown: 1, escUp: 2, returnDown: 3, returnUp: 4, stop: 5, ctrlC: 6 };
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
  const call = (name, ...args) => { if (ready()) Module[name](...args); };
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
    if (event.key === 'Escape') {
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

  function keyUp(event) {
    if (event.key === 'Escape') key(KEY.escUp);
    if (event.key === 'Enter') key(KEY.returnUp);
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
    call('_web_let_go');
  }

  function attach(element, toggleFullscreen) {
    canvas = element;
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
  }

  function release() {
    if (locked()) document.exitPointerLock();
  }

  return { attach, release };
})();
