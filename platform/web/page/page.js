// The page around the game: one copy per browser, the program and the data
// files fetched with a loading bar, the game's messages shown where a player
// sees them, the screen fitted to the window in whole device pixels, touch
// controls, a host's frame, fullscreen, the music's switch, and the service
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
  const loaded = document.getElementById('loaded');
  const problems = document.getElementById('problems');
  const soundButton = document.getElementById('sound');
  const offlineNote = document.getElementById('offline-note');
  let gameSettings = null;  // the program's Module, from before it runs

  // What the page is doing, for a player's eyes and for the tests:
  // loading, playing, ended, already-running, failed.
  function setState(state) {
    body.dataset.state = state;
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

  // The screen at the largest whole factor of device pixels that fits the
  // room it has: on a desktop page no larger than today's 640x480 at ratio 1;
  // on a touch screen, in a host's frame or fullscreen, the whole window but
  // the controls' room, below the screen upright and at its sides on its side.
  const controlRoom = 104;  // CSS px: a 76 px control and its margins
  const sideRoom = 112;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const touch = body.classList.contains('touch');
    const full = document.fullscreenElement === game;
    const fitted = touch || framed || full;
    body.classList.toggle('fitted', fitted);
    body.classList.toggle('framed', framed);
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight;
    const upright = height >= width;
    let roomWidth = width;
    let roomHeight = height;
    if (!fitted) {
      roomWidth -= 48;
      roomHeight -= 48;
    } else if (touch && upright) {
      roomHeight -= controlRoom;
    } else if (touch) {
      roomWidth -= 2 * sideRoom;
    }
    let factor = Math.floor(Math.min((roomWidth * ratio) / screenWidth, (roomHeight * ratio) / screenHeight));
    if (!fitted) factor = Math.min(factor, Math.floor(2 * ratio + 1e-6));
    factor = Math.max(1, factor);
    // Sizes and places in whole device pixels.
    const css = (devicePixels) => `${devicePixels / ratio}px`;
    const shownWidth = screenWidth * factor;
    const shownHeight = screenHeight * factor;
    stage.style.width = css(shownWidth);
    stage.style.height = css(shownHeight);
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
    if (fitted) {
      const left = onStep((width * ratio - shownWidth) / 2);
      const top = touch && upright ? 0 : onStep((height * ratio - shownHeight) / 2);
      stage.style.left = css(left);
      stage.style.top = css(top);
      const screenBox = { left: left / ratio, top: top / ratio, right: (left + shownWidth) / ratio,
        bottom: (top + shownHeight) / ratio };
      const sound = placeSoundButton(true, touch, upright, width, height, screenBox);
      placeControls(touch, upright, width, height, Math.max(screenBox.bottom, sound.below), left / ratio, sound.right);
    } else {
      stage.style.left = '';
      stage.style.top = '';
      placeSoundButton(false);
      // The flow may leave the screen between device pixels: nudged onto them.
      const box = stage.getBoundingClientRect();
      const nudge = (at) => (onStep(at * ratio) - at * ratio) / ratio;
      stage.style.translate = `${nudge(box.left)}px ${nudge(box.top)}px`;
    }
    controls.hidden = !touch;
  }

  // Where the game fills the window, the music's switch goes into a corner
  // beside the screen: the top right when there is room to the right of the
  // screen or above it, or else right under the screen (the controls of a
  // touch screen then start below it). With no room anywhere (a host's frame
  // the size of the screen) it sits faintly over the screen's top right.
  // Says what the controls must keep clear of: below is the bottom of the
  // switch under the screen, right the bottom of the switch at the top right.
  function placeSoundButton(fitted, touch, upright, width, height, screen) {
    const clear = { below: 0, right: 0 };
    soundButton.classList.remove('over');
    if (!fitted) {
      soundButton.style.left = '';
      soundButton.style.top = '';
      return clear;
    }
    const margin = 12;
    const w = soundButton.offsetWidth;
    const h = soundButton.offsetHeight;
    const padRoom = touch && upright ? 76 + 2 * margin : 0;
    let top = margin;
    if (width - screen.right >= w + 2 * margin || screen.top >= h + 2 * margin) {
      clear.right = top + h;
    } else if (height - screen.bottom >= h + 2 * margin + padRoom) {
      top = screen.bottom + margin;
      clear.below = top + h;
    } else {
      soundButton.classList.add('over');
    }
    soundButton.style.left = `${width - margin - w}px`;
    soundButton.style.top = `${top}px`;
    return clear;
  }

  function placeControls(touch, upright, width, height, screenBottom, screenLeft, rightClear = 0) {
    if (!touch) return;
    const left = document.getElementById('pad-left');
    const right = document.getElementById('pad-right');
    const margin = 12;
    for (const pad of [left, right]) {
      pad.style.top = '';
      pad.style.height = '';
    }
    if (upright) {
      // Below the screen, where the thumbs rest: the bottom of the window.
      const padTop = Math.max(screenBottom + margin, height - controlRoom - 60);
      const padHeight = height - padTop - margin;
      for (const pad of [left, right]) {
        pad.style.top = `${padTop}px`;
        pad.style.height = `${padHeight}px`;
        pad.style.width = `${width / 2 - 2 * margin}px`;
      }
      left.style.left = `${margin}px`;
      right.style.left = `${width / 2 + margin}px`;
    } else {
      const sideWidth = screenLeft - 2 * margin;
      for (const pad of [left, right]) {
        // The right one under the music's switch.
        const top = pad === right && rightClear ? rightClear + margin : margin;
        pad.style.top = `${top}px`;
        pad.style.height = `${height - top - margin}px`;
        pad.style.width = `${sideWidth}px`;
      }
      left.style.left = `${margin}px`;
      right.style.left = `${width - screenLeft + margin}px`;
    }
  }

  // A touch screen shows its controls from the first touch, or at once when
  // its pointer is coarse; a desktop with a mouse never does.
  function becomeTouch() {
    if (body.classList.contains('touch')) return;
    body.classList.add('touch');
    layout();
  }
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) body.classList.add('touch');
  window.addEventListener('touchstart', becomeTouch, { passive: true, capture: true });

  // Each finger holds the control it is on; a finger slid onto another
  // control holds that one instead. The game reads the controls as keys.
  const held = new Set();
  function updateHeld(event) {
    event.preventDefault();
    const now = new Set();
    for (const touch of event.touches) {
      const under = document.elementFromPoint(touch.clientX, touch.clientY);
      const control = under && under.closest('#controls button[data-key]');
      if (control && control.offsetParent !== null) now.add(control);
    }
    for (const control of held) {
      if (!now.has(control)) pressControl(control, false);
    }
    for (const control of now) {
      if (!held.has(control)) pressControl(control, true);
    }
  }
  function pressControl(control, down) {
    if (down) held.add(control);
    else held.delete(control);
    control.classList.toggle('held', down);
    if (gameModule) gameModule._vardomine_touch_key(Number(control.dataset.key), down ? 1 : 0);
  }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    controls.addEventListener(type, updateHeld, { passive: false });
  }
  // The end of a touch is what lets the browser start the sound.
  controls.addEventListener('touchend', wakeSound);
  game.addEventListener('contextmenu', (event) => event.preventDefault());
  function wakeSound() {
    const context = gameModule && gameModule.SDL2 && gameModule.SDL2.audioContext;
    if (context && context.state === 'suspended') context.resume().catch(() => {});
  }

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
  }

  function switchFullscreen() {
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
    if ((event.key === 'F11' || (event.key === 'Enter' && event.altKey)) && !event.repeat) {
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

    gameSettings = {
      canvas,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(program, imports).then((instance) => receive(instance, program),
          (error) => fail(`VARDOMINE could not start: ${error.message}`));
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
      onAbort: (what) => fail(`VARDOMINE stopped: ${what}`),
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
            fail('VARDOMINE cannot start in this browser.');
            releaseCopy();
          }
        },
      },
    };
    gameModule = await createVardomine(gameSettings);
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
