// The browser game in Debian's chromium or firefox-esr, driven with real key
// events against the site served on 127.0.0.1. One case per run:
//   node tests/web/page_test.js SITE_FOLDER CASE [ENGINE]
// CASE is one of the names in `cases` below, ENGINE chromium (the default) or
// firefox; the web build's CTest runs each case in each engine. A case the
// engine's driver cannot run is in `cannotRunIn` below, with the reason, and
// exits with `skipped` for CTest to report.
'use strict';

const assert = require('assert');
const { execFileSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { KnownDevices } = require('puppeteer-core');
const { serveFolder, launchBrowser } = require('./browser');

const [siteFolder, caseName, engine = 'chromium'] = process.argv.slice(2);
const titleShot = path.join(__dirname, '..', 'replays', 'title_rshift.28.png');

// Watches what the page does, from before its first script: the canvas's
// pictures (one putImageData per game frame), the display frames, and what
// the game's sound output carries.
function instrument() {
  const seen = { presents: 0, displayFrames: 0, audioPeak: 0, contexts: [] };
  window.__seen = seen;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    seen.presents += 1;
    return put.apply(this, args);
  };
  const countDisplayFrames = () => {
    seen.displayFrames += 1;
    requestAnimationFrame(countDisplayFrames);
  };
  requestAnimationFrame(countDisplayFrames);
  const createScriptProcessor = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    seen.contexts.push(this);
    const node = createScriptProcessor.apply(this, args);
    let handler = null;
    Object.defineProperty(node, 'onaudioprocess', {
      get: () => handler,
      set: (value) => { handler = value; },
    });
    node.addEventListener('audioprocess', (event) => {
      if (handler) handler(event);
      const samples = event.outputBuffer.getChannelData(0);
      for (let i = 0; i < samples.length; i += 1) seen.audioPeak = Math.max(seen.audioPeak, Math.abs(samples[i]));
    });
    return node;
  };
  // Run after the page's own scripts (WebKit's driver, on a page its service
  // worker served), the sound may be open already: each block is read as SDL
  // fills it, and a context that fills blocks is running.
  if (document.readyState !== 'loading') {
    const filling = { state: 'running' };
    const getChannelData = AudioBuffer.prototype.getChannelData;
    AudioBuffer.prototype.getChannelData = function (...args) {
      const samples = getChannelData.apply(this, args);
      queueMicrotask(() => {
        if (!seen.contexts.includes(filling)) seen.contexts.push(filling);
        for (let i = 0; i < samples.length; i += 1) seen.audioPeak = Math.max(seen.audioPeak, Math.abs(samples[i]));
      });
      return samples;
    };
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitForState(tab, state, timeout = 15000) {
  await tab.waitForFunction((wanted) => document.body.dataset.state === wanted, { timeout }, state);
}

// A new tab, set up by `prepare` (its viewport, or a device) before the page
// loads; every console error and uncaught exception is kept.
async function openTab(browser, url, prepare) {
  const tab = await browser.newPage();
  tab.errors = [];
  tab.on('console', (message) => message.type() === 'error' && tab.errors.push(message.text()));
  tab.on('pageerror', (error) => tab.errors.push(String(error)));
  await prepare(tab);
  await tab.evaluateOnNewDocument(instrument);
  await tab.goto(url, { waitUntil: 'load' });
  return tab;
}

// Opens the page in a desktop window.
function openGame(browser, url, scale = 1, viewport = { width: 1200, height: 700 }) {
  return openTab(browser, url, (page) => page.setViewport({ ...viewport, deviceScaleFactor: scale }));
}

async function waitForPresents(tab, count) {
  await tab.waitForFunction((n) => window.__seen.presents >= n, { timeout: 15000 }, count);
}

// '' when the screenshot (a PNG, base64) shows the replay runner's title at
// `origin`, each game pixel a square of `factor` pixels of the shot; `whole`:
// the shot holds the title and nothing else.
function titleDifference(tab, shot, origin, factor, whole) {
  const golden = fs.readFileSync(titleShot).toString('base64');
  return tab.evaluate(async (shotBase64, goldenBase64, [x0, y0], scale, wholeShot) => {
    const pixelsOf = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const surface = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = surface.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const shotPixels = await pixelsOf(shotBase64);
    const title = await pixelsOf(goldenBase64);
    if (wholeShot && (shotPixels.width !== title.width * scale || shotPixels.height !== title.height * scale)) {
      return `the screenshot is ${shotPixels.width}x${shotPixels.height}, not ${title.width * scale}x${title.height * scale}`;
    }
    let wrong = 0;
    let first = '';
    for (let y = 0; y < title.height * scale; y += 1) {
      for (let x = 0; x < title.width * scale; x += 1) {
        const s = ((y0 + y) * shotPixels.width + x0 + x) * 4;
        const t = (Math.floor(y / scale) * title.width + Math.floor(x / scale)) * 4;
        for (let c = 0; c < 3; c += 1) {
          if (shotPixels.data[s + c] !== title.data[t + c]) {
            if (wrong === 0) first = `(${x}, ${y}) is ${shotPixels.data.slice(s, s + 3)}, the title ${title.data.slice(t, t + 3)}`;
            wrong += 1;
            break;
          }
        }
      }
    }
    return wrong === 0 ? '' : `${wrong} pixels differ from the title at ${scale}x, the first ${first}`;
  }, shot, golden, origin, factor, whole);
}

// The canvas element's screenshot against the title, each game pixel a
// square of `factor` device pixels.
async function differsFromTitle(tab, factor) {
  if (factor === undefined) factor = await tab.$eval('#stage', (stage) => Number(stage.dataset.factor));
  const canvas = await tab.$('#canvas');
  return titleDifference(tab, await canvas.screenshot({ encoding: 'base64' }), [0, 0], factor, true);
}

// The colour [r, g, b] of the game pixel (x, y) in the canvas element's screenshot.
async function gamePixel(tab, x, y) {
  const factor = await tab.$eval('#stage', (stage) => Number(stage.dataset.factor));
  const shot = await (await tab.$('#canvas')).screenshot({ encoding: 'base64' });
  return tab.evaluate(async (base64, at) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const surface = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = surface.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return Array.from(context.getImageData(at[0], at[1], 1, 1).data.slice(0, 3));
  }, shot, [x * factor, y * factor]);
}

// Waits until the game's sound output carries the music (a starved browser
// may take a while to start it).
async function waitForSound(tab, what) {
  const heard = await tab.waitForFunction(() => window.__seen.audioPeak > 0.01, { timeout: 10000 }).then(() => true, () => false);
  assert.ok(heard, `${what} is silent (peak ${await tab.evaluate(() => window.__seen.audioPeak)})`);
}

async function startPlay(tab) {
  await tab.keyboard.press('Space');
  await tab.waitForFunction(() => window.__seen.contexts.some((c) => c.state === 'running'), { timeout: 5000 });
}

// Copies the site to a scratch folder, where `change` may spoil a file.
function siteCopy(change) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vardomine-site-'));
  for (const name of fs.readdirSync(siteFolder)) fs.copyFileSync(path.join(siteFolder, name), path.join(folder, name));
  change(folder);
  return folder;
}

// The page told it is hidden (document.hidden and visibilitychange, as a
// browser tells a tab it has put behind another), and the window's focus
// taken away (blur, as when the player clicks into another window), each
// while the display frames go on: the game stands still as it does on the
// desktop, presenting nothing, and goes on once the page is back.
async function standsStillHiddenOrWithoutTheFocus({ browser, url }) {
  const tab = await openGame(browser, url);
  await waitForState(tab, 'playing');
  await waitForPresents(tab, 3);
  await startPlay(tab);
  const ways = [
    {
      name: 'hidden',
      leave: () => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      },
      back: () => {
        delete document.hidden;
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
      },
    },
    {
      name: 'without the focus',
      leave: () => window.dispatchEvent(new FocusEvent('blur')),
      back: () => window.dispatchEvent(new FocusEvent('focus')),
    },
  ];
  for (const way of ways) {
    await waitForPresents(tab, (await tab.evaluate(() => window.__seen.presents)) + 30);
    await tab.evaluate(way.leave);
    await sleep(200);  // for the game to take the event
    const before = await tab.evaluate(() => ({ ...window.__seen }));
    // Thirty display frames, however long a busy machine takes to show them
    // (WebKit's under Xvfb came at 10 to 25 a second under load).
    await tab.waitForFunction((n) => window.__seen.displayFrames >= n, { timeout: 60000 }, before.displayFrames + 30)
      .catch(() => assert.fail(`${way.name}: the display frames stopped too`));
    const after = await tab.evaluate(() => ({ ...window.__seen }));
    assert.strictEqual(after.presents - before.presents, 0, `${way.name}: game frames went on`);
    await tab.evaluate(way.back);
    await waitForPresents(tab, after.presents + 30);
  }
  assert.deepStrictEqual(tab.errors, []);
}

