// The browser game in Debian's chromium, driven with real key events against
// the site served on 127.0.0.1. One case per run:
//   node tests/web/page_test.js SITE_FOLDER CASE
// CASE is one of the names in `cases` below; the web build's CTest runs each.
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { serveFolder, launchChromium } = require('./browser');

const [siteFolder, caseName] = process.argv.slice(2);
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
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitForState(tab, state, timeout = 15000) {
  await tab.waitForFunction((wanted) => document.body.dataset.state === wanted, { timeout }, state);
}

// Opens the page; every console error and uncaught exception is kept.
async function openGame(browser, url, scale = 1, viewport = { width: 1200, height: 700 }) {
  const tab = await browser.newPage();
  tab.errors = [];
  tab.on('console', (message) => message.type() === 'error' && tab.errors.push(message.text()));
  tab.on('pageerror', (error) => tab.errors.push(String(error)));
  await tab.setViewport({ ...viewport, deviceScaleFactor: scale });
  await tab.evaluateOnNewDocument(instrument);
  await tab.goto(url, { waitUntil: 'load' });
  return tab;
}

async function waitForPresents(tab, count) {
  await tab.waitForFunction((n) => window.__seen.presents >= n, { timeout: 15000 }, count);
}

// The canvas element's screenshot compared in the page with the replay
// runner's title, each game pixel a square of `factor` device pixels.
async function differsFromTitle(tab, factor) {
  const canvas = await tab.$('#canvas');
  const shot = await canvas.screenshot({ encoding: 'base64' });
  const golden = fs.readFileSync(titleShot).toString('base64');
  return tab.evaluate(async (shotBase64, goldenBase64, scale) => {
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
    if (shotPixels.width !== title.width * scale || shotPixels.height !== title.height * scale) {
      return `the screenshot is ${shotPixels.width}x${shotPixels.height}, not ${title.width * scale}x${title.height * scale}`;
    }
    let wrong = 0;
    let first = '';
    for (let y = 0; y < shotPixels.height; y += 1) {
      for (let x = 0; x < shotPixels.width; x += 1) {
        const s = (y * shotPixels.width + x) * 4;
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
    return wrong === 0 ? '' : `${wrong} pixels differ from the title, the first ${first}`;
  }, shot, golden, factor);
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

const cases = {
  // The first frame is the title, pixel for pixel the desktop's, at 2x.
  async title_as_on_the_desktop({ browser, url }) {
    const tab = await openGame(browser, url);
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    assert.strictEqual(await differsFromTitle(tab, 2), '');
    assert.strictEqual(await tab.title(), 'VARDOMINE');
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
    await sleep(1000);
    assert.notStrictEqual(await differsFromTitle(tab, 2), '', 'Space did not leave the title');
    const peak = await tab.evaluate(() => window.__seen.audioPeak);
    assert.ok(peak > 0.01, `the sound output is silent (peak ${peak})`);
    // (The element screenshot above may have scrolled the canvas into view.)
    const scrolled = await tab.evaluate(() => [window.scrollX, window.scrollY]);
    for (const key of ['ArrowDown', 'Space', 'ArrowRight', 'ArrowLeft', 'ArrowUp']) await tab.keyboard.press(key);
    assert.deepStrictEqual(await tab.evaluate(() => [window.scrollX, window.scrollY]), scrolled, 'the keys scrolled the page');

    const before = await tab.evaluate(() => ({ ...window.__seen, at: performance.now() }));
    await sleep(5000);
    const after = await tab.evaluate(() => ({ ...window.__seen, at: performance.now() }));
    const seconds = (after.at - before.at) / 1000;
    const frames = after.presents - before.presents;
    const displayFrames = after.displayFrames - before.displayFrames;
    console.log(`${frames} game frames and ${displayFrames} display frames in ${seconds.toFixed(3)} s`);
    assert.ok(Math.abs(frames / seconds - 60) < 1.5, `${(frames / seconds).toFixed(2)} game frames a second`);
    assert.ok(Math.abs(frames - displayFrames) <= 2, `${frames} game frames for ${displayFrames} display frames`);
    assert.deepStrictEqual(tab.errors, []);
  },

  // A tap of Space shorter than a frame still starts play.
  async a_tap_shorter_than_a_frame_starts_play({ browser, url }) {
    const tab = await openGame(browser, url);
    await waitForState(tab, 'playing');
    await waitForPresents(tab, 3);
    await tab.keyboard.down('Space');
    await tab.keyboard.up('Space');
    await sleep(500);
    assert.notStrictEqual(await differsFromTitle(tab, 2), '', 'the tap did not start play');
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

async function main() {
  const run = cases[caseName];
  if (!siteFolder || !run) {
    console.error(`usage: node page_test.js SITE_FOLDER CASE, CASE one of: ${Object.keys(cases).join(' ')}`);
    process.exit(2);
  }
  const servers = [];
  const serve = async (folder) => {
    const site = await serveFolder(folder);
    servers.push(site);
    return site;
  };
  const site = await serve(siteFolder);
  const browser = await launchChromium();
  try {
    await run({ browser, url: site.url, serve });
    console.log(`${caseName}: passed`);
  } finally {
    await browser.close();
    for (const server of servers) await server.close();
  }
}

main().catch((error) => {
  console.error(`${caseName}: ${error.stack || error}`);
  process.exit(1);
});
