// What the browser tests share: a static server for one folder on the
// loopback (Node's own http module), and Debian's chromium or firefox-esr
// started headless through puppeteer-core (chromium over CDP, Firefox over
// WebDriver BiDi), kept off the network they would otherwise keep trying;
// and WebKit's MiniBrowser over classic WebDriver (webkit.js).
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const chromiumPath = process.env.VARDOMINE_CHROMIUM || '/usr/lib/chromium/chromium';
const firefoxPath = process.env.VARDOMINE_FIREFOX || '/usr/bin/firefox-esr';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
};

// Serves the files of `folder` on 127.0.0.1 at a free port; resolves to
// { url, close }. Only files inside the folder are served.
function serveFolder(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    let file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const type = contentTypes[path.extname(file)] || 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' }).end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// Starts `start(profile)` with a fresh profile folder of its own, removed
// once the browser has exited (it writes to the profile until then), or when
// the test's process ends without closing it.
async function launchWithProfile(prefix, start) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
  let browser;
  try {
    browser = await start(profile);
  } catch (error) {
    removeProfile();
    throw error;
  }
  process.once('exit', removeProfile);
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      removeProfile();
    }
  };
  return browser;
}

// Starts Debian's chromium headless. Root needs --no-sandbox; the rest keep
// it from reaching for updates, sync and other services.
function launchChromium(options = {}) {
  return launchWithProfile('vardomine-chromium-', (profile) => puppeteer.launch({
    executablePath: chromiumPath,
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-quic',
      ...(options.args || []),
    ],
    ...options.launch,
  }));
}

// The preferences a player's Firefox would be given by a click: sound may
// start before any gesture (as chromium's autoplay policy lets a test's key
// press do), and nothing of the browser's own reaches for the network.
const firefoxPreferences = {
  'media.autoplay.default': 0,
  'media.autoplay.blocking_policy': 0,
  'media.autoplay.block-webaudio': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'browser.region.network.url': '',
  'dom.push.connection.enabled': false,
  'toolkit.telemetry.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'app.shield.optoutstudies.enabled': false,
};

// puppeteer-core's key table for WebDriver BiDi names every key of its
// keyboard layout but Space (it throws `Unknown key: "Space"`); there the key
// is its character, which Firefox reports with the code Space. So a test
// presses 'Space' in either engine.
const { BidiKeyboard } = require('puppeteer-core/internal/bidi/Input.js');
for (const method of ['down', 'up', 'press']) {
  const send = BidiKeyboard.prototype[method];
  BidiKeyboard.prototype[method] = function (key, ...rest) {
    return send.call(this, key === 'Space' ? ' ' : key, ...rest);
  };
}

// A private PulseAudio server with one null sink, in a folder of its own:
// Firefox plays sound only through a sound server or device (with none its
// AudioContext never leaves 'suspended'), where chromium headless has an
// output of its own. Resolves to { env, stop } once the server answers.
async function startSoundServer() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vardomine-pulse-'));
  const socket = path.join(folder, 'native');
  fs.writeFileSync(path.join(folder, 'client.conf'), 'autospawn = no\n');
  const log = fs.openSync(path.join(folder, 'server.log'), 'w');
  const server = childProcess.spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--disable-shm=yes', '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    '-L', 'module-null-sink sink_name=speakers'], {
    env: { ...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, PULSE_RUNTIME_PATH: path.join(folder, 'runtime'),
      PULSE_STATE_PATH: path.join(folder, 'state') },
    stdio: ['ignore', log, log],
  });
  fs.closeSync(log);
  const stop = () => {
    if (server.exitCode === null && server.signalCode === null) server.kill();
    fs.rmSync(folder, { recursive: true, force: true });
  };
  process.once('exit', stop);
  for (let tries = 0; !fs.existsSync(socket); tries += 1) {
    if (tries === 100 || server.exitCode !== null) {
      const said = fs.readFileSync(path.join(folder, 'server.log'), 'utf8');
      stop();
      throw new Error(`the private sound server did not start: ${said}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const env = { PULSE_SERVER: `unix:${socket}`, PULSE_CLIENTCONFIG: path.join(folder, 'client.conf') };
  return { env, stop, pid: server.pid };
}

// Starts Debian's firefox-esr headless, driven over WebDriver BiDi, its
// sound through a private sound server that ends with it.
async function launchFirefox(options = {}) {
  const sound = await startSoundServer();
  let browser;
  try {
    browser = await launchWithProfile('vardomine-firefox-', (profile) => puppeteer.launch({
      browser: 'firefox',
      executablePath: firefoxPath,
      headless: true,
      userDataDir: profile,
      args: options.args || [],
      extraPrefsFirefox: { ...firefoxPreferences, ...options.preferences },
      env: { ...process.env, ...sound.env },
      ...options.launch,
    }));
  } catch (error) {
    sound.stop();
    throw error;
  }
  browser.soundServerPid = sound.pid;  // its CPU is the browser's too (bench/web/run.js)
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      sound.stop();
    }
  };
  return browser;
}

// WebKit's MiniBrowser over WebKitWebDriver (tests/web/webkit.js), its
// sound through a private sound server as Firefox's.
function launchWebKit(options = {}) {
  return require('./webkit').launchWebKit(options, { startSoundServer });
}

// The engines the page is tested in, by name.
const engines = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

function launchBrowser(engine, options = {}) {
  const launch = engines[engine];
  if (!launch) throw new Error(`no browser engine ${engine}: one of ${Object.keys(engines).join(', ')}`);
  return launch(options);
}

module.exports = { serveFolder, launchBrowser, launchChromium, launchFirefox, launchWebKit, engines, chromiumPath, firefoxPath };