const cases = {
  // The first frame is the title, pixel for pixel the desktop's, at 2x.
  async title_as_on_the_desktop({ browser, url }) {
    const tab = await openGame(browser, url);
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    assert.strictEqual(await differsFromTitle(tab, 2), '');
    assert.strictEqual(await tab.title(), 'VARDOMINE');
    // An opaque canvas: the compositor need not blend it over the page on
    // every frame. (WebKitGTK's attributes do not say.)
    const alpha = await tab.evaluate(() => {
      const attributes = document.getElementById('canvas').getContext('2d').getContextAttributes();
      return attributes && 'alpha' in attributes ? attributes.alpha : null;
    });
    assert.notStrictEqual(alpha, true, 'the canvas is not opaque');
    assert.deepStrictEqual(tab.errors, []);
  },

  // At device pixel ratio 2 each game pixel is a sharp 4x4 square.
  async sharp_at_pixel_ratio_2({ browser, url }) {
    const tab = await openGame(browser, url, 2);
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    assert.strictEqual(await differsFromTitle(tab, 4), '');
    assert.deepStrictEqual(tab.errors, []);
  },

  // Space starts play and the music; the game keys do not scroll the page;
  // then 60 game frames a second, one for each display frame.
  async space_starts_play_music_and_sixty_frames({ browser, url }) {
    const tab = await openGame(browser, url, 1, { width: 500, height: 300 });  // small enough to scroll
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    await startPlay(tab);
    await waitForSound(tab, 'the sound output');
    assert.notStrictEqual(await differsFromTitle(tab), '', 'Space did not leave the title');
    // (The element screenshot above may have scrolled the canvas into view.)
    const scrolled = await tab.evaluate(() => [window.scrollX, window.scrollY]);
    for (const key of ['ArrowDown', 'Space', 'ArrowRight', 'ArrowLeft', 'ArrowUp']) await tab.keyboard.press(key);
    assert.deepStrictEqual(await tab.evaluate(() => [window.scrollX, window.scrollY]), scrolled, 'the keys scrolled the page');

    // A browser starved of the cores shows fewer display frames than the
    // display's 60, unevenly (WebKit's, on a loaded machine): the game's 60 a
    // second, one for each display frame, is read in a window of 5 s where
    // the display kept its rate, waited for for up to a minute.
    const deadline = Date.now() + 60000;
    for (;;) {
      const before = await tab.evaluate(() => ({ ...window.__seen, at: performance.now() }));
      await sleep(5000);
      const after = await tab.evaluate(() => ({ ...window.__seen, at: performance.now() }));
      const seconds = (after.at - before.at) / 1000;
      const frames = after.presents - before.presents;
      const displayFrames = after.displayFrames - before.displayFrames;
      console.log(`${frames} game frames and ${displayFrames} display frames in ${seconds.toFixed(3)} s`);
      if (displayFrames / seconds > 58.5 || Date.now() > deadline) {
        assert.ok(Math.abs(frames / seconds - 60) < 1.5, `${(frames / seconds).toFixed(2)} game frames a second`);
        // One for each display frame, up to 60 a second: a display a little
        // faster than 60 (WebKit's timer under Xvfb) has a few frames left over.
        const taken = Math.min(displayFrames, 60 * seconds);
        assert.ok(Math.abs(frames - taken) <= 2, `${frames} game frames for ${displayFrames} display frames`);
        break;
      }
    }
    assert.deepStrictEqual(tab.errors, []);
  },

  // A tap of Space shorter than a frame still starts play.
  async a_tap_shorter_than_a_frame_starts_play({ browser, url }) {
    const tab = await openGame(browser, url);
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    await tab.keyboard.down('Space');
    await tab.keyboard.up('Space');
    const started = await tab.waitForFunction(() => document.body.dataset.scene === 'play', { timeout: 5000 })
      .then(() => true, () => false);
    assert.ok(started, 'the tap did not start play');
    await waitForPresents(tab, (await tab.evaluate(() => window.__seen.presents)) + 2);
    assert.notStrictEqual(await differsFromTitle(tab, 2), '', 'the tap did not start play');
    // The title is black and white alone; the moon shows that red and blue are each in their place.
    assert.deepStrictEqual(await gamePixel(tab, 236, 60), [0xf7, 0xf2, 0xdc], "the moon's light in play");
    assert.deepStrictEqual(tab.errors, []);
  },

  // A second tab of the same browser says the game runs elsewhere; the first plays on.
  async a_second_tab_says_already_running({ browser, url }) {
    const first = await openGame(browser, url);
    await waitForState(first, 'playing');
    const second = await openGame(browser, url);
    await waitForState(second, 'already-running');
    const text = await second.$eval('#notice-text', (element) => element.textContent);
    assert.strictEqual(text, 'VARDOMINE is already running in another tab of this browser.');
    assert.strictEqual(await second.evaluate(() => window.__seen.presents), 0);
    await first.bringToFront();
    const presents = await first.evaluate(() => window.__seen.presents);
    await waitForPresents(first, presents + 30);
    assert.deepStrictEqual([...first.errors, ...second.errors], []);
  },

  // A broken picture is named on the page, and the game plays on without it.
  async a_broken_picture_is_named_on_the_page({ browser, serve }) {
    const folder = siteCopy((copy) => {
      const file = path.join(copy, 'back.png');
      fs.writeFileSync(file, fs.readFileSync(file).subarray(0, 100));
    });
    try {
      const site = await serve(folder);
      const tab = await openGame(browser, site.url);
      await waitForState(tab, 'playing');
      await waitForPresents(tab, 3);
      const problems = await tab.$eval('#problems', (list) => (list.hidden ? '' : list.textContent));
      assert.match(problems, /cannot load picture \.\/back\.png: /);
      // Where a player looks: on the first screenful, without scrolling.
      const bottom = await tab.$eval('#problems', (list) => list.getBoundingClientRect().bottom);
      assert.ok(bottom <= tab.viewport().height, `the problems end ${bottom} px down, below the window`);
      await startPlay(tab);
      assert.strictEqual(await tab.evaluate(() => document.body.dataset.state), 'playing');
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  },

  // Esc ends the game: the frames stop and the page says so, with a way back.
  async esc_ends_the_game({ browser, url }) {
    const tab = await openGame(browser, url);
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    await tab.keyboard.press('Escape');
    await waitForState(tab, 'ended', 5000);
    const text = await tab.$eval('#notice-text', (element) => element.textContent);
    assert.strictEqual(text, 'VARDOMINE has ended.');
    const presents = await tab.evaluate(() => window.__seen.presents);
    await sleep(300);
    assert.strictEqual(await tab.evaluate(() => window.__seen.presents), presents, 'frames went on after Esc');
    await tab.click('#play-again');
    await waitForState(tab, 'playing');
    assert.deepStrictEqual(tab.errors, []);
  },

  // A browser without WebAssembly is told so on the page, not in its console.
  async a_browser_without_webassembly_is_told({ browser, url }) {
    const tab = await browser.newPage();
    await tab.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await tab.goto(url, { waitUntil: 'load' });
    await waitForState(tab, 'failed', 5000);
    const text = await tab.$eval('#notice-text', (element) => element.textContent);
    assert.match(text, /^This browser cannot run VARDOMINE: it has no WebAssembly\./);
  },

  stands_still_hidden_or_without_the_focus: standsStillHiddenOrWithoutTheFocus,

  // F11 fills the screen with the game at the largest whole factor that fits, on black.
  async f11_goes_fullscreen_at_a_whole_factor({ browser, url }) {
    const tab = await openGame(browser, url);
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    await tab.keyboard.press('F11');
    await tab.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await sleep(300);
    const fit = await tab.evaluate(() => {
      const box = document.getElementById('canvas').getBoundingClientRect();
      return { width: box.width, height: box.height, screenWidth: window.innerWidth, screenHeight: window.innerHeight };
    });
    const factor = Math.floor(Math.min(fit.screenWidth / 320, fit.screenHeight / 240));
    assert.deepStrictEqual([fit.width, fit.height], [320 * factor, 240 * factor]);
    await tab.keyboard.press('F11');
    await tab.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    assert.deepStrictEqual(tab.errors, []);
  },
};


// ---- The screen on any screen, and touch --------------------------------------

// Saved for a person to look at when VARDOMINE_SHOTS names a folder.
async function keepShot(tab, name) {
  if (!process.env.VARDOMINE_SHOTS) return;
  await tab.screenshot({ path: path.join(process.env.VARDOMINE_SHOTS, `phone-${name}.png`) });
}

// Where the screen and the visible controls are, in CSS px, and the window.
function whereThingsAre(tab) {
  return tab.evaluate(() => {
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      ratio: window.devicePixelRatio,
      width: window.innerWidth,
      height: window.innerHeight,
      screen: box(document.getElementById('canvas')),
      controls: [...document.querySelectorAll('#controls button')]
        .filter((button) => button.offsetParent !== null)
        .map((button) => ({ label: button.textContent, ...box(button) })),
    };
  });
}

// The whole screen inside the window at a whole factor of device pixels, each
// of its pixels a uniform square of device pixels matching the title; every
// control inside the window, outside the screen, and large enough for a thumb.
async function checkFit(tab, expectControls) {
  const at = await whereThingsAre(tab);
  const { screen, ratio } = at;
  const where = JSON.stringify(at);
  assert.ok(screen.left >= 0 && screen.top >= 0 && screen.right <= at.width + 0.01 && screen.bottom <= at.height + 0.01,
    `the screen is not inside the window: ${where}`);
  // (Layout keeps sizes in 1/64 CSS px: 1,280 device pixels at ratio 3 are
  // laid out 426.656 CSS px wide, and painted 1,280 wide.)
  const nearWhole = (value) => Math.abs(value - Math.round(value)) < ratio / 64;
  const factor = Math.round((screen.width * ratio) / 320);
  assert.ok(factor >= 1 && nearWhole(screen.width * ratio) && Math.abs(screen.width * ratio - 320 * factor) < 1,
    `not a whole factor of device pixels: ${where}`);
  assert.ok(Math.abs(screen.height * ratio - 240 * factor) < 1, `not square: ${where}`);
  for (const edge of [screen.left, screen.top]) assert.ok(nearWhole(edge * ratio), `the screen starts between device pixels: ${where}`);
  assert.strictEqual(await sharpAsTheTitle(tab, screen, ratio, factor), '');
  assert.deepStrictEqual(at.controls.map((c) => c.label), expectControls, where);
  for (const control of at.controls) {
    assert.ok(control.width >= 48 && control.height >= 48, `${control.label} is smaller than 48 px: ${where}`);
    assert.ok(control.left >= 0 && control.top >= 0 && control.right <= at.width && control.bottom <= at.height,
      `${control.label} is outside the window: ${where}`);
    const overlaps = control.left < screen.right && control.right > screen.left &&
      control.top < screen.bottom && control.bottom > screen.top;
    assert.ok(!overlaps, `${control.label} is over the screen: ${where}`);
  }
  return factor;
}

// A screenshot of the window in device pixels: the screen's part of it is the
// title, each of its pixels a square of `factor` device pixels.
async function sharpAsTheTitle(tab, screen, ratio, factor) {
  const origin = [Math.round(screen.left * ratio), Math.round(screen.top * ratio)];
  return titleDifference(tab, await tab.screenshot({ encoding: 'base64' }), origin, factor, false);
}

