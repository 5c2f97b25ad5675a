// The browser build's figures, in Debian's chromium (or firefox-esr) on 127.0.0.1:
//   node bench/web/run.js [--engine chromium|firefox] [--try SCRIPT] SITE_FOLDER BARE_FOLDER [LOADS] [ROUNDS]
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
//   chromium's sound output is a process of its own. Then the game's share
//   above the bare page's thread by thread (each process's kind and each
//   thread's name, from /proc/PID/task/*/stat).
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serveFolder, launchBrowser } = require(path.join(__dirname, '..', '..', 'tests', 'web', 'browser'));

const args = process.argv.slice(2);
let engine = 'chromium';
if (args[0] === '--engine') [, engine] = args.splice(0, 2);
// --try FILE: a script run before the game page's own in the CPU rounds, to
// weigh a change to the page without building it.
let trial = null;
if (args[0] === '--try') trial = fs.readFileSync(args.splice(0, 2)[1], 'utf8');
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

// What a process of the browser is, from its command line: chromium's
// --type (and the utility's service), or the browser itself.
function processKind(pid) {
  let line = '';
  try {
    line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').join(' ');
  } catch (error) {
    return '?';
  }
  const service = /--utility-sub-type=([\w.]+)/.exec(line);
  if (service) return service[1].replace(/\.mojom\..*/, '');
  const type = /--type=([\w-]+)/.exec(line);
  return type ? type[1] : path.basename(line.split(' ')[0]);
}

// Every thread of every process below rootPid (and rootPid's own), by its
// id: { where: 'process kind / thread name', ticks }.
function threadTicksOfTree(rootPid) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (error) {
      // gone while we looked
    }
  }
  const threads = new Map();
  for (const pid of parents.keys()) {
    let at = pid;
    while (at > 1 && at !== rootPid && parents.has(at)) at = parents.get(at);
    if (at !== rootPid) continue;
    const kind = processKind(pid);
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${pid}/task`);
    } catch (error) {
      continue;
    }
    for (const tid of tids) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/\d+$/, 'N');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        threads.set(Number(tid), { where: `${kind} / ${name}`, ticks: Number(fields[11]) + Number(fields[12]) });
      } catch (error) {
        // gone while we looked
      }
    }
  }
  return threads;
}

// Ticks spent between two looks, summed by where they were spent.
function ticksByThread(before, after) {
  const spent = new Map();
  for (const [tid, { where, ticks }] of after) {
    const was = before.get(tid);
    spent.set(where, (spent.get(where) || 0) + ticks - (was && was.where === where ? was.ticks : 0));
  }
  return spent;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function cpuShare(browser, url, startPlay) {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1200, height: 700 });
  if (trial && startPlay) await tab.evaluateOnNewDocument(trial);
  await tab.goto(url, { waitUntil: 'load' });
  await sleep(2000);
  if (startPlay) {
    await tab.keyboard.press('Space');
    await sleep(1000);
  }
  const pids = [browser.process().pid, ...(browser.soundServerPid ? [browser.soundServerPid] : [])];
  const ticks = () => pids.reduce((sum, pid) => sum + cpuTicksOfTree(pid), 0);
  const threadsBefore = pids.map(threadTicksOfTree);
  const before = ticks();
  const began = Date.now();
  await sleep(10000);
  const seconds = (Date.now() - began) / 1000;
  const share = (ticks() - before) / ticksPerSecond / seconds;
  const threads = new Map();
  pids.forEach((pid, i) => {
    for (const [where, spent] of ticksByThread(threadsBefore[i], threadTicksOfTree(pid))) {
      threads.set(where, (threads.get(where) || 0) + spent / ticksPerSecond / seconds);
    }
  });
  // Standing still, the player is soon touched: the rest of the 10 s is the
  // end screen, which draws, presents and plays the tune on every frame just
  // the same.
  const scene = await tab.evaluate(() => document.body.dataset.scene || '-');
  await tab.close();
  return { share, scene, threads };
}

// The first frame of LOADS reloads in one context once its service worker keeps the site.
async function returnVisits(browser, url) {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  await tab.setViewport({ width: 1200, height: 700 });
  await tab.evaluateOnNewDocument(firstFrameWatch);
  await tab.goto(url, { waitUntil: 'load' });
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
    // (LOADS 0: the CPU rounds alone.)
    for (const [name, url] of loads > 0 ? [['game', site.url], ['bare page', bare.url]] : []) {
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
    if (loads > 0) await returnVisits(browser, site.url);

    const games = [];
    const bares = [];
    const extra = new Map();  // by thread: the game's share less the bare page's, summed over the rounds
    for (let round = 1; round <= rounds; round += 1) {
      const game = await cpuShare(browser, site.url, true);
      games.push(game.share);
      const barePage = await cpuShare(browser, bare.url, false);
      bares.push(barePage.share);
      for (const [where, share] of game.threads) extra.set(where, (extra.get(where) || 0) + share);
      for (const [where, share] of barePage.threads) extra.set(where, (extra.get(where) || 0) - share);
      const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
      console.log(`  round ${round}: game ${(game.share * 100).toFixed(1)} % (its scene at the end: ${game.scene}), ` +
                  `bare page ${(bares[round - 1] * 100).toFixed(1)} %, load ${load}`);
    }
    const sum = (values) => values.reduce((a, b) => a + b, 0);
    console.log(`browser CPU in play: game ${(median(games) * 100).toFixed(1)} % of a core, bare page ` +
                `${(median(bares) * 100).toFixed(1)} % (medians of ${rounds} rounds), ratio of the sums ` +
                `${(sum(games) / sum(bares)).toFixed(2)}`);
    console.log('the game page above the bare page, thread by thread (process / thread, % of a core, ' +
                `mean of ${rounds} rounds; 0.3 or more either way):`);
    for (const [where, share] of [...extra].sort((a, b) => b[1] - a[1])) {
      if (Math.abs(share / rounds) >= 0.003) console.log(`  ${where}: ${((share / rounds) * 100).toFixed(1)}`);
    }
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
