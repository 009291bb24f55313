// SPDX-License-Identifier: GPL-3.0-or-later
// The page on a tablet or a phone: touch buttons for the keys the screen takes, the page
// installed as an app (its manifest) and kept for use with no network (its service worker).
'use strict';

// The buttons: no smaller than about 12 mm, with room between them.
const TouchButtonLeastPx = 52;
const TouchButtonMostPx = 136;
const TouchGapPx = 12;
// The least room the buttons take beside the picture (landscape) or under it (portrait).
const TouchPanelLeastPx = 2 * TouchButtonLeastPx + 3 * TouchGapPx;

// A key as the key script names it, as the browser's key event would name it.
function TouchKeyEvent(name) {
  const named = {
    space: [' ', 'Space'], enter: ['Enter', 'Enter'], esc: ['Escape', 'Escape'],
    left: ['ArrowLeft', 'ArrowLeft'], right: ['ArrowRight', 'ArrowRight'],
    up: ['ArrowUp', 'ArrowUp'], down: ['ArrowDown', 'ArrowDown'],
    ',': [',', 'Comma'], '.': ['.', 'Period'],
  };
  if (named[name]) return { key: named[name][0], code: named[name][1] };
  if (/^f([1-9]|10)$/.test(name)) return { key: name.toUpperCase(), code: name.toUpperCase() };
  if (/^[0-9]$/.test(name)) return { key: name, code: `Digit${name}` };
  if (/^[a-z]$/.test(name)) return { key: name, code: `Key${name.toUpperCase()}` };
  return null;
}

// The side of the picture the buttons stand on, and how many columns of what size fit `count`
// buttons into `width` x `height`: the arrangement with the largest buttons.
function TouchGrid(count, width, height) {
  let best = { columns: 1, rows: count, size: 0 };
  for (let columns = 1; columns <= Math.max(1, count); ++columns) {
    const rows = Math.ceil(count / columns);
    const size = Math.min((width - TouchGapPx * (columns + 1)) / columns,
                          (height - TouchGapPx * (rows + 1)) / rows);
    if (size > best.size) best = { columns, rows, size };
  }
  best.size = Math.floor(Math.min(best.size, TouchButtonMostPx));
  return best;
}

const GtnTouch = {
  state: { shown: false, wanted: [], presses: 0 },
  panel: null,
  held: new Map(),  // pointer id -> the key it holds down
  portrait: false,

  // The program's set for the screen now shown: lines of "key TAB cap TAB does".
  want(list) {
    this.releaseAll();
    this.state.wanted = list.split('\n').filter((line) => line !== '').map((line) => {
      const [key, cap, does] = line.split('\t');
      return { key, cap, does };
    });
    // Another count of buttons may want another share of a small screen.
    if (this.state.shown) GtnPage.layout();
    else this.draw();
  },

  // Shown on a device with a coarse pointer, or once a finger touches the page.
  show() {
    if (this.state.shown) return;
    this.state.shown = true;
    this.panel.hidden = false;
    const line = document.getElementById('sound');
    if (line) line.textContent = 'The sound starts with the first touch or key.';
    GtnPage.layout();
  },

  // The room the buttons take out of a page of `width` x `height` for the picture: all that
  // the picture at 4:3 leaves, never less than two columns (rows) of buttons, and on a small
  // screen what the screen's buttons need to keep their least size.
  room(width, height) {
    if (!this.state.shown) return { width: 0, height: 0 };
    this.portrait = height > width;
    const count = this.state.wanted.length;
    // The picture's height (portrait) or width (landscape).
    let picture = this.portrait ? Math.min(Math.ceil((width * 3) / 4), height - TouchPanelLeastPx)
                                : Math.min(Math.floor((height * 4) / 3), width - TouchPanelLeastPx);
    const grid = (p) => (this.portrait ? TouchGrid(count, width, height - p)
                                       : TouchGrid(count, width - p, height));
    while (count > 0 && picture > 0 && grid(picture).size < TouchButtonLeastPx) picture -= 4;
    return this.portrait ? { width: 0, height: height - picture } : { width: width - picture, height: 0 };
  },

  // Places the panel in the room `room` leaves beside or under the picture.
  place(room, width, height) {
    if (!this.state.shown) return;
    document.body.style.flexDirection = this.portrait ? 'column' : 'row';
    this.panel.style.width = `${this.portrait ? width : room.width}px`;
    this.panel.style.height = `${this.portrait ? room.height : height}px`;
    this.draw();
  },

  draw() {
    if (this.panel === null) return;
    const keys = this.state.wanted;
    const width = this.panel.clientWidth;
    const height = this.panel.clientHeight;
    const grid = TouchGrid(keys.length, width, height);
    this.panel.style.gridTemplateColumns = `repeat(${grid.columns}, ${grid.size}px)`;
    this.panel.style.gridAutoRows = `${grid.size}px`;
    this.panel.replaceChildren(...keys.map((k) => this.button(k, grid.size)));
  },

  button(k, size) {
    const b = document.createElement('button');
    b.className = k.key === 'esc' ? 'touch-key touch-esc' : 'touch-key';
    b.dataset.key = k.key;
    const cap = document.createElement('span');
    cap.className = 'touch-cap';
    cap.textContent = k.cap;
    cap.style.fontSize = `${Math.round(size * (k.cap.length > 2 ? 0.24 : 0.42))}px`;
    const does = document.createElement('span');
    does.className = 'touch-does';
    does.textContent = k.does;
    does.style.fontSize = `${Math.max(11, Math.round(size * 0.12))}px`;
    b.append(cap, does);
    b.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      b.setPointerCapture(e.pointerId);
      this.press(e.pointerId, k.key);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture'])
      b.addEventListener(end, (e) => this.release(e.pointerId));
    return b;
  },

  // A finger on a button types its key the way the keyboard does: down, held (the PC
  // repeats it at its own rate), up.
  press(pointer, name) {
    const event = TouchKeyEvent(name);
    if (event === null || this.held.has(pointer)) return;
    this.held.set(pointer, event);
    ++this.state.presses;
    this.send(event, true);
  },

  release(pointer) {
    const event = this.held.get(pointer);
    if (event === undefined) return;
    this.held.delete(pointer);
    this.send(event, false);
  },

  // The screen changed under the fingers: what they held is let go.
  releaseAll() {
    for (const pointer of [...this.held.keys()]) this.release(pointer);
  },

  send(event, down) {
    // After the end, and while the page is out of sight, no key reaches the program.
    if (GtnPage.state.ended || document.hidden) return;
    GtnPage.queue({
      down, key: event.key, code: event.code, repeat: false,
      shift: false, ctrl: false, alt: false, blur: false,
    });
  },

  start() {
    this.panel = document.getElementById('touch');
    if (matchMedia('(pointer: coarse)').matches) this.show();
    addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'touch') this.show();
    }, true);
    // A touch counts as the person's doing when it ends: the sound may start then.
    addEventListener('pointerup', (e) => {
      if (e.pointerType !== 'touch') return;
      GtnPage.unlockAudio();
      if (GtnPage.audio !== null && GtnPage.audio.state === 'suspended') GtnPage.audio.resume();
    }, true);
    addEventListener('contextmenu', (e) => e.preventDefault());
    this.offline();
  },

  // Served from a web server, the page can be installed and is kept for use with no
  // network; opened from a file it stays as it is.
  offline() {
    if (location.protocol === 'file:') return;
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    const icon = document.createElement('link');
    icon.rel = 'apple-touch-icon';
    icon.href = 'icon-192.png';
    document.head.appendChild(icon);
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('offline.js').catch(() => {});
  },
};