async function openOnDevice(browser, url, device) {
  const tab = await openTab(browser, url, (page) => page.emulate(KnownDevices[device]));
  await waitForState(tab, 'playing');
  await waitForPresents(tab, 3);
  await sleep(200);
  return tab;
}

// Fingers on the touch screen through the browser's own touch events, by id:
// a finger comes down with every finger already down, and lifts alone.
async function fingers(tab) {
  const session = await tab.createCDPSession();
  const down = new Map();
  const points = (ids) => ids.map((id) => ({ x: down.get(id)[0], y: down.get(id)[1], id }));
  const centre = (selector) => tab.$eval(selector, (element) => {
    const r = element.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  const hand = {
    centre,
    async pressAt(id, at) {
      down.set(id, at);
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points([...down.keys()]) });
    },
    async press(id, selector) {
      await hand.pressAt(id, await centre(selector));
    },
    async slide(id, selector) {
      down.set(id, await centre(selector));
      await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points([...down.keys()]) });
    },
    async lift(id) {
      const lifted = points([id]);
      down.delete(id);
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: lifted });
    },
    async tap(selector) {
      await hand.press(99, selector);
      await hand.lift(99);
    },
    async tapAt(x, y) {
      await hand.pressAt(98, [x, y]);
      await hand.lift(98);
    },
  };
  return hand;
}

// What the game shows, read from the canvas: the TIME line's corner, and the
// player in the air (rows 100 to 150 hold only the background and a jumping
// player) as the columns it covers there.
function readScreen(tab) {
  return tab.evaluate(async () => {
    if (!window.__back) {
      const bitmap = await createImageBitmap(await (await fetch('back.png')).blob());
      const surface = new OffscreenCanvas(320, 240);
      surface.getContext('2d').drawImage(bitmap, 0, 0);
      window.__back = surface.getContext('2d').getImageData(0, 0, 320, 240).data;
    }
    const pixels = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 320, 240).data;
    let corner = 0;
    for (let y = 0; y < 16; y += 1) {
      for (let x = 0; x < 120; x += 1) corner = (corner * 31 + pixels[(y * 320 + x) * 4]) % 1000000007;
    }
    let left = 320;
    let right = -1;
    for (let y = 100; y < 150; y += 1) {
      for (let x = 0; x < 320; x += 1) {
        const i = (y * 320 + x) * 4;
        if (pixels[i] !== window.__back[i] || pixels[i + 1] !== window.__back[i + 1] || pixels[i + 2] !== window.__back[i + 2]) {
          left = Math.min(left, x);
          right = Math.max(right, x);
        }
      }
    }
    return { corner, airborneAt: right < 0 ? null : left };
  });
}

const touchCases = {
  // Pixel 5 upright and on its side, and an iPad Mini on its side: the whole
  // screen, sharp at a whole factor of device pixels, the controls beside
  // it; a rotation refits.
  async touch_screens_show_the_whole_screen_sharp_and_the_controls_beside_it({ browser, url }) {
    for (const [device, factor, shot] of [['Pixel 5', 3, 'upright'], ['Pixel 5 landscape', 4, 'side'],
      ['iPad Mini landscape', 5, 'tablet']]) {
      const tab = await openOnDevice(browser, url, device);
      assert.strictEqual(await checkFit(tab, ['How to play', 'Score attack', 'Start']), factor, device);
      await keepShot(tab, shot);
      if (device === 'Pixel 5') {
        await tab.emulate(KnownDevices['Pixel 5 landscape']);
        await sleep(300);
        assert.strictEqual(await checkFit(tab, ['How to play', 'Score attack', 'Start']), 4, 'after the rotation');
      }
      assert.deepStrictEqual(tab.errors, []);
      await tab.close();
    }
  },

  // A desktop at ratio 1.25 and 1.5: the largest whole device factor no
  // larger than the 640x480 of ratio 1, sharp; no touch controls.
  async a_desktop_at_ratio_1_25_and_1_5_is_sharp({ browser, url }) {
    for (const [ratio, factor] of [[1.25, 2], [1.5, 3]]) {
      const tab = await openGame(browser, url, ratio);
      await waitForState(tab, 'playing');
      await waitForPresents(tab, 3);
      assert.strictEqual(await checkFit(tab, []), factor, `ratio ${ratio}`);
      if (ratio === 1.25) await keepShot(tab, 'ratio-1.25');
      assert.deepStrictEqual(tab.errors, []);
      await tab.close();
    }
  },

  // Start starts play and the music; a thumb slid from Left to Right turns,
  // and Right held with a Jump tap shorter than a frame jumps while walking;
  // Up held counts TIME; Exit on the end screen ends the game; and after all
  // the touches the page has neither scrolled nor zoomed.
  async touch_controls_play_the_game({ browser, url }) {
    const tab = await openOnDevice(browser, url, 'Pixel 5');
    const hand = await fingers(tab);
    await hand.tap('[data-key="57"]');
    await tab.waitForFunction(() => document.body.dataset.scene === 'play', { timeout: 5000 });
    await tab.waitForFunction(() => window.__seen.contexts.some((c) => c.state === 'running'), { timeout: 5000 });
    await sleep(500);
    const peak = await tab.evaluate(() => window.__seen.audioPeak);
    assert.ok(peak > 0.01, `the sound output is silent (peak ${peak})`);

    await hand.press(1, '[data-key="203"]');
    await sleep(300);
    await hand.slide(1, '[data-key="205"]');
    await sleep(300);
    assert.deepStrictEqual(await tab.$$eval('#controls .held', (held) => held.map((b) => b.dataset.key)), ['205']);
    await hand.tap('[data-key="44"]');  // down and up before the next frame
    const inTheAir = [];
    for (let i = 0; i < 12; i += 1) {
      const { airborneAt } = await readScreen(tab);
      if (airborneAt !== null) inTheAir.push(airborneAt);
      await sleep(40);
    }
    await hand.lift(1);
    assert.ok(inTheAir.length >= 3, `the player did not jump (${inTheAir})`);
    assert.ok(inTheAir[inTheAir.length - 1] > inTheAir[0], `the player did not walk right in the air (${inTheAir})`);

    const still = (await readScreen(tab)).corner;
    await sleep(300);
    assert.strictEqual((await readScreen(tab)).corner, still, 'TIME moved without Up');
    await hand.press(1, '[data-key="200"]');
    await sleep(700);
    await hand.lift(1);
    assert.notStrictEqual((await readScreen(tab)).corner, still, 'holding Up did not count TIME');

    const [x, y] = await hand.centre('#canvas');
    // Quick taps on the screen neither scroll, zoom nor select. On the screen
    // alone: a walker may end the game meanwhile, and a tap aimed at ◀ would
    // then land on the Exit that takes its place.
    for (let i = 0; i < 100; i += 1) await hand.tapAt(x + (i % 7) * 9 - 27, y + (i % 5) * 7 - 14);
    const view = await tab.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]);
    assert.deepStrictEqual(view, [0, 0, 1], 'the page scrolled or zoomed');
    const selected = await tab.evaluate(() => String(window.getSelection()));
    assert.strictEqual(selected, '');

    // Standing still, a walker soon touches the player.
    await tab.waitForFunction(() => document.body.dataset.scene === 'end', { timeout: 20000 });
    await sleep(200);
    const exit = await whereThingsAre(tab);
    assert.deepStrictEqual(exit.controls.map((c) => c.label), ['Exit']);
    await hand.tap('[data-key="1"]');
    await waitForState(tab, 'ended', 5000);
    assert.deepStrictEqual(tab.errors, []);
  },

  // A web game host's page on another site shows the game in a frame of the
  // size its uploader set. The screen fills the frame, which takes the
  // keyboard as the game starts, so a Space pressed before any click starts
  // play and does not scroll the host; once the host has the keyboard (a
  // click on it) a cover asks for a click, after which the keys reach the
  // game again. The host never scrolls.
  async a_host_page_frame_fills_and_asks_for_a_click({ browser, url, serve }) {
    for (const [width, height, factor] of [[640, 480, 2], [960, 600, 2]]) {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vardomine-host-'));
      try {
        fs.writeFileSync(path.join(folder, 'index.html'), `<!doctype html><html><body style="margin:0">
          <p id="above">A host's page, taller than its window.</p>
          <iframe id="game" src="${url}" width="${width}" height="${height}" style="border:0;display:block"
            allow="fullscreen; autoplay; gamepad"></iframe>
          <div style="height:3000px"></div></body></html>`);
        // Another site, as a host's games are: localhost against 127.0.0.1.
        const host = (await serve(folder)).url.replace('127.0.0.1', 'localhost');
        assert.notStrictEqual(new URL(host).origin, new URL(url).origin);
        const tab = await browser.newPage();
        tab.errors = [];
        tab.on('pageerror', (error) => tab.errors.push(String(error)));
        await tab.setViewport({ width: 1200, height: 700 });
        await tab.goto(host, { waitUntil: 'load' });
        const frame = tab.frames().find((f) => f.url() === url);
        await frame.waitForFunction(() => document.body.dataset.state === 'playing', { timeout: 15000 });
        await sleep(500);
        const look = () => frame.evaluate(() => {
          const r = document.getElementById('canvas').getBoundingClientRect();
          return { left: r.left, top: r.top, width: r.width, height: r.height,
            cover: !document.getElementById('click-to-play').hidden,
            about: document.getElementById('about').offsetParent !== null };
        });
        const fit = await look();
        assert.deepStrictEqual([fit.width, fit.height], [320 * factor, 240 * factor], JSON.stringify(fit));
        assert.deepStrictEqual([fit.left, fit.top], [(width - 320 * factor) / 2, (height - 240 * factor) / 2]);
        assert.strictEqual(fit.about, false, 'the rules text shows in the frame');
        assert.strictEqual(fit.cover, false, 'the cover shows while the frame has the keyboard');
        await tab.keyboard.press('Space');
        await frame.waitForFunction(() => document.body.dataset.scene === 'play', { timeout: 5000 });
        assert.strictEqual(await tab.evaluate(() => window.scrollY), 0, 'Space scrolled the host');

        await tab.click('#above');
        await frame.waitForFunction(() => !document.getElementById('click-to-play').hidden, { timeout: 5000 });
        if (width === 640) await keepShot(tab, 'host-frame');
        const box = await (await tab.$('#game')).boundingBox();
        await tab.mouse.click(box.x + width / 2, box.y + height / 2);
        await frame.waitForFunction(() => document.getElementById('click-to-play').hidden, { timeout: 5000 });
        for (const key of ['ArrowDown', 'Space', 'ArrowUp', 'ArrowRight']) await tab.keyboard.press(key);
        assert.strictEqual(await tab.evaluate(() => window.scrollY), 0, 'the keys scrolled the host');
        await tab.keyboard.press('Escape');
        await frame.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 5000 });
        assert.deepStrictEqual(tab.errors, []);
        await tab.close();
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    }
  },
};

