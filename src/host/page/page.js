// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the web host: address parameters, canvas, keys, waits, Web Audio, the end.
'use strict';

// The machine options a page can take from its address, as gtn's command line takes them.
const PageOptions = ['display', 'phosphor', 'colours', 'volume', 'mute', 'cone'];
// The height of the strip above the picture that holds the Progress link.
const JournalStripPx = 22;
// How long the speaker stays silent before the audio graph sleeps.
const AudioRestMs = 3000;
// How long the line on leaving full screen stays, where the browser keeps Esc for itself.
const HintMs = 6000;

// The command line from the address: index.html?args=/1V&display=hercules&volume=40&mute
function CommandLine(search) {
  const query = new URLSearchParams(search);
  const line = [];
  for (const name of PageOptions) {
    if (!query.has(name)) continue;
    const value = query.get(name);
    line.push(value === '' || value === null ? `--${name}` : `--${name}=${value}`);
  }
  // The program's own parameter; machine options have their own names here.
  for (const word of (query.get('args') || '').split(/\s+/))
    if (word !== '' && !word.startsWith('--')) line.push(word);
  return line;
}

const GtnPage = {
  keys: [],             // key events not yet taken by the program
  state: {              // what the program shows and does, for the page's test
    waiting: -1,        // the Wait kind the program idles in; -1 while it runs
    serial: 0,
    presentedSerial: 0,
    phase: false,
    presents: 0,
    firstPresentMs: 0,
    firstIdleMs: 0,     // when the program first waited with its screen shown: the title
    width: 0,
    height: 0,
    text: false,
    ended: false,
    paused: false,      // the page is hidden and the PC stands still
    refused: '',        // the program's line about a bad address parameter
    escape: 'none',     // in full screen: 'locked' (Esc is the game's) or 'hint' (the line shown)
    audio: 'locked',
  },
  canvas: null,
  context: null,
  audio: null,
  analyser: null,
  wake: null,           // ends the program's current wait early
  wakeOnKey: false,     // and a key may end it
  shown: [],            // waits for the page to come into sight again
  hinted: false,        // the line on leaving full screen has been shown
  sounding: false,      // the speaker sounds a tone now
  lastSpeakerMs: 0,     // when the speaker last changed
  yieldChannel: new MessageChannel(),
  yielded: null,

  // Waits `ms` or, when keys end it, until the next key; 0 only lets the browser run.
  wait(ms, keysEndIt) {
    return new Promise((resolve) => {
      if (ms <= 0) {
        this.yielded = resolve;
        this.yieldChannel.port2.postMessage(0);
        return;
      }
      let timer = 0;
      const done = () => {
        clearTimeout(timer);
        this.wake = null;
        this.wakeOnKey = false;
        resolve();
      };
      // Timers take whole milliseconds: rounded up, a wait never ends before its moment.
      timer = setTimeout(done, Math.ceil(ms));
      // Hiding the page ends any wait, so the PC stops at once; a key only a wait for keys.
      this.wake = done;
      this.wakeOnKey = keysEndIt;
      if (keysEndIt && this.keys.length > 0) done();
    });
  },

  // Resolves once the page is in sight.
  whenShown() {
    return new Promise((resolve) => {
      if (!document.hidden) resolve();
      else this.shown.push(resolve);
    });
  },

  visibilityChanged() {
    if (this.wake) this.wake();
    if (document.hidden) {
      this.keys.push({ down: false, key: '', code: '', blur: true });
      return;
    }
    for (const resolve of this.shown.splice(0)) resolve();
  },

  // The picture, of which rows first..end-1 changed since the last.
  present(rgba, width, height, first, end, text) {
    const s = this.state;
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
      first = 0;
      end = height;
    }
    this.context.putImageData(new ImageData(rgba, width, height), 0, 0, 0, first, width, end - first);
    if (s.presents === 0) {
      s.firstPresentMs = performance.now();
      document.getElementById('console').hidden = true;
    }
    ++s.presents;
    s.width = width;
    s.height = height;
    s.text = text;
    GtnJournal.screenShown(text);
  },

  status(waiting, serial, presentedSerial, phase) {
    const s = this.state;
    s.waiting = waiting;
    s.serial = serial;
    s.presentedSerial = presentedSerial;
    s.phase = phase;
    if (waiting >= 0 && s.firstIdleMs === 0 && s.presents > 0) s.firstIdleMs = performance.now();
  },

  ended() {
    this.state.ended = true;
    const box = document.getElementById('ended');
    box.hidden = false;
    document.getElementById('again').focus();
  },

  // A bad address parameter: the program's line about it, and the address without it.
  refused(line) {
    const query = new URLSearchParams(location.search);
    const named = /'--([a-z]+)/.exec(line);
    if (named) query.delete(named[1]);
    const rest = query.toString();
    document.getElementById('refusal').textContent = line;
    document.getElementById('usual').href = `${location.pathname}${rest ? `?${rest}` : ''}`;
    document.getElementById('refused').hidden = false;
    document.getElementById('console').hidden = true;
    this.state.refused = line;
  },

  // The picture as large as the page allows at 4:3, black around it, above the line about
  // the sound while that shows, and below the Progress link's strip while there is a journal,
  // so the link never covers the picture.
  layout() {
    const line = document.getElementById('sound');
    const strip = GtnJournal.state.ready ? JournalStripPx : 0;
    const room = innerHeight - (line.hidden ? 0 : line.offsetHeight) - strip;
    const keys = GtnTouch.room(innerWidth, room);  // beside or under the picture
    const w = Math.min(innerWidth - keys.width, Math.floor(((room - keys.height) * 4) / 3));
    document.body.style.height = `${room}px`;
    document.body.style.paddingTop = `${strip}px`;
    this.canvas.style.width = `${w}px`;
    this.canvas.style.height = `${Math.floor((w * 3) / 4)}px`;
    GtnTouch.place(keys, innerWidth, room);
  },

  // Browsers let a page sound only after the person has done something: the first key.
  unlockAudio() {
    if (this.audio !== null || CommandLine(location.search).some((w) => w === '--mute')) return;
    const AudioContextKind = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextKind) return;
    this.audio = new AudioContextKind();
    const node = this.audio.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      let ptr = 0;
      if (typeof Module._gtn_audio_render === 'function') {
        Module._gtn_audio_start(this.audio.sampleRate);
        ptr = Module._gtn_audio_render(out.length);
      }
      if (ptr === 0) {
        out.fill(0);
        return;
      }
      out.set(Module.HEAPF32.subarray(ptr >> 2, (ptr >> 2) + out.length));
    };
    this.analyser = this.audio.createAnalyser();
    this.analyser.fftSize = 2048;
    node.connect(this.analyser);
    this.analyser.connect(this.audio.destination);
    this.audio.resume();
    this.state.audio = 'started';
    document.getElementById('sound').hidden = true;
    this.layout();
  },

  // The speaker changed: a sleeping audio graph wakes for the tone.
  speaker(hz) {
    this.sounding = hz !== 0;
    this.lastSpeakerMs = performance.now();
    if (this.audio !== null && this.audio.state === 'suspended') this.audio.resume();
  },

  // After a few seconds of silence the audio graph sleeps, so a waiting page costs nothing.
  restAudio() {
    if (this.audio === null || this.audio.state !== 'running' || this.sounding) return;
    if (performance.now() - this.lastSpeakerMs > AudioRestMs) this.audio.suspend();
  },

  toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  },

  // In full screen the browser takes Esc to leave it. Where it lets a page have Esc (Keyboard
  // Lock; holding Esc still leaves), the game gets it; elsewhere a line says once how to leave.
  fullscreenChanged() {
    const lock = navigator.keyboard && navigator.keyboard.lock;
    if (!document.fullscreenElement) {
      if (lock) navigator.keyboard.unlock();
      return;
    }
    if (lock) {
      navigator.keyboard.lock(['Escape']).then(() => { this.state.escape = 'locked'; },
                                               () => this.hint());
    } else {
      this.hint();
    }
  },

  hint() {
    this.state.escape = 'hint';
    if (this.hinted) return;
    this.hinted = true;
    const line = document.getElementById('hint');
    line.hidden = false;
    setTimeout(() => { line.hidden = true; }, HintMs);
  },

  // Whether the program takes the key: the page's table, in the program (page_keys.cpp).
  keeps(event) {
    if (typeof Module._gtn_page_keeps !== 'function') return false;
    const mods = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                 (event.metaKey ? 8 : 0);
    Module.stringToUTF8(event.key, Module._gtn_page_key_text(0), 32);
    Module.stringToUTF8(event.code, Module._gtn_page_key_text(1), 32);
    return Module._gtn_page_keeps(mods) !== 0;
  },

  onKey(event, down) {
    // While the progress report shows, the keys are the browser's, and Esc goes back to the game.
    if (GtnJournal.reportOpen) {
      if (down && event.key === 'Escape') GtnJournal.closeReport();
      return;
    }
    // The page's own: full screen, and after the end Enter or Space plays again.
    const own = (event.key === 'F11' && !event.altKey && !event.ctrlKey && !event.metaKey) ||
                (event.key === 'Enter' && event.altKey && !event.ctrlKey && !event.metaKey) ||
                (this.state.ended && (event.key === 'Enter' || event.key === ' '));
    const kept = own || this.keeps(event);
    // The browser's keys (reload, zoom, tabs, back, the developer's tools) stay the browser's.
    if (kept) {
      event.preventDefault();
      event.stopPropagation();
    }
    if (down) this.unlockAudio();
    if (this.state.ended) {
      if (down && own) location.reload();
      return;
    }
    if (own) {
      if (down && !event.repeat) this.toggleFullscreen();
      return;
    }
    // A key the program does not take still counts for the Ctrl and Alt it holds and when it
    // is let go; keys typed while the page is out of sight never come.
    const modifier = /^(Shift|Control|Alt)(Left|Right)$/.test(event.code);
    if (document.hidden || !(kept || modifier || !down)) return;
    this.queue({
      down, key: event.key, code: event.code, repeat: event.repeat,
      shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey, blur: false,
    });
  },

  // A key event for the program; a wait for keys ends at once.
  queue(keyEvent) {
    this.keys.push(keyEvent);
    if (this.wake && this.wakeOnKey) this.wake();
  },

  start() {
    this.canvas = document.getElementById('screen');
    this.context = this.canvas.getContext('2d', { alpha: false });
    this.yieldChannel.port1.onmessage = () => {
      const resolve = this.yielded;
      this.yielded = null;
      if (resolve) resolve();
    };
    addEventListener('keydown', (e) => this.onKey(e, true), true);
    addEventListener('keyup', (e) => this.onKey(e, false), true);
    addEventListener('blur', () => this.queue({ down: false, key: '', code: '', blur: true }));
    document.addEventListener('visibilitychange', () => this.visibilityChanged());
    document.addEventListener('fullscreenchange', () => this.fullscreenChanged());
    addEventListener('pointerdown', () => this.unlockAudio());
    addEventListener('resize', () => this.layout());
    setInterval(() => this.restAudio(), 1000);
    document.getElementById('again').addEventListener('click', () => location.reload());
    if (CommandLine(location.search).some((w) => w === '--mute')) document.getElementById('sound').hidden = true;
    GtnTouch.start();
    this.layout();
    GtnJournal.start(location.search);
  },
};

const consoleText = [];
function ShowConsole(line) {
  consoleText.push(line);
  document.getElementById('console').textContent = consoleText.join('\n');
}

var Module = {
  arguments: CommandLine(location.search),
  print: (line) => {
    console.log(line);
    ShowConsole(line);
  },
  printErr: (line) => {
    console.error(line);
    ShowConsole(line);
  },
  canvas: null,
  preRun: [() => GtnPage.start()],
};

// The program: beside the page, or from a file address with its WebAssembly inside; the
// single-file page carries it in a script of its own after this one.
if (document.currentScript.dataset.program !== 'inside') {
  const program = document.createElement('script');
  program.src = location.protocol === 'file:' ? 'gtn-file.js' : 'gtn.js';
  document.body.appendChild(program);
}
