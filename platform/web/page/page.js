// The page around the game: one copy per browser, the program and the data
// files fetched with a loading bar, the game's messages shown where a player
// sees them, the screen fitted to the window's safe area in whole device
// pixels, touch controls, a host's frame, fullscreen where the browser has
// it, the music's switch, the screen kept awake in play, and the service
// worker that keeps the site for playing offline.
'use strict';

(function () {
  const dataFiles = ['back.png', 'chara.png', 'chara2.png', 'bgm.ptcop'];
  const screenWidth = 320;
  const screenHeight = 240;

  const body = document.body;
  const game = document.getElementById('game');
  const stage = document.getElementById('stage');
  const controls = document.getElementById('controls');
  const clickToPlay = document.getElementById('click-to-play');
  const framed = window.top !== window.self;
  let gameModule = null;  // the running game, once it runs
  const canvas = document.getElementById('canvas');
  // Every pixel the game presents is opaque: an opaque canvas lets the
  // browser's compositor skip what lies under it, instead of blending the
  // screen over the stage and the page on every display frame. The program's
  // own getContext('2d') then gets this context.
  canvas.getContext('2d', { alpha: false });
  const loaded = document.getElementById('loaded');
  const problems = document.getElementById('problems');
  const soundButton = document.getElementById('sound');
  const offlineNote = document.getElementById('offline-note');
  let gameSettings = null;  // the program's Module, from before it runs

  // What the page is doing, for a player's eyes and for the tests:
  // loading, playing, ended, already-running, failed.
  function setState(state) {
    body.dataset.state = state;
    keepAwake();
  }

  function showNotice(text, offerAgain) {
    document.getElementById('loading').hidden = true;
    document.getElementById('notice-text').textContent = text;
    document.getElementById('notice-action').hidden = !offerAgain;
    document.getElementById('notice').hidden = false;
  }

  function fail(text) {
    setState('failed');
    showNotice(text, true);
  }

  function tellProblem(text) {
    const line = document.createElement('li');
    line.textContent = text;
    problems.appendChild(line);
    problems.hidden = false;
    layout();
  }

  // Moves the bar by how much of a response has come, reading a copy of it.
  async function showProgress(response, progress) {
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !total) return;
    const reader = response.body.getReader();
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      received += value.length;
      progress(Math.min(1, received / total));
    }
  }

  // A data file that cannot be fetched is left out: the game names it and
  // plays on as it does without the file on the desktop.
  async function fetchDataFile(name) {
    try {
      const response = await fetch(name);
      if (!response.ok) {
        if (response.status !== 404) tellProblem(`${name}: the server answered ${response.status} ${response.statusText}`);
        return null;
      }
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      tellProblem(`${name}: could not be fetched (${error.message})`);
      return null;
    }
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${src} could not be loaded`));
      document.head.appendChild(script);
    });
  }

  // The part of the window nothing covers: a notch, rounded corners and the
  // status bar of an installed fullscreen app lie outside it
  // (env(safe-area-inset-*), read off a hidden element of page.css).
  const safeProbe = document.getElementById('safe-area');
  function safeRoom(width, height) {
    const style = getComputedStyle(safeProbe);
    const inset = (side) => parseFloat(style[`padding${side}`]) || 0;
    const left = inset('Left');
    const top = inset('Top');
    const right = width - inset('Right');
    const bottom = height - inset('Bottom');
    return { left, top, right, bottom, width: right - left, height: bottom - top };
  }

  // The screen at the largest whole factor of device pixels that fits the
  // room it has, inside the safe room: on a desktop page no larger than
  // today's 640x480 at ratio 1; on a touch screen, in a host's frame or
  // fullscreen, the whole window but the controls' room, below the screen
  // upright and at its sides on its side. Where that room would cost the
  // screen half its size (a host's frame on a phone) the screen takes the
  // whole frame and the controls lie over its lower corners.
  const controlRoom = 104;  // CSS px: a 76 px control and its margins
  const sideRoom = 112;     // a column of controls at each side
  const sideBySide = 132;   // two 48 px controls side by side and their margins
  const margin = 12;
  const smallest = 48;      // no control is smaller for a thumb
  const largest = 76;
  const tablet = 600;       // CSS px of a tablet's shorter side, more than any phone's
  let controlsOver = false;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const touch = body.classList.contains('touch');
    const full = document.fullscreenElement === game;
    const fitted = touch || framed || full;
    body.classList.toggle('fitted', fitted);
    body.classList.toggle('framed', framed);
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight;
    const safe = fitted ? safeRoom(width, height) : { left: 0, top: 0, right: width, bottom: height, width, height };
    const upright = safe.height >= safe.width;
    const factorIn = (roomWidth, roomHeight) =>
      Math.max(1, Math.floor(Math.min((roomWidth * ratio) / screenWidth, (roomHeight * ratio) / screenHeight)));
    let factor;
    let sides = sideBySide;
    controlsOver = false;
    if (!fitted) {
      factor = Math.min(factorIn(width - 48, height - 48), Math.max(1, Math.floor(2 * ratio + 1e-6)));
    } else if (!touch) {
      factor = factorIn(safe.width, safe.height);
    } else {
      const whole = factorIn(safe.width, safe.height);
      if (upright) {
        factor = factorIn(safe.width, safe.height - controlRoom);
      } else {
        // A tablet's sides may be too narrow for two controls abreast at the
        // larger factor: it keeps the factor, the controls one above the
        // other. A phone's controls are always abreast.
        factor = factorIn(safe.width - 2 * sideBySide, safe.height);
        const narrower = factorIn(safe.width - 2 * sideRoom, safe.height);
        if (narrower > factor && Math.min(width, height) >= tablet) {
          factor = narrower;
          sides = sideRoom;
        }
      }
      if (2 * factor <= whole) {
        factor = whole;
        controlsOver = true;
      }
    }
    // Sizes and places in whole device pixels.
    const css = (devicePixels) => `${devicePixels / ratio}px`;
    const shownWidth = screenWidth * factor;
    const shownHeight = screenHeight * factor;
    stage.style.width = css(shownWidth);
    stage.style.height = css(shownHeight);
    stage.style.setProperty('--shown-width', css(shownWidth));
    canvas.style.setProperty('--scale', String(factor / ratio));
    document.getElementById('screen').style.width = fitted ? '' : css(shownWidth);
    stage.dataset.factor = factor;
    game.style.setProperty('--room-height', `${height}px`);
    stage.style.translate = '';
    // Places in device pixels that are also whole steps of the browser's
    // layout (1/64 CSS px): at ratio 3, 110 device pixels would be 36.67 CSS
    // px, laid out at 36.656, and the screen's columns would come out uneven.
    let step = 1;
    const offStep = (n) => Math.abs((((n * 64) / ratio) % 1) - 0.5) < 0.5 - 1e-9;
    while (step < 64 && offStep(step)) step += 1;
    const onStep = (devicePixels) => Math.round(devicePixels / step) * step;
    // On a step, and inside the safe room where the screen fits in it.
    const within = (at, low, high) => {
      const first = Math.ceil(low / step - 1e-9) * step;
      const last = Math.floor(high / step + 1e-9) * step;
      return first <= last ? Math.min(Math.max(onStep(at), first), last) : onStep(at);
    };
    if (fitted) {
      const left = within(safe.left * ratio + (safe.width * ratio - shownWidth) / 2, safe.left * ratio,
        safe.right * ratio - shownWidth);
      const top = within(touch && upright && !controlsOver ? safe.top * ratio
        : safe.top * ratio + (safe.height * ratio - shownHeight) / 2, safe.top * ratio, safe.bottom * ratio - shownHeight);
      stage.style.left = css(left);
      stage.style.top = css(top);
      const screenBox = { left: left / ratio, top: top / ratio, right: (left + shownWidth) / ratio,
        bottom: (top + shownHeight) / ratio };
      const sound = placeSoundButton(true, touch && !controlsOver, upright, safe, screenBox);
      const below = placeControls(touch, upright, safe, screenBox, sound, sides);
      placeProblems(screenBox, Math.max(screenBox.bottom, sound.below), below);
    } else {
      stage.style.left = '';
      stage.style.top = '';
      placeSoundButton(false);
      placeProblems(null);
      // The flow may leave the screen between device pixels: nudged onto them.
      const box = stage.getBoundingClientRect();
      const nudge = (at) => (onStep(at * ratio) - at * ratio) / ratio;
      stage.style.translate = `${nudge(box.left)}px ${nudge(box.top)}px`;
    }
    controls.hidden = !touch;
    releaseMovedControls();
  }

  // Where the game fills the window, the music's switch goes into a corner
  // beside the screen: the top right when there is room to the right of the
  // screen or above it, or else right under the screen (the controls of a
  // touch screen then start below it). With no room anywhere (a host's frame
  // the size of the screen) it sits faintly over the screen's top right.
  // Says what the controls must keep clear of: below is the bottom of the
  // switch under the screen, right the bottom of the switch at the top right.
  function placeSoundButton(fitted, padsBelow, upright, safe, screen) {
    const clear = { below: 0, right: 0 };
    soundButton.classList.remove('over');
    if (!fitted) {
      soundButton.style.left = '';
      soundButton.style.top = '';
      return clear;
    }
    const w = soundButton.offsetWidth;
    const h = soundButton.offsetHeight;
    const padRoom = padsBelow && upright ? largest + 2 * margin : 0;
    let top = safe.top + margin;
    if (safe.right - screen.right >= w + 2 * margin || screen.top - safe.top >= h + 2 * margin) {
      clear.right = top + h;
    } else if (safe.bottom - screen.bottom >= h + 2 * margin + padRoom) {
      top = screen.bottom + margin;
      clear.below = top + h;
    } else {
      soundButton.classList.add('over');
      top = Math.max(safe.top, screen.top) + margin / 2;
    }
    const right = soundButton.classList.contains('over') ? Math.min(safe.right, screen.right) - margin / 2
      : safe.right - margin;
    soundButton.style.left = `${right - w}px`;
    soundButton.style.top = `${top}px`;
    return clear;
  }

  // Every pad holds its controls side by side (◀ beside ▶, ▲ beside Jump) at
  // one size, the largest up to 76 px that fits, 48 at the least.
  // Says how far down the room below the screen is free of them.
  function placeControls(touch, upright, safe, screen, sound, sides) {
    if (!touch) return safe.bottom;
    const left = document.getElementById('pad-left');
    const right = document.getElementById('pad-right');
    controls.classList.toggle('over', controlsOver);
    const place = (pad, x, y, w, h) => {
      pad.style.left = `${x}px`;
      pad.style.top = `${y}px`;
      pad.style.width = `${w}px`;
      pad.style.height = `${h}px`;
    };
    const sizeFor = (padWidth, abreast) =>
      Math.max(smallest, Math.min(largest, Math.floor(abreast ? (padWidth - margin) / 2 : padWidth)));
    let size;
    if (controlsOver) {
      // Over the screen's lower corners, faint, the smallest size.
      size = smallest;
      const w = 2 * size + margin;
      const y = Math.min(screen.bottom, safe.bottom) - size - margin / 2;
      place(left, Math.max(screen.left, safe.left) + margin / 2, y, w, size);
      place(right, Math.min(screen.right, safe.right) - margin / 2 - w, y, w, size);
    } else if (upright) {
      // Below the screen, where the thumbs rest: the bottom of the safe room.
      const padTop = Math.max(Math.max(screen.bottom, sound.below) + margin, safe.bottom - controlRoom - 60);
      const padHeight = safe.bottom - padTop - margin;
      const padWidth = safe.width / 2 - 2 * margin;
      size = sizeFor(padWidth, true);
      place(left, safe.left + margin, padTop, padWidth, padHeight);
      place(right, safe.left + safe.width / 2 + margin, padTop, padWidth, padHeight);
    } else {
      const leftWidth = screen.left - safe.left - 2 * margin;
      const rightWidth = safe.right - screen.right - 2 * margin;
      size = sizeFor(Math.min(leftWidth, rightWidth), sides === sideBySide);
      place(left, safe.left + margin, safe.top + margin, leftWidth, safe.height - 2 * margin);
      // The right one under the music's switch.
      const top = sound.right ? sound.right + margin : safe.top + margin;
      place(right, screen.right + margin, top, rightWidth, safe.bottom - margin - top);
    }
    controls.style.setProperty('--control', `${size}px`);
    return !controlsOver && upright ? parseFloat(left.style.top) : safe.bottom;
  }

  // A data file that did not load is named right under the screen where the
  // game fills the window and there is room, or else over the screen's top
  // (below it on a desktop page): where a player looks, at any size. A tap
  // or click puts it away.
  function placeProblems(screen, from, to) {
    if (!screen) {
      problems.style.left = '';
      problems.style.top = '';
      problems.style.width = '';
      return;
    }
    problems.style.left = `${screen.left + margin / 2}px`;
    problems.style.width = `${screen.right - screen.left - margin}px`;
    const top = from + margin / 2;
    problems.style.top = !problems.hidden && top + problems.offsetHeight <= to - margin / 2 ? `${top}px`
      : `${screen.top + margin / 2}px`;
  }
  problems.addEventListener('click', () => {
    if (body.classList.contains('fitted')) problems.hidden = true;
  });

  // A touch screen shows its controls from the first touch, or at once when
  // its pointer is coarse; a desktop with a mouse never does.
  function becomeTouch() {
    if (body.classList.contains('touch')) return;
    body.classList.add('touch');
    layout();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) body.classList.add('touch');
  window.addEventListener('touchstart', becomeTouch, { passive: true, capture: true });

  // Each finger holds the control it is on, or the nearest one when it is in
  // the gap beside it; a finger slid onto another control, from a control or
  // from the screen, holds that one instead. The game reads them as keys.
  const held = new Set();
  let fingersAt = [];  // where the fingers were at the last touch event
  function controlAt(x, y) {
    const under = document.elementFromPoint(x, y);
    const control = under && under.closest('#controls button[data-key]');
    if (control && control.offsetParent !== null) return control;
    let nearest = null;
    let distance = margin;
    for (const candidate of controls.querySelectorAll('button[data-key]')) {
      if (candidate.offsetParent === null) continue;
      const r = candidate.getBoundingClientRect();
      const dx = Math.max(r.left - x, 0, x - r.right);
      const dy = Math.max(r.top - y, 0, y - r.bottom);
      const off = Math.hypot(dx, dy);
      if (off <= distance) {
        nearest = candidate;
        distance = off;
      }
    }
    return nearest;
  }
  function updateHeld(event) {
    if (controls.hidden) {
      // A finger still on a control that went away under it (Exit ends the
      // game) would click, as it lifts, whatever the end notice put there.
      if (held.size && event.cancelable) event.preventDefault();
      if (held.size && event.touches.length === 0) {
        for (const control of held) control.classList.remove('held');
        held.clear();
      }
      return;
    }
    fingersAt = [...event.touches].map((touch) => [touch.clientX, touch.clientY]);
    const onControls = controls.contains(event.target);
    // While the cover asks for the focus, a tap takes the focus and nothing else.
    if (!clickToPlay.hidden) {
      if (onControls && event.cancelable) event.preventDefault();
      for (const control of [...held]) pressControl(control, false);
      return;
    }
    const now = new Set();
    for (const [x, y] of fingersAt) {
      const control = controlAt(x, y);
      if (control) now.add(control);
    }
    if ((onControls || now.size || held.size) && event.cancelable) event.preventDefault();
    for (const control of held) {
      if (!now.has(control)) pressControl(control, false);
    }
    for (const control of now) {
      if (!held.has(control)) pressControl(control, true);
    }
  }
  // After a rotation or a resize the controls move under the fingers: a
  // control no longer under any finger lets go.
  function releaseMovedControls() {
    if (!held.size) return;
    const under = new Set(fingersAt.map(([x, y]) => controlAt(x, y)));
    for (const control of [...held]) {
      if (!under.has(control)) pressControl(control, false);
    }
  }
  function pressControl(control, down) {
    if (down) held.add(control);
    else held.delete(control);
    control.classList.toggle('held', down);
    if (gameModule) gameModule._vardomine_touch_key(Number(control.dataset.key), down ? 1 : 0);
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    window.addEventListener(type, updateHeld, { passive: false });
  }
  game.addEventListener('contextmenu', (event) => event.preventDefault());

  // The rules, the keys and the rest of the page lie below the game: on a
  // touch screen the title's How to play control scrolls to them (and a
  // finger outside the controls scrolls, at the title).
  const rulesButton = document.getElementById('rules');
  function openRules(event) {
    event.preventDefault();
    document.getElementById('about').scrollIntoView({ block: 'start' });
  }
  rulesButton.addEventListener('touchend', openRules);
  rulesButton.addEventListener('click', openRules);

  // The browser lets a page start its sound only inside a gesture, iOS only
  // inside a touchend or a click; after a call or a switch to another app
  // iOS leaves the sound 'interrupted', and the next gesture wakes it too.
  function wakeSound() {
    const context = gameSettings && gameSettings.SDL2 && gameSettings.SDL2.audioContext;
    if (context && (context.state === 'suspended' || context.state === 'interrupted')) {
      context.resume().catch(() => {});
    }
  }
  for (const type of ['touchend', 'click', 'keydown']) window.addEventListener(type, wakeSound, true);

  // ---- Awake in play -------------------------------------------------------------
  // The screen stays on while a game is played: a held ▲ that does not move
  // may not count as a touch for the phone. The lock goes on the end screen
  // or when the page is hidden (the browser lets it go then), and is asked
  // again when the page comes back. Where there is no such lock, or the
  // browser refuses it, the game plays as it did.
  let wakeLock = null;
  let askingWake = false;
  function keepAwake() {
    const wanted = body.dataset.state === 'playing' && body.dataset.scene === 'play' &&
      document.visibilityState === 'visible';
    if (!wanted && wakeLock) {
      const lock = wakeLock;
      wakeLock = null;
      lock.release().catch(() => {});
      return;
    }
    if (!wanted || wakeLock || askingWake) return;
    let locks;
    try {
      locks = navigator.wakeLock;
    } catch (error) {
      return;
    }
    if (!locks || typeof locks.request !== 'function') return;
    askingWake = true;
    Promise.resolve().then(() => locks.request('screen')).then((lock) => {
      askingWake = false;
      wakeLock = lock;
      lock.addEventListener('release', () => {
        if (wakeLock === lock) wakeLock = null;
      });
      keepAwake();  // the scene may have changed while the browser answered
    }, () => {
      askingWake = false;
    });
  }
  document.addEventListener('visibilitychange', keepAwake);

  // ---- Pads ------------------------------------------------------------------------
  // The game asks the browser for its pads only once one is there, and the
  // page listens for one only on the title, where a pad's Start begins a
  // game: while anything listens, chromium polls the pads on a thread of its
  // own (a few per cent of a core), so play without a pad polls nothing. A
  // pad shows itself to the page when one of its buttons is pressed.
  let padConnected = false;
  function tellPads() {
    if (padConnected && gameModule) gameModule._vardomine_pads_connected();
  }
  function noticePad() {
    padConnected = true;
    window.removeEventListener('gamepadconnected', noticePad);
    tellPads();
  }
  function listenForPads(listen) {
    if (padConnected) return;
    if (listen) window.addEventListener('gamepadconnected', noticePad);
    else window.removeEventListener('gamepadconnected', noticePad);
  }
  listenForPads(true);

  // In a host's frame the keys are the frame's only while it has the
  // keyboard: until then a cover asks for the click or tap that gives it.
  function showFocus() {
    clickToPlay.hidden = !framed || body.dataset.state !== 'playing' || document.hasFocus();
  }
  function takeKeyboard() {
    canvas.focus({ preventScroll: true });
    window.focus();
    showFocus();
  }
  if (framed) {
    clickToPlay.addEventListener('click', takeKeyboard);
    clickToPlay.addEventListener('touchend', (event) => {
      event.preventDefault();
      takeKeyboard();
    });
    window.addEventListener('focus', showFocus);
    window.addEventListener('blur', showFocus);
  }

  function setScene(scene) {
    body.dataset.scene = scene;
    for (const control of [...held]) pressControl(control, false);
    // While playing on a touch screen the page stands still.
    const still = body.classList.contains('touch') && scene === 'play';
    if (still) window.scrollTo(0, 0);
    document.documentElement.classList.toggle('still', still);
    keepAwake();
    listenForPads(scene === 'title');
  }

  // iPhone's Safari has no fullscreen for a page's element: no button there.
  const canFill = typeof game.requestFullscreen === 'function' && document.fullscreenEnabled !== false;
  document.getElementById('fullscreen').hidden = !canFill;

  function switchFullscreen() {
    if (!canFill) return;
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (game.requestFullscreen) {
      game.requestFullscreen().catch((error) => tellProblem(`fullscreen: ${error.message}`));
    }
    canvas.focus({ preventScroll: true });
  }

  // ---- The music's switch ---------------------------------------------------
  // Off or on, remembered in the browser's storage for the next visit. Where
  // there is no storage, or it refuses (a private window, a host's frame whose
  // storage is blocked), the switch works for this visit alone.
  const musicKey = 'vardomine.music';
  let musicOn = true;
  try {
    musicOn = window.localStorage.getItem(musicKey) !== 'off';
  } catch (error) {
    // not remembered
  }
  let musicGate = null;  // SDL's sound node and the gain the page put after it

  // SDL plays the music through one ScriptProcessorNode wired to the sound
  // output. The page wires it through a gain of its own instead, 0 while the
  // music is off: the tune plays on unheard, and SDL's own waking of the sound
  // (on the first key, or the first gesture) stays as it is.
  function applyMusic() {
    soundButton.textContent = musicOn ? '♪ on' : '♪ off';
    soundButton.setAttribute('aria-pressed', String(musicOn));
    soundButton.setAttribute('aria-label', musicOn ? 'Music on' : 'Music off');
    const sdl = gameSettings && gameSettings.SDL2;
    const node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (!node || !sdl.audioContext) return;
    if (!musicGate || musicGate.node !== node) {
      const gain = sdl.audioContext.createGain();
      node.disconnect();
      node.connect(gain);
      gain.connect(sdl.audioContext.destination);
      musicGate = { node, gain };
    }
    musicGate.gain.gain.value = musicOn ? 1 : 0;
  }

  function switchMusic() {
    musicOn = !musicOn;
    try {
      window.localStorage.setItem(musicKey, musicOn ? 'on' : 'off');
    } catch (error) {
      // for this visit only
    }
    applyMusic();
  }
  applyMusic();
  // The button takes no focus, so Space after a click starts the game and
  // does not press the button again.
  soundButton.addEventListener('mousedown', (event) => event.preventDefault());
  soundButton.addEventListener('click', () => {
    switchMusic();
    canvas.focus({ preventScroll: true });
  });
  window.addEventListener('keydown', (event) => {
    if (event.code !== 'KeyM' || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
    switchMusic();
  }, true);

  // ---- Offline ----------------------------------------------------------------
  // After one visit the service worker (service-worker.js) keeps the site's
  // files and the game starts with no network. Where a page may not have one
  // (plain http from another machine, a sandboxed frame, storage refused) the
  // page plays as it always has, online, and says nothing.
  let keptForOffline = false;
  function keepForOffline() {
    if (keptForOffline) return;
    keptForOffline = true;
    let workers;
    try {
      workers = window.isSecureContext ? navigator.serviceWorker : undefined;
    } catch (error) {
      return;  // an opaque origin's frame
    }
    if (!workers) return;
    const say = (text) => {
      offlineNote.textContent = text;
      offlineNote.hidden = false;
    };
    const firstVisit = !workers.controller;
    const watch = (worker) => {
      if (!worker) return;
      const tell = () => {
        if (worker.state === 'installed' && workers.controller) {
          say('A new version of VARDOMINE is ready: it starts the next time you open the game.');
        } else if (worker.state === 'activated' && firstVisit) {
          say('VARDOMINE plays offline now too.');
        }
      };
      tell();
      worker.addEventListener('statechange', tell);
    };
    workers.register('service-worker.js').then((registration) => {
      watch(registration.waiting);
      watch(registration.installing);
      registration.addEventListener('updatefound', () => watch(registration.installing));
    }).catch((error) => console.info(`VARDOMINE plays online only here: ${error.message}`));
  }

  layout();
  document.getElementById('fullscreen').addEventListener('click', switchFullscreen);
  document.addEventListener('fullscreenchange', layout);
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  document.getElementById('play-again').addEventListener('click', (event) => {
    event.preventDefault();
    location.reload();
  });
  // F11 and Alt+Enter are the page's: fullscreen needs the key's own event.
  // (SDL keeps the game's keys from scrolling the page.)
  window.addEventListener('keydown', (event) => {
    if (body.dataset.state !== 'playing') return;
    if ((event.key === 'F11' || (event.key === 'Enter' && event.altKey)) && !event.repeat && canFill) {
      event.preventDefault();
      switchFullscreen();
    }
  }, true);

  // SDL asks the browser to wake the sound on the first key. When that key is
  // Esc, the game closes the sound before the browser answers, and the answer
  // is a refusal that nobody waits for: expected once the game has ended.
  window.addEventListener('unhandledrejection', (event) => {
    const reason = event.reason;
    if (body.dataset.state === 'ended' && reason instanceof DOMException && reason.name === 'InvalidStateError') {
      event.preventDefault();
    }
  });

  // Everything is asked for at once, before the copy check (which can take a
  // while in a fresh browser), and the program compiles while the data files
  // are still coming.
  function fetchEverything() {
    // An older browser's WebAssembly lacks its exceptions, which the tune's player uses.
    const explain = (compiling) => compiling.catch((error) => {
      throw new Error(`this browser cannot compile the game (${error.message}); a recent Firefox, Chrome, Edge or Safari can`);
    });
    const compiled = fetch('vardomine.wasm').then((response) => {
      if (!response.ok) throw new Error(`vardomine.wasm: the server answered ${response.status}`);
      // The program compiles as it comes, off the page's thread. A host that
      // does not say application/wasm cannot stream it: then it compiles whole.
      const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
      if (typeof WebAssembly.compileStreaming !== 'function' || type !== 'application/wasm') {
        return response.arrayBuffer().then((bytes) => explain(WebAssembly.compile(bytes)));
      }
      showProgress(response.clone(), (part) => { loaded.style.width = `${Math.round(part * 90)}%`; }).catch(() => {});
      return explain(WebAssembly.compileStreaming(response));
    });
    return Promise.all([compiled, Promise.all(dataFiles.map(fetchDataFile)), loadScript('vardomine.js')]);
  }

  async function play(fetched, releaseCopy) {
    const [program, files] = await fetched;
    loaded.style.width = '100%';
    // A game that cannot go on lets another tab of the browser play.
    const failAndRelease = (text) => {
      fail(text);
      releaseCopy();
    };
    // An error the program does not catch stops its frames for good.
    window.addEventListener('error', (event) => {
      if (body.dataset.state === 'playing' && /vardomine\.js/.test(event.filename || '')) {
        failAndRelease(`VARDOMINE stopped: ${event.message}`);
      }
    });

    gameSettings = {
      canvas,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program),
          (error) => failAndRelease(`VARDOMINE could not start: ${error.message}`));
        return {};
      },
      print: (text) => console.log(text),
      // The game's own lines say what a player should know: a file that
      // failed, no sound. Nobody reads a browser's console.
      printErr: (text) => {
        console.warn(text);
        if (text.startsWith('VARDOMINE')) tellProblem(text.replace(/^VARDOMINE:\s*/, ''));
      },
      preRun: [(module) => {
        files.forEach((bytes, i) => { if (bytes) module.FS.writeFile(dataFiles[i], bytes); });
      }],
      onAbort: (what) => failAndRelease(`VARDOMINE stopped: ${what}`),
      vardomine: {
        gameSays: (what) => {
          if (what === 'playing') {
            setState('playing');
            document.getElementById('loading').hidden = true;
            canvas.focus({ preventScroll: true });
            showFocus();
            applyMusic();
            // Once the game has what it needs: the worker's copies wait till then.
            keepForOffline();
          } else if (what === 'title' || what === 'play' || what === 'end') {
            setScene(what);
            applyMusic();
          } else if (what === 'ended') {
            setState('ended');
            setScene('ended');
            showFocus();
            if (document.fullscreenElement) document.exitFullscreen();
            showNotice('VARDOMINE has ended.', true);
            releaseCopy();
          } else if (what === 'cannot-start') {
            failAndRelease('VARDOMINE cannot start in this browser.');
          } else if (what === 'cannot-show') {
            setScene('ended');
            failAndRelease('VARDOMINE cannot show its screen in this browser.');
          }
        },
      },
    };
    gameModule = await createVardomine(gameSettings);
    tellPads();
  }

  // One copy per browser: the tab that holds the lock plays, later ones say so.
  function start() {
    if (typeof WebAssembly !== 'object' || typeof fetch !== 'function') {
      fail('This browser cannot run VARDOMINE: it has no WebAssembly. A recent Firefox, Chrome, Edge or Safari can.');
      return;
    }
    const fetched = fetchEverything();
    fetched.catch(() => {});  // a tab that does not play has nothing to say about it
    const run = (releaseCopy) => play(fetched, releaseCopy).catch((error) => {
      fail(`VARDOMINE could not start: ${error.message}`);
      releaseCopy();
    });
    if (!navigator.locks) {
      // Without the Web Locks API (a page served without https) the page cannot tell.
      run(() => {});
      return;
    }
    navigator.locks.request('vardomine', { ifAvailable: true }, (lock) => {
      if (!lock) {
        setState('already-running');
        showNotice('VARDOMINE is already running in another tab of this browser.', false);
        keepForOffline();
        return undefined;
      }
      // Held until the game ends or the tab closes.
      return new Promise((release) => run(release));
    });
  }

  start();
})();