Object.assign(cases, touchCases);


// ---- Offline, installed, and the music's switch ----------------------------------

const repoRoot = path.join(__dirname, '..', '..');
const shotsFolder = process.env.VARDOMINE_SHOTS;

async function keepPageShot(tab, name) {
  if (!shotsFolder) return;
  await tab.screenshot({ path: path.join(shotsFolder, `${name}.png`) });
}

// Opens the page in a desktop window with `steps` run in it, in turn, before anything else.
function openGameWith(browser, url, steps) {
  return openTab(browser, url, async (page) => {
    await page.setViewport({ width: 1200, height: 700, deviceScaleFactor: 1 });
    for (const step of steps) await page.evaluateOnNewDocument(step);
  });
}

// Writes a changed copy's service worker, as the build writes the site's.
function rebuildWorker(folder, version) {
  execFileSync('python3', [path.join(repoRoot, 'cmake', 'web', 'site_worker.py'),
    path.join(repoRoot, 'platform', 'web', 'page', 'service-worker.js'), folder, version], { stdio: 'ignore' });
}

// Each file of a site folder but its worker, by its SHA-256.
function hashesOf(folder) {
  const hashes = {};
  for (const name of fs.readdirSync(folder).sort()) {
    if (name === 'service-worker.js') continue;
    hashes[name] = crypto.createHash('sha256').update(fs.readFileSync(path.join(folder, name))).digest('hex');
  }
  return hashes;
}

const versionOf = (folder) => /<small id="version">([^<]*)</.exec(fs.readFileSync(path.join(folder, 'index.html'), 'utf8'))[1];

// Another release: the version on the page and in the worker changed.
function releaseAnother(folder, version) {
  const file = path.join(folder, 'index.html');
  fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace(/(<small id="version">)[^<]*/, `$1${version}`));
  rebuildWorker(folder, version);
}

async function waitForWorker(tab) {
  await tab.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
}

// Every cache of the page's origin: each file it holds, by its SHA-256.
function cachesOf(tab) {
  return tab.evaluate(async () => {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
    const found = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      found[name] = {};
      for (const request of await cache.keys()) {
        const bytes = await (await cache.match(request)).arrayBuffer();
        found[name][new URL(request.url).pathname.split('/').pop()] = hex(await crypto.subtle.digest('SHA-256', bytes));
      }
    }
    return found;
  });
}

// Asks the browser to look for a new worker; says what became of it.
function lookForUpdate(tab) {
  return tab.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update();
    const worker = registration.installing || registration.waiting;
    if (!worker) return 'none';
    const settled = () => worker.state === 'installed' || worker.state === 'redundant';
    if (settled()) return worker.state;
    return new Promise((resolve) => worker.addEventListener('statechange', () => settled() && resolve(worker.state)));
  });
}

function shown(tab, selector) {
  return tab.$eval(selector, (element) => (element.hidden ? '' : element.textContent));
}

// What reaches the speakers: everything wired into a sound output passes a
// meter first, which keeps the loudest sample it has seen.
function meterTheOutput() {
  const heard = { peak: 0 };
  window.__heard = heard;
  const connect = AudioNode.prototype.connect;
  const meters = new Map();
  const meterOf = (context) => {
    if (!meters.has(context)) {
      const meter = context.createAnalyser();
      meter.fftSize = 2048;
      connect.call(meter, context.destination);
      const samples = new Float32Array(meter.fftSize);
      setInterval(() => {
        meter.getFloatTimeDomainData(samples);
        for (const sample of samples) heard.peak = Math.max(heard.peak, Math.abs(sample));
      }, 10);
      meters.set(context, meter);
    }
    return meters.get(context);
  };
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) return connect.call(this, meterOf(target.context), ...rest);
    return connect.call(this, target, ...rest);
  };
}

// The loudest sample heard, and the loudest the game's music made, over
// 600 ms from a moment on (the meter's window still holds the last 43 ms).
async function listen(tab) {
  await sleep(200);
  await tab.evaluate(() => {
    window.__heard.peak = 0;
    window.__seen.audioPeak = 0;
  });
  await sleep(600);
  return tab.evaluate(() => ({ heard: window.__heard.peak, made: window.__seen.audioPeak }));
}

async function expectMusic(tab, on, what) {
  const { heard, made } = await listen(tab);
  assert.ok(made > 0.01, `${what}: the music does not play (peak ${made})`);
  if (on) assert.ok(heard > 0.01, `${what}: the music is not heard (peak ${heard})`);
  else assert.strictEqual(heard, 0, `${what}: the music is heard`);
  const pressed = await tab.$eval('#sound', (button) => [button.getAttribute('aria-pressed'), button.textContent]);
  assert.deepStrictEqual(pressed, on ? ['true', '♪ on'] : ['false', '♪ off'], what);
}

// The ways a browser keeps storage from a page.
const storageRefusals = {
  'storage that throws': () => {
    Object.defineProperty(window, 'localStorage', {
      get() { throw new DOMException('The operation is insecure.', 'SecurityError'); },
    });
  },
  'storage that refuses to write': () => {
    Storage.prototype.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  },
  'no storage': () => {
    Object.defineProperty(window, 'localStorage', { value: undefined });
  },
};

// And the ways it keeps service workers from one.
const workerRefusals = {
  'a worker refused': () => {
    ServiceWorkerContainer.prototype.register = () => Promise.reject(new DOMException('Refused.', 'SecurityError'));
  },
  'no worker to be had': () => {
    Object.defineProperty(Navigator.prototype, 'serviceWorker', {
      get() { throw new DOMException('The document is sandboxed.', 'SecurityError'); },
    });
  },
};

// Chromium's verdict on the page as an app to install: the manifest it
// found and parsed, and what it holds against installing (nothing, here).
async function askChromiumToInstall(tab, url) {
  const session = await tab.createCDPSession();
  const parsed = await session.send('Page.getAppManifest');
  assert.deepStrictEqual(parsed.errors, [], 'chromium finds fault with the manifest');
  assert.strictEqual(parsed.url, new URL('manifest.webmanifest', url).href);
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  assert.deepStrictEqual(installabilityErrors, [], 'chromium would not offer to install it');
  if (shotsFolder) {
    fs.writeFileSync(path.join(shotsFolder, 'install-criteria.json'),
      JSON.stringify({ manifestUrl: parsed.url, errors: parsed.errors, installabilityErrors,
        manifest: JSON.parse(parsed.data) }, null, 2));
  }
}

