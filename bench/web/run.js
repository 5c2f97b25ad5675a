// The browser build's figures, in Debian's chromium (or firefox-esr) on 127.0.0.1:
//   node bench/web/run.js [--engine chromium|firefox] SITE_FOLDER BARE_FOLDER [LOADS] [ROUNDS]
// - the bytes a player's browser fetches, each file gzipped at level 9;
// - time from navigation to the first frame on the canvas, over LOADS loads
//   (default 7) each in a fresh browser context, median and spread, for the
//   game and for the bare page; and for the game's return visits, LOADS
//   reloads in one context once its service worker keeps the site;
// - CPU of the whole browser (every process of it, from /proc) over 10 s in
//   play, against the bare page that draws a 320x240 buffer through SDL on
//   every display frame: ROUNDS (default 3) of each, interleaved (game, bare,
//   game, bare, ...) so that the machine's load falls on both alike, each
//   with the load average as it was. Firefox's sound goes through the private
//   sound server the tests give it (tests/web/browser.js), counted too:
//   chromium's sound output is a process of its own.
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serveFolder, launchBrowser } = require(path.join(__dirname, '..', '..', 'tests', 'web', 'browser'));

const args = process.argv.slice(2);
let engine = 'chromium';
if (args[0] === '--engine') [, engine] = args.splice(0, 2);
const [siteFolder, bareFolder, loadsArgument, roundsArgument] = args;
const loads = Number(loadsArgument || 7);
const rounds = Number(roundsArgument || 3);
const ticksPerSecond = 100;  // Linux's USER_HZ

function firstFrameWatch() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.__presents = 0;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (window.__presents === 0) window.__firstFrame = performance.now();
    window.__presents += 1;
    return put.apply(this, args);
  };
}

// Every process of the browser: the one puppeteer started and all below it.
function cpuTicksOfTree(rootPid) {
  const parents = new Map();
  const ticks = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch (error) {
      // gone while we looked
    }
  }
  let total = 0;
  for (const [pid, count] of ticks) {
    for (let at = pid; at > 1; at = parents.get(at)) {
      if (at === rootPid) {
        total += count;
        break;
      }
      if (!parents.has(at)) break;
    }
  }
  return total;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function cpuShare(browser, url, startPlay) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1200, height: 700 });
  await tab.goto(url, { waitUntil: 'load' });
  await sleep(2000);
  if (startPlay) {
    await tab.keyboard.press('Space');
    await sleep(1000);
  }
  const pids = [browser.process().pid, ...(browser.soundServerPid ? [browser.soundServerPid] : [])];
  const ticks = () => pids.reduce((sum, pid) => sum + cpuTicksOfTree(pid), 0);
  const before = ticks();
  const began = Date.now();
  await sleep(10000);
  const share = (ticks() - before) / ticksPerSecond / ((Date.now() - began) / 1000);
  // Standing still, the player is soon touched: the rest of the 10 s is the
  // end screen, which draws, presents and plays the tune on every frame just
  // the same.
  const scene = await tab.evaluate(() => document.body.dataset.scene || '-');
  await tab.close();
  return { share, scene };
}

async function main() {
  let gzipped = 0;
  const files = fs.readdirSync(siteFolder).sort();
  for (const name of files) {
    const size = zlib.gzipSync(fs.readFileSync(path.join(siteFolder, name)), { level: 9 }).length;
    console.log(`  ${name}: ${size} bytes gzipped`);
    gzipped += size;
  }
  console.log(`site: ${files.length} files, ${gzipped} bytes gzipped (${(gzipped / 1024).toFixed(0)} KiB)`);

  const site = await serveFolder(siteFolder);
  const bare = await serveFolder(bareFolder);
  const browser = await launchBrowser(engine);
  console.log(`${engine} ${await browser.version()}`);
  try {
    // The bare page's first frame too: what the browser itself takes to start a page of SDL.
    for (const [name, url] of [['game', site.url], ['bare page', bare.url]]) {
      const times = [];
      for (let i = 0; i < loads; i += 1) {
        const context = await browser.createBrowserContext();
        const tab = await context.newPage();
        await tab.setViewport({ width: 1200, height: 700 });
        await tab.evaluateOnNewDocument(firstFrameWatch);
        await tab.goto(url, { waitUntil: 'load' });
        await tab.waitForFunction(() => window.__presents > 0, { timeout: 20000 });
        times.push(await tab.evaluate(() => window.__firstFrame));
        await context.close();
      }
      console.log(`navigation to first frame, ${name}: median ${median(times).toFixed(0)} ms over ${loads} loads ` +
                  `(${times.map((t) => t.toFixed(0)).join(', ')})`);
    }

    // Return visits: the site from the service worker's cache.
    const context = await browser.createBrowserContext();
    const tab = await context.newPage();
    await tab.setViewport({ width: 1200, height: 700 });
    await tab.evaluateOnNewDocument(firstFrameWatch);
    await tab.goto(site.url, { waitUntil: 'load' });
    const kept = await tab.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null,
      { timeout: 20000 }).then(() => true, () => false);
    if (kept) {
      const times = [];
      for (let i = 0; i < loads; i += 1) {
        await tab.reload({ waitUntil: 'load' });
        await tab.waitForFunction(() => window.__presents > 0, { timeout: 20000 });
        times.push(await tab.evaluate(() => window.__firstFrame));
      }
      console.log(`navigation to first frame, game's return visit from its worker: median ${median(times).toFixed(0)} ms ` +
                  `over ${loads} reloads (${times.map((t) => t.toFixed(0)).join(', ')})`);
    } else {
      console.log('no service worker took the page: no return-visit figure');
    }
    await context.close();

    const games = [];
    const bares = [];
    for (let round = 1; round <= rounds; round += 1) {
      const game = await cpuShare(browser, site.url, true);
      games.push(game.share);
      bares.push((await cpuShare(browser, bare.url, false)).share);
      const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
      console.log(`  round ${round}: game ${(game.share * 100).toFixed(1)} % (its scene at the end: ${game.scene}), ` +
                  `bare page ${(bares[round - 1] * 100).toFixed(1)} %, load ${load}`);
    }
    const sum = (values) => values.reduce((a, b) => a + b, 0);
    console.log(`browser CPU in play: game ${(median(games) * 100).toFixed(1)} % of a core, bare page ` +
                `${(median(bares) * 100).toFixed(1)} % (medians of ${rounds} rounds), ratio of the sums ` +
                `${(sum(games) / sum(bares)).toFixed(2)}`);
  } finally {
    await browser.close();
    await site.close();
    await bare.close();
  }
}

main().catch((error) => {
  console.error(`web bench: ${error.stack || error}`);
  process.exit(1);
});
