// The page around the game: one copy per browser, the program and the data
// files fetched with a loading bar, the game's messages shown where a player
// sees them, and fullscreen.
'use strict';

(function () {
  const dataFiles = ['back.png', 'chara.png', 'chara2.png', 'bgm.ptcop'];
  const screenWidth = 320;
  const screenHeight = 240;

  const body = document.body;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('canvas');
  const loaded = document.getElementById('loaded');
  const problems = document.getElementById('problems');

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

  // Reads a response whole, moving the bar by what has come so far.
  async function readWithProgress(response, progress) {
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !total) {
      const bytes = new Uint8Array(await response.arrayBuffer());
      progress(1);
      return bytes;
    }
    const reader = response.body.getReader();
    const pieces = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      pieces.push(value);
      received += value.length;
      progress(Math.min(1, received / total));
    }
    const bytes = new Uint8Array(received);
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    return bytes;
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

  // Fullscreen shows the screen at the largest whole factor that fits, centred on black.
  function fitFullscreen() {
    const factor = Math.max(1, Math.floor(Math.min(window.innerWidth / screenWidth, window.innerHeight / screenHeight)));
    stage.style.setProperty('--fit-width', `${screenWidth * factor}px`);
    stage.style.setProperty('--fit-height', `${screenHeight * factor}px`);
  }

  function switchFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      fitFullscreen();
      stage.requestFullscreen().catch((error) => tellProblem(`fullscreen: ${error.message}`));
    }
    canvas.focus({ preventScroll: true });
  }

  document.getElementById('fullscreen').addEventListener('click', switchFullscreen);
  document.addEventListener('fullscreenchange', fitFullscreen);
  window.addEventListener('resize', fitFullscreen);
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
    const compiled = fetch('vardomine.wasm').then((response) => {
      if (!response.ok) throw new Error(`vardomine.wasm: the server answered ${response.status}`);
      return readWithProgress(response, (part) => { loaded.style.width = `${Math.round(part * 90)}%`; });
    }).then((bytes) => WebAssembly.compile(bytes).catch((error) => {
      // An older browser's WebAssembly lacks its exceptions, which the tune's player uses.
      throw new Error(`this browser cannot compile the game (${error.message}); a recent Firefox, Chrome, Edge or Safari can`);
    }));
    return Promise.all([compiled, Promise.all(dataFiles.map(fetchDataFile)), loadScript('vardomine.js')]);
  }

  async function play(fetched, releaseCopy) {
    const [program, files] = await fetched;
    loaded.style.width = '100%';

    await createVardomine({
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
          } else if (what === 'ended') {
            setState('ended');
            if (document.fullscreenElement) document.exitFullscreen();
            showNotice('VARDOMINE has ended.', true);
            releaseCopy();
          } else if (what === 'cannot-start') {
            fail('VARDOMINE cannot start in this browser.');
            releaseCopy();
          }
        },
      },
    });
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
        return undefined;
      }
      // Held until the game ends or the tab closes.
      return new Promise((release) => run(release));
    });
  }

  start();
})();