const offlineCases = {
  // The manifest parses with a name, a short name, relative addresses, dark
  // colours and its icons at their sizes; chromium finds nothing against
  // installing; and after a reload the service worker controls the page.
  async the_page_installs_as_an_app({ browser, url, engine }) {
    const tab = await openGame(browser, url);
    await waitForState(tab, 'playing');
    await waitForWorker(tab);
    const manifestUrl = await tab.$eval('link[rel="manifest"]', (link) => link.getAttribute('href'));
    assert.ok(!/^[a-z]+:|^\//.test(manifestUrl), `the manifest's address is not relative: ${manifestUrl}`);
    const manifest = await tab.evaluate(async (address) => (await fetch(address)).json(), manifestUrl);
    assert.strictEqual(manifest.name, 'VARDOMINE');
    assert.ok(manifest.short_name && manifest.short_name.length <= 12, `short name ${manifest.short_name}`);
    assert.ok(['standalone', 'fullscreen'].includes(manifest.display), `display ${manifest.display}`);
    assert.strictEqual(manifest.orientation, 'any');
    for (const key of ['start_url', 'scope', 'id']) {
      assert.ok(!/^[a-z]+:|^\//.test(manifest[key]), `${key} is not relative: ${manifest[key]}`);
    }
    const lightness = (colour) => {
      const [r, g, b] = [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16));
      return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    };
    for (const key of ['background_color', 'theme_color']) {
      assert.match(manifest[key], /^#[0-9a-f]{6}$/i, key);
      assert.ok(lightness(manifest[key]) < 0.1, `${key} ${manifest[key]} is not dark`);
    }
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((entry) => entry.sizes === `${size}x${size}`);
      assert.ok(icon, `no ${size} px icon`);
      assert.strictEqual(icon.type, 'image/png');
      const loaded = await tab.evaluate((src) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
        image.onerror = () => resolve(null);
        image.src = src;
      }), new URL(icon.src, new URL(manifestUrl, url)).href);
      assert.deepStrictEqual(loaded, [size, size], `the ${size} px icon`);
    }
    // Chromium's own verdict, as its install prompt has it (Firefox's driver has no such question).
    if (engine === 'chromium') await askChromiumToInstall(tab, url);
    await tab.reload({ waitUntil: 'load' });
    await waitForState(tab, 'playing');
    assert.ok(await tab.evaluate(() => navigator.serviceWorker.controller !== null), 'no worker controls the reloaded page');
    assert.deepStrictEqual(tab.errors, []);
  },


  // After one visit, with no network and the site gone from the host, a
  // reload plays: the title as on the desktop, Space, the music; and a site
  // whose picture is broken names it on the page as it does online.
  async after_one_visit_it_plays_offline({ browser, serve }) {
    const sites = [['as built', () => {}], ['with a broken back.png', (copy) => {
      const file = path.join(copy, 'back.png');
      fs.writeFileSync(file, fs.readFileSync(file).subarray(0, 100));
    }]];
    for (const [what, change] of sites) {
      const folder = siteCopy(change);
      try {
        rebuildWorker(folder, versionOf(folder));
        const site = await serve(folder);
        const tab = await openGame(browser, site.url);
        await waitForState(tab, 'playing');
        await waitForWorker(tab);
        await tab.setOfflineMode(true);
        for (const name of fs.readdirSync(folder)) fs.rmSync(path.join(folder, name));
        await tab.reload({ waitUntil: 'load' });
        await waitForState(tab, 'playing');
        await waitForPresents(tab, 3);
        if (what === 'as built') {
          assert.strictEqual(await differsFromTitle(tab, 2), '', what);
          assert.strictEqual(await shown(tab, '#problems'), '', what);
        } else {
          assert.match(await shown(tab, '#problems'), /cannot load picture \.\/back\.png: /, what);
        }
        await startPlay(tab);
        await waitForSound(tab, `${what}: the sound output offline`);
        assert.strictEqual(await tab.evaluate(() => document.body.dataset.scene), 'play', what);
        if (what === 'as built') await keepPageShot(tab, 'offline-play');
        assert.deepStrictEqual(tab.errors, [], what);
        await tab.close();
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    }
  },

  // A rebuilt site with another version: while a page of the old one is
  // open the new one waits, and the page says quietly that it is ready; the
  // next start runs it, and nothing of the old cache is left. A site only
  // half copied up (the new worker, an old file) changes nothing.
  async a_new_version_takes_over_on_the_next_start({ browser, serve }) {
    const folder = siteCopy(() => {});
    try {
      const site = await serve(folder);
      const oldVersion = versionOf(folder);
      const first = await openGame(browser, site.url);
      await waitForState(first, 'playing');
      await waitForWorker(first);
      const oldCaches = await cachesOf(first);
      assert.deepStrictEqual(Object.values(oldCaches), [hashesOf(folder)]);
      const [oldCache] = Object.keys(oldCaches);
      assert.ok(oldCache.endsWith(` ${oldVersion}-${/const build = '[^']*-([0-9a-f]{16})'/
        .exec(fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8'))[1]}`), oldCache);

      const oldPage = fs.readFileSync(path.join(folder, 'index.html'));
      releaseAnother(folder, `${oldVersion}.1`);
      const newPage = fs.readFileSync(path.join(folder, 'index.html'));
      fs.writeFileSync(path.join(folder, 'index.html'), oldPage);
      assert.strictEqual(await lookForUpdate(first), 'redundant', 'a worker whose files are not all there was kept');
      assert.deepStrictEqual(await cachesOf(first), oldCaches);
      assert.strictEqual(await shown(first, '#offline-note'), 'VARDOMINE plays offline now too.');

      fs.writeFileSync(path.join(folder, 'index.html'), newPage);
      assert.strictEqual(await lookForUpdate(first), 'installed');
      await first.waitForFunction(() => !document.getElementById('offline-note').hidden &&
        document.getElementById('offline-note').textContent.startsWith('A new version'), { timeout: 5000 });
      await keepPageShot(first, 'offline-new-version-ready');
      assert.strictEqual(await first.$eval('#version', (element) => element.textContent), oldVersion);
      const presents = await first.evaluate(() => window.__seen.presents);
      await waitForPresents(first, presents + 30);
      await first.close();

      const next = await openGame(browser, site.url);
      await waitForState(next, 'playing');
      await waitForWorker(next);
      assert.strictEqual(await next.$eval('#version', (element) => element.textContent), `${oldVersion}.1`);
      const newCaches = await cachesOf(next);
      assert.deepStrictEqual(Object.values(newCaches), [hashesOf(folder)], 'the caches after the next start');
      assert.ok(!(oldCache in newCaches), 'the old cache is left');
      assert.deepStrictEqual(next.errors, []);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  },

  // Served over plain http by name (as from another machine), or where the
  // browser refuses the worker: the page plays as always, online, and says
  // nothing of it.
  async without_a_service_worker_it_plays_online({ url, engine }) {
    const port = new URL(url).port;
    const ways = [['plain http from another machine', null, `http://vardomine.test:${port}/`],
      ...Object.entries(workerRefusals).map(([what, refuse]) => [what, refuse, url])];
    const browser = await launchBrowser(engine, { args: engine === 'chromium' ? ['--host-resolver-rules=MAP vardomine.test 127.0.0.1'] : [],
      preferences: { 'network.dns.localDomains': 'vardomine.test' } });
    try {
      for (const [what, refuse, address] of ways) {
        const tab = await openGameWith(browser, address, refuse ? [refuse] : []);
        await waitForState(tab, 'playing');
        await waitForPresents(tab, 3);
        assert.strictEqual(await differsFromTitle(tab, 2), '', what);
        await startPlay(tab);
        await sleep(1000);
        for (const selector of ['#offline-note', '#problems']) assert.strictEqual(await shown(tab, selector), '', what);
        assert.strictEqual(await tab.evaluate(() => document.body.dataset.state), 'playing', what);
        assert.deepStrictEqual(tab.errors, [], what);
        await tab.close();
      }
    } finally {
      await browser.close();
    }
  },

  // The button and M switch the music off and on, heard or not at the
  // speakers while the tune plays on; a click leaves the keys to the game;
  // the page remembers it for the next visit.
  async the_music_switch_by_its_button_and_m({ browser, url }) {
    const tab = await openGameWith(browser, url, [meterTheOutput]);
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    const at = await tab.evaluate(() => {
      const box = (element) => element.getBoundingClientRect().toJSON();
      return { button: box(document.getElementById('sound')), screen: box(document.getElementById('canvas')),
        width: window.innerWidth, height: window.innerHeight };
    });
    assert.ok(at.button.top >= at.screen.bottom && at.button.bottom <= at.height && at.button.right <= at.width,
      `the switch is not under the screen inside the window: ${JSON.stringify(at)}`);
    await tab.click('#sound');
    await startPlay(tab);  // Space after the click starts the game
    await expectMusic(tab, false, 'switched off on the title');
    await keepPageShot(tab, 'sound-off');
    await tab.keyboard.press('KeyM');
    await expectMusic(tab, true, 'M');
    await keepPageShot(tab, 'sound-on');
    await tab.click('#sound');
    await expectMusic(tab, false, 'the button in play');
    await tab.keyboard.press('KeyM');
    await expectMusic(tab, true, 'M again');
    await tab.keyboard.press('KeyM');
    await tab.reload({ waitUntil: 'load' });
    await waitForState(tab, 'playing');
    assert.strictEqual(await tab.$eval('#sound', (button) => button.textContent), '♪ off', 'not remembered');
    await startPlay(tab);
    await expectMusic(tab, false, 'after the reload');
    await tab.keyboard.press('KeyM');
    await expectMusic(tab, true, 'M after the reload');
    assert.deepStrictEqual(tab.errors, []);
  },

  // Where storage throws, refuses to write or is missing, the switch works
  // for the visit and nothing breaks; the next visit starts with the music on.
  async the_music_switch_without_storage({ browser, url }) {
    for (const [what, refuse] of Object.entries(storageRefusals)) {
      const tab = await openGameWith(browser, url, [meterTheOutput, refuse]);
      await waitForState(tab, 'playing');
      await waitForPresents(tab, 3);
      await startPlay(tab);
      await expectMusic(tab, true, what);
      await tab.keyboard.press('KeyM');
      await expectMusic(tab, false, `${what}: M`);
      await tab.click('#sound');
      await expectMusic(tab, true, `${what}: the button`);
      await tab.keyboard.press('KeyM');
      await tab.reload({ waitUntil: 'load' });
      await waitForState(tab, 'playing');
      await startPlay(tab);
      await expectMusic(tab, true, `${what}: the next visit`);
      assert.deepStrictEqual(tab.errors, [], what);
      await tab.close();
    }
  },
};

Object.assign(cases, offlineCases);


// ---- Phones for real: every word in reach, the safe area, awake in play ---------

// Where the screenshots for a person go: VARDOMINE_SHOTS, as above.
async function keepPhoneShot(tab, name) {
  if (!shotsFolder) return;
  await tab.screenshot({ path: path.join(shotsFolder, `phone-${name}.png`) });
}

// Waits for the page to reach `state`; a tab closed just before may hold the
// one-copy lock a moment longer, and the page is then opened again.
async function waitForTheGame(tab, state = 'playing') {
  for (const deadline = Date.now() + 30000; ;) {
    await tab.waitForFunction((wanted) => [wanted, 'already-running'].includes(document.body.dataset.state),
      { timeout: 30000 }, state);
    if (await tab.evaluate(() => document.body.dataset.state) === state) return;
    assert.ok(Date.now() < deadline, 'another tab kept the game');
    await sleep(200);
    await tab.reload({ waitUntil: 'load' });
  }
}

// A phone of `width` x `height` CSS px at `ratio`, touch and a mobile viewport.
function phone(width, height, ratio) {
  return { viewport: { width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true, isLandscape: width > height },
    userAgent: KnownDevices['Pixel 5'].userAgent };
}

// Opens the game on `device` (a name of puppeteer's or a phone()) with the
// notch and bars of `insets` (CSS px on each side), and `steps` run first.
async function openOnPhone(browser, url, device, insets = null, steps = []) {
  const tab = await openTab(browser, url, async (page) => {
    await page.emulate(typeof device === 'string' ? KnownDevices[device] : device);
    if (insets) {
      const session = await page.createCDPSession();
      await session.send('Emulation.setSafeAreaInsetsOverride', { insets });
      page.safeInsets = insets;
    }
    for (const step of steps) await page.evaluateOnNewDocument(step);
  });
  await waitForTheGame(tab);
  await waitForPresents(tab, 3);
  await sleep(200);
  return tab;
}

// The boxes of the screen, the visible controls and the music's switch.
function boxesOf(tab) {
  return tab.evaluate(() => {
    const box = (element) => element.getBoundingClientRect().toJSON();
    const visible = (element) => element.offsetParent !== null || getComputedStyle(element).position === 'fixed';
    return {
      width: window.innerWidth,
      height: window.innerHeight,
      screen: box(document.getElementById('canvas')),
      sound: box(document.getElementById('sound')),
      controls: [...document.querySelectorAll('#controls button')].filter(visible)
        .map((button) => ({ label: button.getAttribute('aria-label') || button.textContent, ...box(button) })),
    };
  });
}

const inside = (inner, outer) => inner.left >= outer.left - 0.01 && inner.top >= outer.top - 0.01 &&
  inner.right <= outer.right + 0.01 && inner.bottom <= outer.bottom + 0.01;
const overlap = (a, b) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;

// Each control of `pairs` beside its partner: the same row, the first on the left.
function expectBeside(at, pairs, what) {
  const where = JSON.stringify(at);
  for (const [first, second] of pairs) {
    const a = at.controls.find((c) => c.label === first);
    const b = at.controls.find((c) => c.label === second);
    assert.ok(a && b, `${what}: ${first} or ${second} is not shown: ${where}`);
    assert.ok(Math.abs(a.top - b.top) < 1 && a.right <= b.left, `${what}: ${first} is not beside ${second}: ${where}`);
  }
  for (const control of at.controls) {
    assert.ok(control.width >= 48 && control.height >= 48, `${what}: ${control.label} is smaller than 48 px: ${where}`);
    assert.ok(inside(control, { left: 0, top: 0, right: at.width, bottom: at.height }),
      `${what}: ${control.label} is outside the window: ${where}`);
    assert.ok(!overlap(control, at.screen), `${what}: ${control.label} is over the screen: ${where}`);
  }
}

async function tapStart(tab) {
  const hand = await fingers(tab);
  await hand.tap('[data-key="57"]');
  await tab.waitForFunction(() => document.body.dataset.scene === 'play', { timeout: 5000 });
  await sleep(200);
  return hand;
}

// What the page asks of the Screen Wake Lock, or a browser without one or
// that refuses it, in place of the browser's own.
const wakeLocks = {
  granted: () => {
    window.__wake = [];
    const locks = {
      request: (type) => {
        window.__wake.push(`request ${type}`);
        const lock = new EventTarget();
        lock.release = () => {
          window.__wake.push('release');
          lock.dispatchEvent(new Event('release'));
          return Promise.resolve();
        };
        return Promise.resolve(lock);
      },
    };
    Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => locks });
  },
  refused: () => {
    window.__wake = [];
    const locks = {
      request: (type) => {
        window.__wake.push(`request ${type}`);
        return Promise.reject(new DOMException('The battery is low.', 'NotAllowedError'));
      },
    };
    Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => locks });
  },
  missing: () => {
    window.__wake = [];
    delete Navigator.prototype.wakeLock;
  },
};

const hide = () => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  document.dispatchEvent(new Event('visibilitychange'));
};
const unhide = () => {
  delete document.hidden;
  delete document.visibilityState;
  document.dispatchEvent(new Event('visibilitychange'));
};

// The ways a start fails: the program refused by the browser, the program
// stopped as it starts, the canvas refusing the game's pixels.
const failedStarts = {
  'the program refused': [() => {
    WebAssembly.instantiate = () => Promise.reject(new WebAssembly.LinkError('refused for the test'));
  }, /^VARDOMINE could not start: refused for the test/, ''],
  'the program stopped': [() => {
    // The program's own abort, as a failed assertion or std::terminate calls it.
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = function (program, imports) {
      const aborts = (f) => typeof f === 'function' && /abort\(""\)/.test(String(f));
      const stop = Object.values(imports).flatMap((table) => Object.values(table)).find(aborts);
      return instantiate.call(this, program, imports).then((made) => {
        setTimeout(() => {
          try {
            stop();
          } catch (error) {
            // the abort's own error, after the page has heard of it
          }
        }, 0);
        return made;
      });
    };
  }, /^VARDOMINE stopped: /, ''],
  'the canvas refused its pixels': [() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
      return type === '2d' && this.id === 'canvas' ? null : getContext.call(this, type, ...rest);
    };
  }, /^VARDOMINE cannot show its screen in this browser\.$/, /the canvas refused the picture/],
};

// In the worker, the ways the browser's storage fails it.
const cacheFailures = {
  'caches.open rejects': () => {
    self.__refused = 0;
    CacheStorage.prototype.open = () => {
      self.__refused += 1;
      return Promise.reject(new DOMException('The quota has been exceeded.', 'QuotaExceededError'));
    };
  },
  'match rejects': () => {
    self.__refused = 0;
    Cache.prototype.match = () => {
      self.__refused += 1;
      return Promise.reject(new DOMException('The entry was evicted.', 'NotFoundError'));
    };
  },
};

const phoneCases = {
  // A picture that did not load is named right under the screen of a phone
  // or over it, upright and on its side, inside the window; a tap puts the
  // line away and starts nothing.
  async a_broken_file_is_named_in_the_window_on_a_phone({ browser, serve }) {
    const folder = siteCopy((copy) => {
      const file = path.join(copy, 'chara.png');
      fs.writeFileSync(file, fs.readFileSync(file).subarray(0, 100));
    });
    try {
      const site = await serve(folder);
      for (const device of ['Pixel 5', 'Pixel 5 landscape', 'iPhone SE']) {
        const tab = await openOnPhone(browser, site.url, device);
        await tab.waitForFunction(() => !document.getElementById('problems').hidden, { timeout: 5000 });
        const at = await tab.evaluate(() => ({
          text: document.getElementById('problems').textContent,
          problems: document.getElementById('problems').getBoundingClientRect().toJSON(),
          screen: document.getElementById('canvas').getBoundingClientRect().toJSON(),
          window: { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight },
        }));
        assert.match(at.text, /cannot load picture \.\/chara\.png: /, device);
        assert.ok(inside(at.problems, at.window), `${device}: the line is outside the window: ${JSON.stringify(at)}`);
        const besideScreen = overlap(at.problems, at.screen) ||
          (at.problems.top >= at.screen.bottom && at.problems.top <= at.screen.bottom + 80);
        assert.ok(besideScreen, `${device}: the line is neither over the screen nor right under it: ${JSON.stringify(at)}`);
        if (device === 'Pixel 5') await keepPhoneShot(tab, 'broken-file');
        const hand = await fingers(tab);
        await hand.tapAt(at.problems.left + 10, at.problems.top + 5);
        await tab.waitForFunction(() => document.getElementById('problems').hidden, { timeout: 5000 });
        assert.strictEqual(await tab.evaluate(() => document.body.dataset.scene), 'title', `${device}: the tap started play`);
        assert.deepStrictEqual(tab.errors, [], device);
        await tab.close();
      }
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  },

  // On a phone at the title, How to play scrolls to the rules and the keys,
  // and a finger outside the controls scrolls the page too; in play the page
  // stands still under the same finger.
  async the_rules_are_reachable_on_a_phone({ browser, url }) {
    const tab = await openOnPhone(browser, url, 'Pixel 5');
    const hand = await fingers(tab);
    await hand.tap('#rules');
    await tab.waitForFunction(() => {
      const box = document.querySelector('#about h2').getBoundingClientRect();
      return box.top >= 0 && box.bottom <= window.innerHeight;
    }, { timeout: 5000 });
    await keepPhoneShot(tab, 'rules');
    await tab.evaluate(() => window.scrollTo(0, 0));
    // A finger drawn up the black below the screen, as a player scrolls.
    const session = await tab.createCDPSession();
    const swipe = async () => {
      const at = await tab.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.bottom + 200 };
      });
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: at.x, y: at.y, id: 5 }] });
      for (let i = 1; i <= 10; i += 1) {
        await session.send('Input.dispatchTouchEvent', { type: 'touchMove',
          touchPoints: [{ x: at.x, y: at.y - i * 15, id: 5 }] });
        await sleep(16);
      }
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await sleep(300);
      return tab.evaluate(() => window.scrollY);
    };
    assert.ok(await swipe() > 50, 'a swipe at the title does not scroll to the rules');
    await tab.evaluate(() => window.scrollTo(0, 0));
    await tapStart(tab);
    assert.strictEqual(await swipe(), 0, 'a swipe in play scrolled the page');
    assert.deepStrictEqual(tab.errors, []);
  },

  // An iPhone 13 on its side with its notch (47 px at each side, 21 px of
  // the home bar), and upright as an installed fullscreen app (47 px of
  // status bar, 34 of home bar): the screen, the controls and the music's
  // switch inside the safe area, the screen sharp at a whole factor.
  async nothing_lies_outside_the_safe_area({ browser, url }) {
    const ways = [
      ['iphone13-side', 'iPhone 13 landscape', { top: 0, left: 47, bottom: 21, right: 47 }],
      ['iphone13-upright-app', phone(390, 844, 3), { top: 47, left: 0, bottom: 34, right: 0 }],
      ['iphone13-upright', 'iPhone 13', { top: 0, left: 0, bottom: 0, right: 0 }],
    ];
    for (const [name, device, insets] of ways) {
      const tab = await openOnPhone(browser, url, device, insets);
      for (const scene of ['title', 'play']) {
        if (scene === 'play') await tapStart(tab);
        const at = await boxesOf(tab);
        const safe = { left: insets.left, top: insets.top, right: at.width - insets.right, bottom: at.height - insets.bottom };
        const where = `${name}, ${scene}: ${JSON.stringify(at)}`;
        for (const [what, box] of [['the screen', at.screen], ['♪', at.sound], ...at.controls.map((c) => [c.label, c])]) {
          assert.ok(inside(box, safe), `${what} is outside the safe area ${JSON.stringify(safe)}: ${where}`);
        }
        if (scene === 'title') {
          await checkFit(tab, ['How to play', 'Score attack', 'Start']);
          await keepPhoneShot(tab, name);
        } else {
          expectBeside(at, [['Left', 'Right'], ['Up: look up', 'Jump']], name);
        }
      }
      assert.deepStrictEqual(tab.errors, [], name);
      await tab.close();
    }
  },

  // The Screen Wake Lock is asked for when play begins, let go when the
  // page is hidden and asked again when it comes back, and let go on the end
  // screen; where the browser refuses it or has none, the game plays on.
  async a_wake_lock_in_play_let_go_at_the_end({ browser, url }) {
    for (const [what, lock] of Object.entries(wakeLocks)) {
      const tab = await openGameWith(browser, url, [lock]);
      await waitForTheGame(tab);
      await waitForPresents(tab, 3);
      const asked = () => tab.evaluate(() => window.__wake.join(', '));
      assert.strictEqual(await asked(), '', `${what}: asked for at the title`);
      await startPlay(tab);
      const request = what === 'missing' ? '' : 'request screen';
      await tab.waitForFunction((n) => window.__wake.length >= n, { timeout: 5000 }, request ? 1 : 0);
      assert.strictEqual(await asked(), request, what);
      await tab.evaluate(hide);
      await sleep(100);
      await tab.evaluate(unhide);
      await sleep(300);
      const back = { granted: 'request screen, release, request screen', refused: 'request screen, request screen', missing: '' };
      assert.strictEqual(await asked(), back[what], `${what}: hidden and back`);
      if (what === 'granted') {
        // Standing still, a walker soon touches the player.
        await tab.waitForFunction(() => document.body.dataset.scene === 'end', { timeout: 30000 });
        await sleep(100);
        assert.strictEqual(await asked(), `${back[what]}, release`, `${what}: the end screen`);
      }
      const presents = await tab.evaluate(() => window.__seen.presents);
      await waitForPresents(tab, presents + 10);
      assert.deepStrictEqual(tab.errors, [], what);
      await tab.close();
    }
  },

  // No Fullscreen button where the browser has no fullscreen for the page
  // (iPhone's Safari), and F11 leaves the page as it is; it shows elsewhere.
  async no_fullscreen_control_where_requestfullscreen_is_missing({ browser, url }) {
    const ways = [['without fullscreen', [() => { delete Element.prototype.requestFullscreen; }], false],
      ['with fullscreen', [], true]];
    for (const [what, steps, offered] of ways) {
      const tab = await openGameWith(browser, url, steps);
      await waitForTheGame(tab);
      await waitForPresents(tab, 3);
      const shownButton = await tab.$eval('#fullscreen', (button) => button.offsetParent !== null);
      assert.strictEqual(shownButton, offered, what);
      if (!offered) {
        await tab.keyboard.press('F11');
        await sleep(300);
        assert.strictEqual(await tab.evaluate(() => document.fullscreenElement), null, what);
      }
      assert.deepStrictEqual(tab.errors, [], what);
      await tab.close();
    }
  },

  // ◀ beside ▶ and ▲ beside Jump at every phone width from 280 px, each 48
  // px or more; a thumb in the gap holds the nearer; a finger slid onto ▶
  // from the screen holds it.
  async left_beside_right_at_every_phone_width({ browser, url }) {
    // (344 x 882 at 2.625 is a Galaxy Z Fold folded.)
    for (const [width, height, ratio] of [[280, 653, 2], [320, 568, 2], [344, 882, 2.625], [360, 640, 3], [375, 667, 2],
      [393, 851, 2.75], [412, 915, 2.625]]) {
      const what = `${width}x${height} at ${ratio}`;
      const tab = await openOnPhone(browser, url, phone(width, height, ratio));
      expectBeside(await boxesOf(tab), [['How to play', 'Score attack']], `${what}, title`);
      const hand = await tapStart(tab);
      const at = await boxesOf(tab);
      expectBeside(at, [['Left', 'Right'], ['Up: look up', 'Jump']], what);
      if (width === 280) await keepPhoneShot(tab, 'width-280');
      if (width === 344) await keepPhoneShot(tab, 'fold-folded');
      const heldKeys = () => tab.$$eval('#controls .held', (held) => held.map((b) => b.getAttribute('aria-label')));
      const left = at.controls.find((c) => c.label === 'Left');
      const right = at.controls.find((c) => c.label === 'Right');
      const y = (left.top + left.bottom) / 2;
      for (const [x, expected] of [[left.right + 2, 'Left'], [right.left - 2, 'Right']]) {
        await hand.pressAt(1, [x, y]);
        await sleep(50);
        assert.deepStrictEqual(await heldKeys(), [expected], `${what}: the gap at ${x}`);
        await hand.lift(1);
      }
      await hand.pressAt(2, [at.screen.left + at.screen.width * 0.6, at.screen.bottom - 4]);
      await sleep(50);
      assert.deepStrictEqual(await heldKeys(), [], `${what}: the screen holds a control`);
      await hand.slide(2, '[data-key="205"]');
      await sleep(50);
      assert.deepStrictEqual(await heldKeys(), ['Right'], `${what}: a finger slid from the screen onto ▶`);
      await hand.lift(2);
      assert.deepStrictEqual(tab.errors, [], what);
      await tab.close();
    }
  },

  // A rotation while ▶ is held: ▶ is no longer under the finger, and lets go.
  async a_rotation_while_right_is_held_releases_it({ browser, url }) {
    const tab = await openOnPhone(browser, url, 'Pixel 5');
    const hand = await tapStart(tab);
    await hand.press(1, '[data-key="205"]');
    await sleep(100);
    const heldKeys = () => tab.$$eval('#controls .held', (held) => held.map((b) => b.dataset.key));
    assert.deepStrictEqual(await heldKeys(), ['205']);
    await tab.emulate(KnownDevices['Pixel 5 landscape']);
    await tab.waitForFunction(() => window.innerWidth > window.innerHeight, { timeout: 5000 });
    await sleep(300);
    assert.deepStrictEqual(await heldKeys(), [], 'held through the rotation');
    await hand.lift(1);
    assert.deepStrictEqual(tab.errors, []);
  },

  // A web game host's 400x300 frame on a Pixel 5 on its side (ratio 2.75, as the phone has it):
  // the screen at factor 3 of device pixels, the controls faint over its
  // lower corners; the cover's words fit the screen, and a tap on Start
  // while the cover shows only gives the frame the focus.
  async a_host_frame_on_a_phone_takes_the_whole_factor({ browser, url, serve }) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vardomine-host-'));
    try {
      fs.writeFileSync(path.join(folder, 'index.html'), `<!doctype html><html><head>
        <meta name="viewport" content="width=device-width, initial-scale=1"></head><body style="margin:0">
        <p id="above" style="height:40px;margin:0">A host's page.</p>
        <iframe id="game" src="${url}" width="400" height="300" style="border:0;display:block"
          allow="fullscreen; autoplay; gamepad"></iframe></body></html>`);
      // Another origin on the game's own host: chromium runs a frame of
      // another site in a process of its own, which the phone's emulation
      // does not reach (its ratio stays 1, its pointer fine).
      const host = (await serve(folder)).url;
      const tab = await browser.newPage();
      tab.errors = [];
      tab.on('pageerror', (error) => tab.errors.push(String(error)));
      await tab.emulate({ ...KnownDevices['Pixel 5 landscape'],
        viewport: { ...KnownDevices['Pixel 5 landscape'].viewport, deviceScaleFactor: 2.75 } });
      await tab.goto(host, { waitUntil: 'load' });
      const frame = tab.frames().find((f) => f.url() === url);
      await frame.waitForFunction(() => document.body.dataset.state === 'playing', { timeout: 15000 });
      await sleep(500);
      const look = () => frame.evaluate(() => {
        const box = (element) => element.getBoundingClientRect().toJSON();
        return {
          factor: Number(document.getElementById('stage').dataset.factor),
          ratio: window.devicePixelRatio,
          screen: box(document.getElementById('canvas')),
          controls: [...document.querySelectorAll('#controls button')].filter((b) => b.offsetParent !== null)
            .map((b) => ({ label: b.textContent, opacity: Number(getComputedStyle(b).opacity), ...box(b) })),
          cover: !document.getElementById('click-to-play').hidden,
          words: box(document.querySelector('#click-to-play p')),
          scene: document.body.dataset.scene,
        };
      });
      const at = await look();
      const where = JSON.stringify(at);
      assert.strictEqual(at.factor, 3, where);
      assert.ok(Math.abs(at.screen.width * at.ratio - 960) < 1 && Math.abs(at.screen.height * at.ratio - 720) < 1, where);
      assert.deepStrictEqual(at.controls.map((c) => c.label), ['Score attack', 'Start'], where);
      for (const control of at.controls) {
        assert.ok(inside(control, at.screen) && control.top > at.screen.top + at.screen.height / 2,
          `${control.label} is not over the screen's lower half: ${where}`);
        assert.ok(control.opacity < 1 && control.width >= 48, `${control.label}: ${where}`);
      }
      await tab.click('#above');
      await frame.waitForFunction(() => !document.getElementById('click-to-play').hidden, { timeout: 5000 });
      const covered = await look();
      assert.ok(inside(covered.words, covered.screen), `the cover's words do not fit the screen: ${JSON.stringify(covered)}`);
      await keepPhoneShot(tab, 'host-frame-400x300');
      const offset = await (await tab.$('#game')).boundingBox();
      const start = covered.controls.find((c) => c.label === 'Start');
      const hand = await fingers(tab);
      await hand.tapAt(offset.x + (start.left + start.right) / 2, offset.y + (start.top + start.bottom) / 2);
      await frame.waitForFunction(() => document.getElementById('click-to-play').hidden, { timeout: 5000 });
      await sleep(500);
      assert.strictEqual((await look()).scene, 'title', 'the tap that took the focus started play');
      await hand.tapAt(offset.x + (start.left + start.right) / 2, offset.y + (start.top + start.bottom) / 2);
      await frame.waitForFunction(() => document.body.dataset.scene === 'play', { timeout: 5000 });
      assert.deepStrictEqual(tab.errors, []);
      await tab.close();
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  },

  // The game asks the browser for no pad until the page hears of one
  // (gamepadconnected), and in play without a pad nothing listens for one:
  // while anything listens, chromium polls the pads on a thread of its own.
  async pads_are_not_asked_for_until_one_connects({ browser, url, engine }) {
    const countAsks = () => {
      window.__padAsks = 0;
      const getGamepads = Navigator.prototype.getGamepads;
      Navigator.prototype.getGamepads = function (...args) {
        window.__padAsks += 1;
        return getGamepads.apply(this, args);
      };
    };
    // Whether anything of the page listens for a pad (chromium's own view of the window).
    const listening = async (tab) => {
      if (engine !== 'chromium') return null;
      const session = await tab.createCDPSession();
      const { result } = await session.send('Runtime.evaluate', { expression: 'window' });
      const { listeners } = await session.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
      await session.detach();
      return listeners.some((listener) => listener.type === 'gamepadconnected');
    };
    const first = await openGameWith(browser, url, [countAsks]);
    await waitForTheGame(first);
    if (engine === 'chromium') assert.strictEqual(await listening(first), true, 'nothing listens for a pad on the title');
    await startPlay(first);
    await waitForPresents(first, (await first.evaluate(() => window.__seen.presents)) + 60);
    assert.strictEqual(await first.evaluate(() => window.__padAsks), 0, 'the pads were asked for with none there');
    if (engine === 'chromium') assert.strictEqual(await listening(first), false, 'a pad is listened for in play');
    assert.deepStrictEqual(first.errors, []);
    await first.close();

    // A pad that shows itself on the title is the game's.
    const second = await openGameWith(browser, url, [countAsks]);
    await waitForTheGame(second);
    await waitForPresents(second, 3);
    await second.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    await second.waitForFunction(() => window.__padAsks > 0, { timeout: 5000 });
    await startPlay(second);
    const presents = await second.evaluate(() => window.__seen.presents);
    await waitForPresents(second, presents + 30);
    assert.deepStrictEqual(second.errors, []);
  },

  // The sound asleep again (suspended, or 'interrupted' as iOS leaves it
  // after a call) wakes at the next touchend on the screen.
  async the_sound_wakes_at_a_touchend_from_suspended_or_interrupted({ browser, url }) {
    const tab = await openOnPhone(browser, url, 'Pixel 5');
    const hand = await tapStart(tab);
    await tab.waitForFunction(() => window.__seen.contexts.some((c) => c.state === 'running'), { timeout: 5000 });
    const ways = {
      suspended: () => window.__seen.contexts[0].suspend(),
      interrupted: () => {
        const context = window.__seen.contexts[0];
        Object.defineProperty(context, 'state', { configurable: true, get: () => 'interrupted' });
        const resume = context.resume;
        context.resume = function () {
          delete context.state;
          delete context.resume;
          window.__resumedFromInterrupted = true;
          return resume.call(this);
        };
      },
    };
    const [x, y] = await hand.centre('#canvas');
    for (const [what, sleepIt] of Object.entries(ways)) {
      await tab.evaluate(sleepIt);
      assert.strictEqual(await tab.evaluate(() => window.__seen.contexts[0].state), what);
      await hand.tapAt(x, y);
      await tab.waitForFunction(() => window.__seen.contexts[0].state === 'running', { timeout: 5000 });
    }
    assert.strictEqual(await tab.evaluate(() => window.__resumedFromInterrupted), true);
    assert.deepStrictEqual(tab.errors, []);
  },

  // A start that fails (the program refused, stopped as it starts, or its
  // screen refused by the canvas) says so and lets go of the one-copy lock:
  // a second tab of the browser then plays.
  async a_failed_start_lets_another_tab_play({ browser, url }) {
    for (const [what, [fault, notice, problem]] of Object.entries(failedStarts)) {
      const first = await openGameWith(browser, url, [fault]);
      await waitForTheGame(first, 'failed');
      assert.match(await first.$eval('#notice-text', (element) => element.textContent), notice, what);
      if (problem) assert.match(await shown(first, '#problems'), problem, what);
      const second = await openGame(browser, url);
      await waitForState(second, 'playing');
      await waitForPresents(second, 3);
      assert.deepStrictEqual(second.errors, [], what);
      await second.close();
      await first.close();
    }
  },

  // A worker whose cache fails (storage full, evicted, a private window's
  // quota) takes the site's files from the network: the page plays.
  async the_worker_takes_the_network_when_its_cache_fails({ browser, url }) {
    for (const [what, failure] of Object.entries(cacheFailures)) {
      const tab = await openGame(browser, url);
      await waitForTheGame(tab);
      await waitForWorker(tab);
      const target = await browser.waitForTarget((t) => t.type() === 'service_worker', { timeout: 10000 });
      const worker = await target.worker();
      await worker.evaluate(failure);
      await tab.reload({ waitUntil: 'load' });
      await waitForState(tab, 'playing');
      await waitForPresents(tab, 3);
      assert.strictEqual(await differsFromTitle(tab, 2), '', what);
      assert.ok(await worker.evaluate(() => self.__refused) > 0, `${what}: the worker's cache was not asked`);
      assert.deepStrictEqual(tab.errors, [], what);
      await tab.close();
    }
  },
};

Object.assign(cases, phoneCases);

// The cases an engine's driver cannot run, each with the reason. Firefox is
// driven over WebDriver BiDi, which has no Chrome DevTools Protocol.
const cannotRunIn = {
  chromium: {},
  firefox: {
    touch_screens_show_the_whole_screen_sharp_and_the_controls_beside_it:
      'a phone is emulated by CDP alone: over BiDi puppeteer gives Firefox a device\'s size and ratio but not ' +
      'its mobile viewport (isMobile) nor a coarse pointer, which the page\'s touch controls follow',
    touch_controls_play_the_game:
      'its fingers are CDP\'s Input.dispatchTouchEvent (several at once, each by its id), which a BiDi ' +
      'session cannot send; and it opens a phone, as the case above',
    a_broken_file_is_named_in_the_window_on_a_phone: 'it opens a phone, as the cases above',
    the_rules_are_reachable_on_a_phone: 'it opens a phone and swipes with CDP\'s touch gestures',
    nothing_lies_outside_the_safe_area:
      'the notch and the bars are CDP\'s Emulation.setSafeAreaInsetsOverride, which BiDi has no counterpart of',
    left_beside_right_at_every_phone_width: 'it opens phones and touches with CDP\'s fingers, as the cases above',
    a_rotation_while_right_is_held_releases_it: 'it opens a phone and holds a CDP finger through its rotation',
    a_host_frame_on_a_phone_takes_the_whole_factor: 'it opens a phone and taps with a CDP finger',
    the_sound_wakes_at_a_touchend_from_suspended_or_interrupted: 'it opens a phone and taps with a CDP finger',
    the_worker_takes_the_network_when_its_cache_fails:
      'it changes the service worker\'s storage from inside the worker, a target puppeteer reaches over CDP alone',
  },
  // MiniBrowser over classic WebDriver (tests/web/webkit.js): no CDP, no
  // BiDi, a window at the X screen's pixel ratio.
  webkit: {
    sharp_at_pixel_ratio_2: 'its driver cannot set a device pixel ratio: MiniBrowser draws at the X screen\'s, 1',
    a_desktop_at_ratio_1_25_and_1_5_is_sharp: 'its driver cannot set a device pixel ratio, as the case above',
    touch_screens_show_the_whole_screen_sharp_and_the_controls_beside_it:
      'its driver emulates no phone (no mobile viewport, pixel ratio or coarse pointer) and turns touch into ' +
      'mouse events, so the page never sees a touch screen',
    touch_controls_play_the_game:
      'its driver turns touch actions into mouse events: the page\'s touch controls, which follow touches by ' +
      'their ids, never get one; and it opens a phone, as the case above',
    a_host_page_frame_fills_and_asks_for_a_click:
      'it reaches into the host\'s frame through puppeteer\'s frames; classic WebDriver moves the whole session ' +
      'into a frame instead, which tests/web/webkit.js does not offer yet',
    the_music_switch_by_its_button_and_m:
      'it meters the speakers by wrapping the page\'s sound connections before the page\'s scripts run; its ' +
      'reload comes from the service worker\'s cache, past the proxy that puts scripts first in WebKit (its ' +
      'driver has none of its own), so the meter comes too late and hears nothing',
    the_music_switch_without_storage: 'it reloads and meters the speakers, as the case above',
    a_broken_file_is_named_in_the_window_on_a_phone: 'it opens a phone, which its driver cannot emulate',
    the_rules_are_reachable_on_a_phone: 'it opens a phone and swipes with a finger, as the cases above',
    nothing_lies_outside_the_safe_area:
      'the notch and the bars are CDP\'s Emulation.setSafeAreaInsetsOverride, which WebDriver has no counterpart of',
    left_beside_right_at_every_phone_width: 'it opens phones and touches with fingers, as the cases above',
    a_rotation_while_right_is_held_releases_it: 'it opens a phone and holds a finger through its rotation',
    a_host_frame_on_a_phone_takes_the_whole_factor: 'it opens a phone and taps with a finger',
    the_sound_wakes_at_a_touchend_from_suspended_or_interrupted: 'it opens a phone and taps with a finger',
    the_worker_takes_the_network_when_its_cache_fails:
      'it changes the service worker\'s storage from inside the worker, a target WebDriver cannot reach',
    a_failed_start_lets_another_tab_play:
      'its faults are early scripts, which tests/web/webkit.js puts into every page its one proxy serves: the ' +
      'second tab would get the first one\'s fault and fail as well',
  },
};
const skipped = 77;  // CTest's SKIP_RETURN_CODE for these (cmake/web.cmake)

async function main() {
  const run = cases[caseName];
  if (!siteFolder || !run || !cannotRunIn[engine]) {
    console.error(`usage: node page_test.js SITE_FOLDER CASE [ENGINE], CASE one of: ${Object.keys(cases).join(' ')}, ` +
                  `ENGINE one of: ${Object.keys(cannotRunIn).join(' ')}`);
    process.exit(2);
  }
  const reason = cannotRunIn[engine][caseName];
  if (reason) {
    console.log(`${caseName}: not run in ${engine}: ${reason}`);
    process.exit(skipped);
  }
  const servers = [];
  const serve = async (folder) => {
    const site = await serveFolder(folder);
    servers.push(site);
    return site;
  };
  const site = await serve(siteFolder);
  const browser = await launchBrowser(engine);
  try {
    await run({ browser, url: site.url, serve, engine });
    console.log(`${caseName}: passed in ${engine}`);
  } finally {
    await browser.close();
    for (const server of servers) await server.close();
  }
}

main().catch((error) => {
  console.error(`${caseName} in ${engine}: ${error.stack || error}`);
  process.exit(1);
});
